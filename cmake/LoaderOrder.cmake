# The order in which the dynamic loader searches the program's libraries.
#
# At start the loader binds about 110,000 symbols of the engine's libraries. Each is looked for in
# the program's own libraries first, one after another, then in theirs, so a library that comes
# late in that list is paid for on every symbol it gives. The speech engine's voice that WebKitGTK
# links binds 31,000 symbols to itself and came 56th; the engine and the C and C++ runtimes give
# most of the rest. Named first, they are found at once: the loader's part of a start went from
# 48 to 35 ms on the machine this was measured on. bench/compare.sh shows the start.
#
# Only libraries the engine loads anyway are named (as ldd finds them on the building system),
# ordered by how many bindings each gives. libm comes before libc, as it did, for the few
# functions both define: every symbol is bound to the same definition as before.
set(_tavrel_searched_first
    libflite_cmu_time_awb.so.1
    libjavascriptcoregtk-4.1.so.0
    libm.so.6
    libc.so.6
    libepoxy.so.0
    libglib-2.0.so.0
    libstdc++.so.6
    libsqlite3.so.0
    libwebkit2gtk-4.1.so.0
    libgobject-2.0.so.0
    libgio-2.0.so.0
    libyuv.so.0)

# What the engine loads on this system: a library it does not load is not named.
find_library(TAVREL_LIBRARY_ENGINE NAMES libwebkit2gtk-4.1.so.0)
set(_tavrel_engine_loads "")
if(TAVREL_LIBRARY_ENGINE)
  execute_process(COMMAND ldd "${TAVREL_LIBRARY_ENGINE}" OUTPUT_VARIABLE _tavrel_engine_loads
                  ERROR_QUIET)
endif()

set(TAVREL_SEARCHED_FIRST "")
foreach(_tavrel_library IN LISTS _tavrel_searched_first)
  if(_tavrel_library STREQUAL "libwebkit2gtk-4.1.so.0")
    if(TAVREL_LIBRARY_ENGINE)
      list(APPEND TAVREL_SEARCHED_FIRST "${TAVREL_LIBRARY_ENGINE}")
    endif()
    continue()
  endif()
  string(FIND "${_tavrel_engine_loads}" "${_tavrel_library} => " _tavrel_loaded)
  if(_tavrel_loaded EQUAL -1)
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${_tavrel_library}" _tavrel_variable)
  find_library(TAVREL_LIBRARY_${_tavrel_variable} NAMES "${_tavrel_library}")
  if(TAVREL_LIBRARY_${_tavrel_variable})
    list(APPEND TAVREL_SEARCHED_FIRST "${TAVREL_LIBRARY_${_tavrel_variable}}")
  endif()
endforeach()

# Link options come before the program's objects and libraries on the link line, so these are
# the first libraries the program names.
function(tavrel_search_libraries_first target)
  if(TAVREL_SEARCHED_FIRST)
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed"
                        ${TAVREL_SEARCHED_FIRST} "LINKER:--pop-state")
  endif()
endfunction()
