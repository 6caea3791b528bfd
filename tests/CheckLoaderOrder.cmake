# The program names the libraries the loader should search first before any other, in their order
# (cmake/LoaderOrder.cmake). A link option moved behind the libraries would keep the program
# working and quietly lose the start's time again.
# Usage: cmake -DPROGRAM=<program> -DFIRST=<library;...> -P CheckLoaderOrder.cmake
execute_process(COMMAND readelf --dynamic --wide "${PROGRAM}" OUTPUT_VARIABLE dynamic
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "readelf cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" lines "${dynamic}")
set(needed "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" name "${line}")
  list(APPEND needed "${name}")
endforeach()

set(expected "")
foreach(library IN LISTS FIRST)
  get_filename_component(name "${library}" NAME)
  list(APPEND expected "${name}")
endforeach()
list(LENGTH expected count)
if(count EQUAL 0)
  message(FATAL_ERROR "no library to search first was found on this system")
endif()
list(SUBLIST needed 0 ${count} first)
if(NOT first STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} names first:\n  ${first}\nnot:\n  ${expected}")
endif()
