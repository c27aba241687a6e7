# The folder rule, checked on the include lines: two folders never include
# each other. A folder is one library or one family of them, and its links
# point one way; includes that cross both ways mean neither folder can be
# read, built or moved without the other.
#
# Configure time includes this file and calls qv_check_include_cycles; the
# tests run it as a script on a tree:
#   cmake -DROOT=<tree> -DTOP=client -P cmake/IncludeLayers.cmake

# Fails when two folders under ROOT/TOP include each other's files
# (#include "TOP/..."); the message names both folders and one include of
# each direction. A file's folder is the directory it lies in.
function(qv_check_include_cycles)
  cmake_parse_arguments(arg "" "ROOT;TOP" "" ${ARGN})
  file(GLOB_RECURSE files RELATIVE "${arg_ROOT}" "${arg_ROOT}/${arg_TOP}/*.h" "${arg_ROOT}/${arg_TOP}/*.cpp")
  list(SORT files)
  # qv_inc_<from>+<to> holds the first include seen from one folder into the other.
  set(edges "")
  foreach(file IN LISTS files)
    get_filename_component(from "${file}" DIRECTORY)
    file(STRINGS "${arg_ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${arg_TOP}/")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"([^\"]+)\"" quoted "${line}")
      set(included "${CMAKE_MATCH_1}")
      get_filename_component(to "${included}" DIRECTORY)
      if(to STREQUAL from OR DEFINED "qv_inc_${from}+${to}")
        continue()
      endif()
      set("qv_inc_${from}+${to}" "${file} includes ${included}")
      list(APPEND edges "${from}+${to}")
    endforeach()
  endforeach()

  set(faults "")
  foreach(edge IN LISTS edges)
    string(REPLACE "+" ";" ends "${edge}")
    list(GET ends 0 from)
    list(GET ends 1 to)
    if(from STRLESS to AND DEFINED "qv_inc_${to}+${from}")
      string(APPEND faults "\n  ${from} <-> ${to}\n    ${qv_inc_${from}+${to}}\n    ${qv_inc_${to}+${from}}")
    endif()
  endforeach()
  if(faults)
    message(FATAL_ERROR "Layering: these folders include each other (includes between two folders go one way):"
                        "${faults}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qv_check_include_cycles(ROOT "${ROOT}" TOP "${TOP}")
endif()
