# The review window over a full record: a zoom and a pan frame against a pass over the points they show,
# the cursor statistics against a plain sum, opening the record in the window against loading it.
if(TARGET zor_review_window)
  add_executable(review_bench ${CMAKE_CURRENT_LIST_DIR}/ReviewBench.cpp ${CMAKE_CURRENT_LIST_DIR}/RoundReport.h)
  target_include_directories(review_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(review_bench PRIVATE zor_review_window benchmark::benchmark)
endif()
