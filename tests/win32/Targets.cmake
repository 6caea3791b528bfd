# The test programs of the Windows build, run under Wine by the Linux build's test runner
# (tests/win32/CMakeLists.txt): the unit tests of the portable code, and the Win32 backend's own
# tests. GoogleTest is built here from Debian's sources, as no mingw build of it is packaged.
set(TAVREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${TAVREL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources not found in ${TAVREL_GOOGLETEST_SOURCE}: install "
                      "the Debian package googletest")
endif()

# GoogleTest is outside code: built without the project's warnings-as-errors.
get_directory_property(_tavrel_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAVREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_tavrel_options}")

# Wine's exit code is not always the program's: the main writes the result to a file as well.
add_library(tavrel_wine_main STATIC ${PROJECT_SOURCE_DIR}/tests/win32/wine_main.cpp)
target_link_libraries(tavrel_wine_main PUBLIC gtest)

tavrel_channel_catalogue(tavrel_channels_project "${PROJECT_SOURCE_DIR}/resources/channels.tsv" 121)

file(GLOB _tavrel_unit_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/*.cpp
     ${PROJECT_SOURCE_DIR}/src/fakes/*.cpp)
add_executable(unit_tests ${_tavrel_unit_sources})
target_link_libraries(unit_tests PRIVATE tavrel_core tavrel_channels_project tavrel_wine_main
                                         gmock)
# GCC 12 warns about std::string copies it inlined at -O2 and above that cannot overlap (GCC bug
# 105329); only the test sources trip it.
target_compile_options(unit_tests PRIVATE -Wno-restrict)

if(TARGET tavrel_win32)
  file(GLOB _tavrel_backend_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/win32/*_test.cpp
       ${PROJECT_SOURCE_DIR}/tests/win32/TestSupport.cpp)
  add_executable(win32_tests ${_tavrel_backend_sources} ${TAVREL_WIN32_RC})
  target_link_libraries(win32_tests PRIVATE tavrel_win32 tavrel_channels_project tavrel_core
                                            tavrel_wine_main iphlpapi ws2_32)
endif()
