# Configures the fixture with or without the widget link and checks the
# verdict: -DWITH_LINK=ON must fail naming the chain, OFF must pass.
set(build "${WORK_DIR}/layers-${WITH_LINK}")
file(REMOVE_RECURSE "${build}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${QV_SOURCE_DIR}/tests/cmake/layers" -B "${build}" -G Ninja
          "-DQV_SOURCE_DIR=${QV_SOURCE_DIR}" "-DQV_ADD_WIDGET_LINK=${WITH_LINK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${build}")
if(WITH_LINK)
  if(rc EQUAL 0)
    message(FATAL_ERROR "the widget link was not refused")
  endif()
  if(NOT err MATCHES "qv_owners_logic -> qv_between -> qv_widgets -> Qt6::Widgets")
    message(FATAL_ERROR "the refusal does not name the chain:\n${err}")
  endif()
else()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "a clean graph was refused:\n${err}")
  endif()
endif()
