# The C interface: a full record loaded through zor.h into the caller's arrays against one read() of the
# file, and a session's run against zor-cli's on the same bench.
if(TARGET zor AND TARGET zor-cli)
  add_executable(capi_bench ${CMAKE_CURRENT_LIST_DIR}/CapiBench.cpp ${CMAKE_CURRENT_LIST_DIR}/RoundReport.h
                            ${CMAKE_CURRENT_LIST_DIR}/RunProgram.h)
  target_include_directories(capi_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(capi_bench PRIVATE zor benchmark::benchmark)
  target_compile_definitions(capi_bench PRIVATE ZOR_CLI_PROGRAM="$<TARGET_FILE:zor-cli>"
                             ZOR_CAPI_BENCH_FILE="${PROJECT_SOURCE_DIR}/tests/capi/data/capi_bench.txt")
  add_dependencies(capi_bench zor-cli)
endif()
