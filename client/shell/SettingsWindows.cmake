# The settings windows and the server tools of the main window: system
# settings with the bill-number rules, own settings, password change, the
# maintenance, backup, clock, folder and calculator commands. The main window
# calls their entry functions (SettingsCommands.h).
add_library(qv_shell_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BillNumberRules.cpp ${CMAKE_CURRENT_LIST_DIR}/BillNumberRules.h
  ${CMAKE_CURRENT_LIST_DIR}/SysCfgRequests.cpp ${CMAKE_CURRENT_LIST_DIR}/SysCfgRequests.h
  ${CMAKE_CURRENT_LIST_DIR}/MyCfgRequests.cpp ${CMAKE_CURRENT_LIST_DIR}/MyCfgRequests.h
  ${CMAKE_CURRENT_LIST_DIR}/ServerToolRequests.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerToolRequests.h
  ${CMAKE_CURRENT_LIST_DIR}/Clt_SysCfg.cpp ${CMAKE_CURRENT_LIST_DIR}/Clt_SysCfg.h
  ${CMAKE_CURRENT_LIST_DIR}/Clt_MyCfg.cpp ${CMAKE_CURRENT_LIST_DIR}/Clt_MyCfg.h
  ${CMAKE_CURRENT_LIST_DIR}/Clt_UserChangePWD.cpp ${CMAKE_CURRENT_LIST_DIR}/Clt_UserChangePWD.h
  ${CMAKE_CURRENT_LIST_DIR}/ServerTools.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerTools.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsCommands.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingsCommands.h
)
target_include_directories(qv_shell_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_shell_settings PUBLIC qv_client_core qv_client_core_utils qv_widgets qv_widgets_grid
  qv_memtable_model qv_sntp qv_system Qt6::Widgets)
set_target_properties(qv_shell_settings PROPERTIES AUTOMOC ON)
