# zor_monitor: the monitor form (a Qt widget, its layout in res/TestZorView.ui) and its handlers, one file
# per concern. Other parts of this folder (graph.cmake, ...) add to it.
add_library(zor_monitor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/OutputLabelColour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewAcquisition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewCsv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewDetection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewGraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewLabel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewOutputs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestZorViewStrings.cpp
  ${PROJECT_SOURCE_DIR}/res/TestZorView.ui
)
set_target_properties(zor_monitor PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/res)
# The form reaches the application's device objects (app/DeviceObjects.h, app/PdaCtrlEx.h).
target_include_directories(zor_monitor PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/app)
target_link_libraries(zor_monitor PUBLIC zor_monitor_core zor_record KelDeviceCtrl Qt6::Widgets)
