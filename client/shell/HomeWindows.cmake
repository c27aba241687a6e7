# The home page ("导航窗口") with its print-style synchronisation, the reminder
# lists, the about dialog, the upgrade log and the online upgrade: windows the
# main window opens through the entry points of HomeCommands.h.
find_package(Qt6 COMPONENTS WebEngineWidgets REQUIRED)

set(_qv_home ${CMAKE_CURRENT_LIST_DIR})
add_library(qv_shell_home STATIC
  ${_qv_home}/HomePageBuilder.cpp ${_qv_home}/HomePageBuilder.h
  ${_qv_home}/HomePageTemplate.cpp
  ${_qv_home}/HomeLinks.cpp ${_qv_home}/HomeLinks.h
  ${_qv_home}/HomeRequests.cpp ${_qv_home}/HomeRequests.h
  ${_qv_home}/PrintStyleSync.cpp ${_qv_home}/PrintStyleSync.h
  ${_qv_home}/WarnListLogic.cpp ${_qv_home}/WarnListLogic.h
  ${_qv_home}/AboutLogic.cpp ${_qv_home}/AboutLogic.h
  ${_qv_home}/UpgradeFlow.cpp ${_qv_home}/UpgradeFlow.h
  ${_qv_home}/XT_Welcome.cpp ${_qv_home}/XT_Welcome.h
  ${_qv_home}/XT_WarnList.cpp ${_qv_home}/XT_WarnList.h
  ${_qv_home}/About.cpp ${_qv_home}/About.h
  ${_qv_home}/Clt_UpdateLog.cpp ${_qv_home}/Clt_UpdateLog.h
  ${_qv_home}/Clt_OnlineUpgrade.cpp ${_qv_home}/Clt_OnlineUpgrade.h
  ${_qv_home}/HomeCommands.cpp ${_qv_home}/HomeCommands.h
)
# The headers live in the shell's folder beside qv_shell's.
target_include_directories(qv_shell_home PUBLIC ${_qv_home})
target_link_libraries(qv_shell_home PUBLIC qv_client_core qv_client_core_utils qv_widgets qv_widgets_grid
  qv_localdb qv_upgrade qv_system qv_util Qt6::Widgets Qt6::WebEngineWidgets
  # the reminder lists' layouts and their column editor
  qv_client_helpers)
