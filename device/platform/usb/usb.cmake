# The libusb backend (the default); included from device/CMakeLists.txt. Built as its own static piece so
# its tests and the diagnostic can link it without the rest of the library.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)

add_library(kel_usb_backend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DeviceMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevicePath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MsOsDescriptors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UsbAnnouncements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UsbInventory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UsbPlatform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UsbTimeouts.cpp
)
target_include_directories(kel_usb_backend PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kel_usb_backend PUBLIC PkgConfig::LIBUSB)
set_target_properties(kel_usb_backend PROPERTIES
  POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
set(KEL_DEVICE_PLATFORM_LIBS kel_usb_backend PkgConfig::LIBUSB)

include(${CMAKE_CURRENT_SOURCE_DIR}/tools/tools.cmake)

# Lets the users at the seat open the listed devices. The VID:PIDs of KEL_USB_DEVICE_IDS become rules;
# kel-usb-diag prints the rule for any other device it finds.
set(KEL_USB_DEVICE_IDS "" CACHE STRING "vvvv:pppp items (;-separated) that the installed udev rules open to the seat's users")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(kel_udev_default "${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d")
else()
  set(kel_udev_default "/etc/udev/rules.d")
endif()
set(KEL_UDEV_RULES_DIR "${kel_udev_default}" CACHE PATH "Where the udev rules are installed")
set(KEL_UDEV_RULES "")
foreach(id IN LISTS KEL_USB_DEVICE_IDS)
  string(REPLACE ":" ";" parts "${id}")
  list(GET parts 0 vid)
  list(GET parts 1 pid)
  string(APPEND KEL_UDEV_RULES "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"${vid}\", ATTR{idProduct}==\"${pid}\", TAG+=\"uaccess\"\n")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/res/udev/70-kel-usb.rules.in ${CMAKE_CURRENT_BINARY_DIR}/70-kel-usb.rules @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/70-kel-usb.rules DESTINATION ${KEL_UDEV_RULES_DIR})
