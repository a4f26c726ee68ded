# kel-usb-diag: explains which USB devices the library would use, and what keeps it from opening them.
add_executable(kel-usb-diag ${CMAKE_CURRENT_LIST_DIR}/UsbDiag.cpp ${CMAKE_CURRENT_LIST_DIR}/UsbDiagReport.cpp)
target_link_libraries(kel-usb-diag PRIVATE kel_usb_backend)
target_compile_definitions(kel-usb-diag PRIVATE KEL_VERSION_TEXT="${PROJECT_VERSION}")
install(TARGETS kel-usb-diag RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/res/man/kel-usb-diag.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Its help in the operator's language, from the program's translations, where the build has Qt.
if(ZOR_BUILD_APP)
  target_link_libraries(kel-usb-diag PRIVATE Qt6::Core)
  target_compile_definitions(kel-usb-diag PRIVATE KEL_USB_DIAG_TRANSLATED)
  qt_add_lrelease(kel-usb-diag TS_FILES ${PROJECT_SOURCE_DIR}/res/translations/zor_ja.ts
    QM_FILES_OUTPUT_VARIABLE _kel_usb_diag_qm)
  qt_add_resources(kel-usb-diag kel_usb_diag_translations PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR}
    FILES ${_kel_usb_diag_qm})
endif()
