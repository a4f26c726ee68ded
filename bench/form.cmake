# One whole tick of the form, offscreen, on the simulated bench, near an empty and a full record.
if(TARGET zor_monitor)
  add_executable(form_tick_bench ${CMAKE_CURRENT_LIST_DIR}/FormTickBench.cpp ${CMAKE_CURRENT_LIST_DIR}/RoundReport.h)
  target_include_directories(form_tick_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(form_tick_bench PRIVATE zor_monitor benchmark::benchmark)
endif()
