# The run journal: the measuring thread's cost per stored point, and the writer over a 1,000,000-point run.
if(TARGET zor_journal)
  add_executable(journal_bench ${CMAKE_CURRENT_LIST_DIR}/JournalBench.cpp)
  target_link_libraries(journal_bench PRIVATE zor_journal benchmark::benchmark)
endif()
# zor-cli recover of a 1,000,000-point run against SQLite reading the run and writing and syncing 64 MB.
if(TARGET zor_journal AND TARGET zor-cli)
  find_package(SQLite3 REQUIRED)
  add_executable(recover_bench ${CMAKE_CURRENT_LIST_DIR}/RecoverBench.cpp ${CMAKE_CURRENT_LIST_DIR}/RoundReport.h
                               ${CMAKE_CURRENT_LIST_DIR}/RunProgram.h)
  target_include_directories(recover_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(recover_bench PRIVATE zor_journal zor_record SQLite::SQLite3 benchmark::benchmark)
  target_compile_definitions(recover_bench PRIVATE ZOR_CLI_PROGRAM="$<TARGET_FILE:zor-cli>")
  add_dependencies(recover_bench zor-cli)
endif()
