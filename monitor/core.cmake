# The measuring core below the widgets: detection, the acquisition cycle and its reading texts, the
# output controls, the CSV writer and the channel-information texts. The device access goes through
# small interfaces, so the core links only the library's header; the program passes the adapters of
# AcquisitionLibraryDevices.h.
target_sources(zor_monitor_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AcquisitionCycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AcquisitionReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChannelInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CsvWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Detection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputControls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReadingText.cpp
)
