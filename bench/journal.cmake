# The run journal: the measuring thread's cost per stored point, and the writer over a 1,000,000-point run.
if(TARGET zor_journal)
  add_executable(journal_bench ${CMAKE_CURRENT_LIST_DIR}/JournalBench.cpp)
  target_link_libraries(journal_bench PRIVATE zor_journal benchmark::benchmark)
endif()
