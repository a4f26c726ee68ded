# setupapi.dll and winusb.dll that present the simulated bench to Windows programs under Wine (loaded with
# WINEDLLOVERRIDES="setupapi,winusb=n,b"). Windows builds only; included from device/CMakeLists.txt. They
# land beside the programs, where Wine looks for a program's DLLs first; they are never installed.
add_library(kel_emulated_winusb SHARED ${CMAKE_CURRENT_LIST_DIR}/EmulatedWinUsb.cpp ${CMAKE_CURRENT_LIST_DIR}/winusb.def
  $<TARGET_OBJECTS:kel_sim_objs>)
target_include_directories(kel_emulated_winusb PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(kel_emulated_winusb PRIVATE kel_sim_benchfile)
set_target_properties(kel_emulated_winusb PROPERTIES OUTPUT_NAME winusb PREFIX "" IMPORT_PREFIX "kel_emulated_")

add_library(kel_emulated_setupapi SHARED ${CMAKE_CURRENT_LIST_DIR}/EmulatedSetupApi.cpp ${CMAKE_CURRENT_LIST_DIR}/setupapi.def)
target_include_directories(kel_emulated_setupapi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(kel_emulated_setupapi PROPERTIES OUTPUT_NAME setupapi PREFIX "" IMPORT_PREFIX "kel_emulated_")
