# The Windows backend (the default there): SetupAPI and WinUSB. Included from device/CMakeLists.txt.
add_library(kel_winusb_backend STATIC ${CMAKE_CURRENT_LIST_DIR}/WinUsbPlatform.cpp)
target_include_directories(kel_winusb_backend PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kel_winusb_backend PUBLIC setupapi winusb)
set_target_properties(kel_winusb_backend PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
set(KEL_DEVICE_PLATFORM_LIBS kel_winusb_backend setupapi winusb)
