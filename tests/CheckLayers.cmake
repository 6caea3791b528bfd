cmake_minimum_required(VERSION 3.25)
# Compiles one-line sources with the include roots each layer's target has: an include of a layer
# it may use must compile, one of any other layer must not be found.
# -DCOMPILER=<c++> -DROOTS=<build>/layers -DWORK=<scratch folder>

# layer | roots it sees | header it may include | headers out of its sight
set(cases
    "platform|platform|platform/Controls.h|core/App.h gtk/GtkCommon.h win32/Win32Compat.h fakes/Fakes.h"
    "core|core platform|core/App.h|gtk/GtkCommon.h win32/Win32Compat.h fakes/Fakes.h"
    "gtk|gtk platform|platform/Controls.h|core/Artwork.h win32/Win32Compat.h fakes/Fakes.h"
    "win32|win32 platform|platform/Controls.h|core/App.h gtk/GtkCommon.h fakes/Fakes.h"
    "fakes|fakes platform|fakes/Fakes.h|core/App.h gtk/GtkCommon.h win32/Win32Compat.h")

file(MAKE_DIRECTORY ${WORK})
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 layer)
  list(GET fields 1 roots)
  list(GET fields 2 allowed)
  list(GET fields 3 refused)
  separate_arguments(roots)
  separate_arguments(refused)
  set(flags "")
  foreach(root IN LISTS roots)
    list(APPEND flags -I${ROOTS}/${root})
  endforeach()

  foreach(header IN LISTS allowed refused)
    string(MAKE_C_IDENTIFIER "${layer}_${header}" name)
    set(probe ${WORK}/${name}.cpp)
    file(WRITE ${probe} "#include \"${header}\"\n")
    execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${probe}
                    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
    if(header IN_LIST refused)
      if(result EQUAL 0 OR NOT errors MATCHES "${header}: No such file or directory")
        string(APPEND failures "${layer} includes ${header}: expected not found, got:\n${errors}\n")
      endif()
    elseif(NOT result EQUAL 0)
      string(APPEND failures "${layer} includes ${header}: expected to compile, got:\n${errors}\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every layer sees what it may use and nothing else")
