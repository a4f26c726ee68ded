# kel-usb-diag: explains which USB devices the library would use, and what keeps it from opening them.
add_executable(kel-usb-diag ${CMAKE_CURRENT_LIST_DIR}/UsbDiag.cpp ${CMAKE_CURRENT_LIST_DIR}/UsbDiagReport.cpp)
target_link_libraries(kel-usb-diag PRIVATE kel_usb_backend)
install(TARGETS kel-usb-diag RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
