# A real run's drift against the clock, through the form on the simulated bench; run by scripts/drift.sh.
if(TARGET zor_monitor)
  add_executable(drift_run ${CMAKE_CURRENT_LIST_DIR}/DriftRun.cpp)
  target_link_libraries(drift_run PRIVATE zor_monitor)
endif()
