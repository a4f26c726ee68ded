# Zor's start-up with a full record named on its command line, to its first painted window, against an
# empty Qt window of the same size (a program of its own); and, for reference, Zor's window as Qt alone
# builds it.
if(TARGET Zor)
  add_executable(empty_window ${CMAKE_CURRENT_LIST_DIR}/EmptyWindow.cpp)
  target_include_directories(empty_window PRIVATE ${PROJECT_SOURCE_DIR}/app)
  target_link_libraries(empty_window PRIVATE Qt6::Widgets)
  add_executable(qt_alone_window ${CMAKE_CURRENT_LIST_DIR}/QtAloneWindow.cpp ${PROJECT_SOURCE_DIR}/res/TestZorView.ui)
  set_target_properties(qt_alone_window PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/res)
  target_include_directories(qt_alone_window PRIVATE ${PROJECT_SOURCE_DIR}/app)
  target_link_libraries(qt_alone_window PRIVATE zor_monitor)
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp ${CMAKE_CURRENT_LIST_DIR}/RoundReport.h
                               ${CMAKE_CURRENT_LIST_DIR}/RunProgram.h)
  target_include_directories(startup_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(startup_bench PRIVATE zor_record benchmark::benchmark)
  target_compile_definitions(startup_bench PRIVATE ZOR_PROGRAM="$<TARGET_FILE:Zor>"
                                                   ZOR_EMPTY_WINDOW="$<TARGET_FILE:empty_window>"
                                                   ZOR_QT_ALONE_WINDOW="$<TARGET_FILE:qt_alone_window>")
  add_dependencies(startup_bench Zor empty_window qt_alone_window)
endif()
