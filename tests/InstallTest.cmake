# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -DDEVICE_IDS=<KEL_USB_DEVICE_IDS> -DAPP=<ON|OFF>
#       -P InstallTest.cmake
# Installs the build into a prefix of the user's own, as `cmake --install build --prefix ~/somewhere`
# does, and checks that everything lands under it: nothing may need root (the udev rules once went to
# /etc). Run it after a full build; it installs what the build made.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "install into ${PREFIX} failed:\n${output}${errors}")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(installed 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^-- (Installing|Up-to-date|Set runtime path of): \"?([^\"]*)\"?$")
    math(EXPR installed "${installed} + 1")
    string(FIND "${CMAKE_MATCH_2}" "${PREFIX}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "installed outside the prefix: ${CMAKE_MATCH_2}")
    endif()
  endif()
endforeach()

set(expected bin/kel-usb-diag include/KelDeviceCtrl.h share/man/man1/kel-usb-diag.1)
if(APP)
  list(APPEND expected bin/Zor bin/zor-cli share/man/man1/Zor.1 share/man/man1/zor-cli.1
       share/bash-completion/completions/zor-cli share/applications/org.zor.Zor.desktop share/metainfo/org.zor.Zor.metainfo.xml share/mime/packages/zor.xml
       share/icons/hicolor/scalable/apps/zor.svg share/icons/hicolor/scalable/mimetypes/application-x-zor-document.svg)
endif()
set(rules lib/udev/rules.d/70-kel-usb.rules)
if(DEVICE_IDS STREQUAL "")
  if(EXISTS "${PREFIX}/${rules}")
    message(FATAL_ERROR "an empty rules file was installed although no device IDs were given")
  endif()
else()
  list(APPEND expected ${rules})
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}\n${output}")
  endif()
endforeach()
file(GLOB library "${PREFIX}/lib*/libKelDeviceCtrl.so*" "${PREFIX}/lib/*/libKelDeviceCtrl.so*")
if(NOT library)
  message(FATAL_ERROR "the library was not installed\n${output}")
endif()
if(APP)
  # The installed completion is what the installed program says of its own options.
  execute_process(COMMAND "${PREFIX}/bin/zor-cli" completion bash OUTPUT_VARIABLE said RESULT_VARIABLE failed)
  file(READ "${PREFIX}/share/bash-completion/completions/zor-cli" installed_completion)
  if(failed OR NOT said STREQUAL installed_completion)
    message(FATAL_ERROR "the installed bash completion is not what zor-cli completion bash writes (${failed})")
  endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "${installed} files installed under the prefix")
