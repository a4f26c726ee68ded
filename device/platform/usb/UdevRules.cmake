# kel_udev_rules(<out> <ids> <group>): the udev rules, one line each, that open the VID:PIDs of <ids>
# ("vvvv:pppp" items, hex) to the user at the seat ("uaccess"), and, when <group> is not empty, to that
# group's members as well (GROUP=, MODE="0660"), as benches reached over SSH need. kel-usb-diag writes the
# same lines for the devices it matches. Items or a group that cannot stand in a rule stop the configuration.
function(kel_udev_rules out ids group)
  if(NOT group STREQUAL "" AND NOT group MATCHES "^[A-Za-z0-9_.][A-Za-z0-9_.-]*$")
    message(FATAL_ERROR "KEL_USB_GROUP '${group}' is not a usable group name")
  endif()
  set(rules "")
  foreach(id IN LISTS ids)
    if(NOT id MATCHES "^([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]):([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])$")
      message(FATAL_ERROR "KEL_USB_DEVICE_IDS item '${id}' is not of the form vvvv:pppp (hex)")
    endif()
    string(TOLOWER "${CMAKE_MATCH_1}" vid)
    string(TOLOWER "${CMAKE_MATCH_2}" pid)
    string(APPEND rules "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"${vid}\", ATTR{idProduct}==\"${pid}\", TAG+=\"uaccess\"")
    if(NOT group STREQUAL "")
      string(APPEND rules ", GROUP=\"${group}\", MODE=\"0660\"")
    endif()
    string(APPEND rules "\n")
  endforeach()
  set(${out} "${rules}" PARENT_SCOPE)
endfunction()
