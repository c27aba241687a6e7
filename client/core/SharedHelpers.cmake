# The shared helpers of the list windows: per-operator grid layouts and their
# editor, label captions, the staff picker, the operation log, the category
# tree loader and the text-message templates and queueing.
add_library(qv_client_helpers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GridColumnBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridLayouts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridCfgRequests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clt_GridCfg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaffSelectLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clt_StaffSelect1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OpLogLogic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clt_OpLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TreeLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmsFill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmsTemplates.cpp
  # headers with Q_OBJECT, for moc
  ${CMAKE_CURRENT_LIST_DIR}/Clt_GridCfg.h
  ${CMAKE_CURRENT_LIST_DIR}/Clt_StaffSelect1.h
  ${CMAKE_CURRENT_LIST_DIR}/Clt_OpLog.h
)
target_include_directories(qv_client_helpers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_client_helpers PUBLIC qv_client_core qv_widgets qv_widgets_grid qv_localdb
  Qt6::Core Qt6::Gui Qt6::Widgets)
