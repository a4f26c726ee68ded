# The measuring core: the CSV export at the record's capacity against a printf-per-field writer and one
# write() of its bytes, zor-cli export against writing and syncing the bytes it writes, and the cost of
# one acquisition tick with eight present channels.
if(TARGET zor_monitor_core AND TARGET zor-cli)
  add_executable(csv_bench ${CMAKE_CURRENT_LIST_DIR}/CsvBench.cpp ${CMAKE_CURRENT_LIST_DIR}/RoundReport.h
                           ${CMAKE_CURRENT_LIST_DIR}/RunProgram.h)
  target_include_directories(csv_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(csv_bench PRIVATE zor_monitor_core benchmark::benchmark)
  target_compile_definitions(csv_bench PRIVATE ZOR_CLI_PROGRAM="$<TARGET_FILE:zor-cli>")
  add_dependencies(csv_bench zor-cli)
endif()
if(TARGET zor_monitor_core)
  add_executable(tick_bench ${CMAKE_CURRENT_LIST_DIR}/TickBench.cpp)
  target_link_libraries(tick_bench PRIVATE zor_monitor_core KelDeviceCtrl benchmark::benchmark)
endif()
