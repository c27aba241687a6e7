# Writes a small tree whose includes go one way (a window folder includes a
# neighbour that includes the window folder's logic), adds with
# -DWITH_INCLUDE=ON one include from that logic back into the neighbour, runs
# the check on it and checks the verdict: ON must fail naming both folders and
# one include of each direction, OFF must pass.
set(tree "${WORK_DIR}/includes-${WITH_INCLUDE}")
file(REMOVE_RECURSE "${tree}")
file(WRITE "${tree}/client/a/logic/Plan.h" "#pragma once\n")
# A commented include is none.
file(WRITE "${tree}/client/a/logic/Plan.cpp" "#include \"client/a/logic/Plan.h\"\n// #include \"client/b/Run.h\"\n")
file(WRITE "${tree}/client/a/window/Window.h" "#pragma once\n#include \"client/a/logic/Plan.h\"\n")
file(WRITE "${tree}/client/a/window/Window.cpp"
  "#include \"client/a/window/Window.h\"\n\n  #include \"client/b/Run.h\"  // the run\n")
file(WRITE "${tree}/client/b/Run.h" "#pragma once\n#include <QString>\n#include \"client/a/logic/Plan.h\"\n")
file(WRITE "${tree}/client/b/Run.cpp" "#include \"client/b/Run.h\"\n")
if(WITH_INCLUDE)
  file(APPEND "${tree}/client/a/logic/Plan.cpp" "#include \"client/b/Run.h\"\n")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DROOT=${tree}" -DTOP=client -P "${QV_SOURCE_DIR}/cmake/IncludeLayers.cmake"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${tree}")
if(WITH_INCLUDE)
  if(rc EQUAL 0)
    message(FATAL_ERROR "two folders including each other were not refused")
  endif()
  foreach(expected "client/a/logic <-> client/b" "client/a/logic/Plan.cpp includes client/b/Run.h"
                   "client/b/Run.h includes client/a/logic/Plan.h")
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the refusal does not say \"${expected}\":\n${err}")
    endif()
  endforeach()
  # Only the one pair: the window folder and its neighbour include one way.
  string(FIND "${err}" "client/a/window <->" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "a one-way pair was refused:\n${err}")
  endif()
else()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "a tree whose includes go one way was refused:\n${err}")
  endif()
endif()
