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
# kel-usb-diag prints the rule for any other device it finds. Without IDs no rules file is installed.
# The rules go under the install prefix (lib/udev/rules.d, where udev reads them for the /usr prefix), so
# that installing into a prefix of one's own needs no root; KEL_UDEV_RULES_DIR names another folder, such
# as /etc/udev/rules.d for a /usr/local install.
include(${CMAKE_CURRENT_LIST_DIR}/UdevRules.cmake)
set(KEL_USB_DEVICE_IDS "" CACHE STRING "vvvv:pppp items (;-separated) that the installed udev rules open to the seat's users")
set(KEL_USB_GROUP "" CACHE STRING "A group (e.g. plugdev) the udev rules also open the devices to, for use over SSH")
set(KEL_UDEV_RULES_DIR "" CACHE PATH "Where the udev rules are installed; empty: lib/udev/rules.d under the install prefix")
kel_udev_rules(KEL_UDEV_RULES "${KEL_USB_DEVICE_IDS}" "${KEL_USB_GROUP}")
if(NOT KEL_UDEV_RULES STREQUAL "")
  set(kel_udev_rules_dir "${KEL_UDEV_RULES_DIR}")
  if(kel_udev_rules_dir STREQUAL "")
    set(kel_udev_rules_dir lib/udev/rules.d)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/res/udev/70-kel-usb.rules.in ${CMAKE_CURRENT_BINARY_DIR}/70-kel-usb.rules @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/70-kel-usb.rules DESTINATION ${kel_udev_rules_dir})
endif()
