# zor_monitor: the monitor form (a Qt widget) and its handlers, one file per concern. Other parts of this
# folder (graph.cmake, ...) add their widget sources to it with target_sources.
add_library(zor_monitor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewLabel.cpp
)
target_include_directories(zor_monitor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zor_monitor PUBLIC zor_monitor_core zor_record KelDeviceCtrl Qt6::Widgets)
