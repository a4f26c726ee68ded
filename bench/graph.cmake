# The graph at the record's capacity: per-column drawing against drawing every segment and against one
# plain pass over the values.
if(TARGET zor_graph)
  add_executable(graph_bench ${CMAKE_CURRENT_LIST_DIR}/GraphBench.cpp)
  target_link_libraries(graph_bench PRIVATE zor_graph benchmark::benchmark)
endif()
