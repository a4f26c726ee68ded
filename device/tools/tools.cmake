# kel-usb-diag: explains which USB devices the library would use, and what keeps it from opening them.
add_executable(kel-usb-diag ${CMAKE_CURRENT_LIST_DIR}/UsbDiag.cpp ${CMAKE_CURRENT_LIST_DIR}/UsbDiagReport.cpp)
target_link_libraries(kel-usb-diag PRIVATE kel_usb_backend)
target_compile_definitions(kel-usb-diag PRIVATE KEL_VERSION_TEXT="${PROJECT_VERSION}")
install(TARGETS kel-usb-diag RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/res/man/kel-usb-diag.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
