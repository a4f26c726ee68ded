# The graph at the record's capacity against drawing every segment, one polyline per channel and a pass
# over the values at memory speed; the live redraw after one stored point at three record sizes.
if(TARGET zor_graph)
  add_executable(graph_bench ${CMAKE_CURRENT_LIST_DIR}/GraphBench.cpp ${CMAKE_CURRENT_LIST_DIR}/RoundReport.h)
  target_include_directories(graph_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(graph_bench PRIVATE zor_graph benchmark::benchmark)
endif()
