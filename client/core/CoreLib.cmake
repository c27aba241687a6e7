# Client core: session globals, HTTP client, request layer, detail save, jobs,
# wait window, failed-records list and window helpers.
find_package(CURL REQUIRED)

add_library(qv_client_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Requests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetailSave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BillRequests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientIdentity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clt_DM2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Closures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaitSteps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WaitLoading1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clt_ShowBillInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowHelpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobDialog.cpp
  # headers with Q_OBJECT, for moc
  ${CMAKE_CURRENT_LIST_DIR}/Clt_DM2.h
  ${CMAKE_CURRENT_LIST_DIR}/WaitLoading1.h
  ${CMAKE_CURRENT_LIST_DIR}/Clt_ShowBillInfo.h
  ${CMAKE_CURRENT_LIST_DIR}/JobDialog.h
)
target_include_directories(qv_client_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qv_client_core PUBLIC qv_common qv_memtable_model qv_widgets qv_widgets_grid qv_localdb CURL::libcurl
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Sql)
foreach(_lib qv_client_core_utils qv_util)
  if(TARGET ${_lib})
    target_link_libraries(qv_client_core PUBLIC ${_lib})
  endif()
endforeach()
# The program version of the machine text comes from the build.
set(_qv_tweak ${PROJECT_VERSION_TWEAK})
if(NOT _qv_tweak)
  set(_qv_tweak 0)
endif()
set(_qv_patch ${PROJECT_VERSION_PATCH})
if(NOT _qv_patch)
  set(_qv_patch 0)
endif()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ClientIdentity.cpp PROPERTIES COMPILE_DEFINITIONS
  "QV_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};QV_VERSION_MINOR=${PROJECT_VERSION_MINOR};QV_VERSION_PATCH=${_qv_patch};QV_VERSION_TWEAK=${_qv_tweak}")
