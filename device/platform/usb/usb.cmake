# The libusb backend (the default); included from device/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET libusb-1.0)
target_sources(kel_device_objs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UsbPlatform.cpp)
target_link_libraries(kel_device_objs PRIVATE PkgConfig::LIBUSB)
set(KEL_DEVICE_PLATFORM_LIBS PkgConfig::LIBUSB)
