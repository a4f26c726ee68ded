# cmake -DRULES_MODULE=<UdevRules.cmake> -P UdevRulesTest.cmake
# The rules the build installs, for a table of device lists and groups; the same lines kel-usb-diag writes.
include("${RULES_MODULE}")

set(head "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==")
function(expect ids group expected)
  kel_udev_rules(rules "${ids}" "${group}")
  if(NOT rules STREQUAL expected)
    message(FATAL_ERROR "ids '${ids}', group '${group}':\n${rules}\nexpected:\n${expected}")
  endif()
endfunction()

expect("" "" "")
expect("" "plugdev" "")
expect("1209:0d01" "" "${head}\"1209\", ATTR{idProduct}==\"0d01\", TAG+=\"uaccess\"\n")
expect("04D8:FA01;1209:0d02" "" "${head}\"04d8\", ATTR{idProduct}==\"fa01\", TAG+=\"uaccess\"\n${head}\"1209\", ATTR{idProduct}==\"0d02\", TAG+=\"uaccess\"\n")
expect("1209:0d01" "plugdev"
  "${head}\"1209\", ATTR{idProduct}==\"0d01\", TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"\n")
message(STATUS "udev rules as expected")
