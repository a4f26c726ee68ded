# The graph. Its geometry is plain C++ in zor_monitor_core; zor_graph renders it with Qt Gui only, so the
# tests and the benchmark draw without a window; zor_graph_widget is the form's graph area.
target_sources(zor_monitor_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GraphGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphGeometry.h
  ${CMAKE_CURRENT_LIST_DIR}/GraphRowSpan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphRowSpan.h
)

add_library(zor_graph STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GraphPainter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphPainter.h
)
target_link_libraries(zor_graph PUBLIC zor_monitor_core Qt6::Gui)

add_library(zor_graph_widget STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GraphWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphWidget.h
)
target_link_libraries(zor_graph_widget PUBLIC zor_graph Qt6::Widgets)

# The form's target (created first, by widgets.cmake) takes the graph area whole; a target of its own
# lets the graph's tests run without the form and the device library.
if(TARGET zor_monitor)
  target_link_libraries(zor_monitor PUBLIC zor_graph_widget)
endif()
