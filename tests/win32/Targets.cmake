# The test programs of the Windows build, run under Wine by the Linux build's test runner
# (tests/win32/CMakeLists.txt): the unit tests of the portable code, and the Win32 backend's own
# tests. GoogleTest is built here from Debian's sources, as no mingw build of it is packaged.
set(TAVREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${TAVREL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources not found in ${TAVREL_GOOGLETEST_SOURCE}: install "
                      "the Debian package googletest")
endif()

# GoogleTest is outside code: it does not link the project's options.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${TAVREL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Wine's exit code is not always the program's: the main writes the result to a file as well.
add_library(tavrel_wine_main STATIC ${PROJECT_SOURCE_DIR}/tests/win32/wine_main.cpp)
target_link_libraries(tavrel_wine_main PUBLIC gtest PRIVATE tavrel_options)

tavrel_channel_catalogue(tavrel_channels_project "${PROJECT_SOURCE_DIR}/resources/channels.tsv" 121)
tavrel_fakes_library("")

# The same unit tests as on Linux (tests/unit/Sources.cmake), with the same options.
include(${PROJECT_SOURCE_DIR}/tests/unit/Sources.cmake)
add_executable(unit_tests ${TAVREL_UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE tavrel_core tavrel_fakes tavrel_channels_project
                                         tavrel_wine_main tavrel_options)
set_target_properties(unit_tests PROPERTIES TAVREL_NO_SHADOW ON)
# GCC 12 warns about std::string copies it inlined at -O2 and above that cannot overlap (GCC bug
# 105329); only the test sources trip it.
target_compile_options(unit_tests PRIVATE -Wno-restrict)

# The backend's own tests: they see every layer, as the entry point does.
add_executable(
  win32_tests
  ${PROJECT_SOURCE_DIR}/tests/win32/browser_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/win32/page_rules_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/win32/program_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/win32/services_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/win32/tray_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/win32/windows_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/win32/TestSupport.cpp
  ${TAVREL_WIN32_RC})
target_link_libraries(win32_tests PRIVATE tavrel_win32 tavrel_channels_project tavrel_core
                                          tavrel_wine_main iphlpapi ws2_32 urlmon tavrel_options)
