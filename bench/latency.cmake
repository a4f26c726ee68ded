# The window's event-loop latency during a run of eight channels, and while one board hangs.
if(TARGET zor_monitor)
  add_executable(event_loop_latency_bench ${CMAKE_CURRENT_LIST_DIR}/EventLoopLatencyBench.cpp)
  target_link_libraries(event_loop_latency_bench PRIVATE zor_monitor benchmark::benchmark)
endif()
