# The Windows program, cross-built with mingw-w64 for 32-bit (cmake/mingw-i686.cmake) or 64-bit
# Windows (cmake/mingw-x86_64.cmake): the same portable code as on Linux under the Win32 backend of
# src/win32, one tavrel.exe with the C++ runtime linked in and the artwork as Win32 resources.
# Included from the top-level list instead of the GTK build.
include_guard(GLOBAL)

enable_language(RC)

# Windows 7 is the oldest system the program runs on; wide-character Win32 calls throughout.
add_compile_definitions(UNICODE _UNICODE WINVER=0x0601 _WIN32_WINNT=0x0601 NOMINMAX)
# No DLL beside the program: libgcc, libstdc++ and winpthread linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

# The catalogue's generator runs here, so it is built for this machine, at configure time, with
# the build machine's compiler; a change of its sources configures again.
set(TAVREL_HOST_CXX "c++" CACHE STRING "C++ compiler of the build machine, for build tools")
set(_tavrel_host_dir "${CMAKE_BINARY_DIR}/host-tools")
file(GLOB _tavrel_host_sources "${PROJECT_SOURCE_DIR}/tools/*.cpp" "${PROJECT_SOURCE_DIR}/tools/*.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tavrel_host_sources}
                                                               "${PROJECT_SOURCE_DIR}/cmake/Channels.cmake")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${PROJECT_SOURCE_DIR}/cmake/host-tools" -B "${_tavrel_host_dir}"
          -G "${CMAKE_GENERATOR}" -DCMAKE_BUILD_TYPE=Release
          "-DCMAKE_CXX_COMPILER=${TAVREL_HOST_CXX}"
  RESULT_VARIABLE _tavrel_host_result)
if(_tavrel_host_result EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build "${_tavrel_host_dir}"
                  RESULT_VARIABLE _tavrel_host_result)
endif()
if(NOT _tavrel_host_result EQUAL 0)
  message(FATAL_ERROR "The build tools for this machine (tools/channelgen) did not build")
endif()
add_executable(channelgen IMPORTED)
set_target_properties(channelgen PROPERTIES IMPORTED_LOCATION "${_tavrel_host_dir}/tools/channelgen")
include(${PROJECT_SOURCE_DIR}/cmake/Channels.cmake)

tavrel_channel_catalogue(tavrel_channels_build "${TAVREL_CHANNELS}" "${TAVREL_CHANNEL_ID}")

# The artwork as Win32 resources; it also makes core/Artwork.h, which the core layer sees.
include(${PROJECT_SOURCE_DIR}/cmake/Win32Resources.cmake)

# The layers, as on Linux (cmake/Layers.cmake), with the Win32 backend in place of GTK's: it sees
# the platform layer and never the core.
include(${PROJECT_SOURCE_DIR}/cmake/Layers.cmake)
tavrel_portable_layers("")
add_library(tavrel_win32 STATIC ${TAVREL_WIN32_SOURCES})
target_include_directories(tavrel_win32 PUBLIC ${TAVREL_LAYER_ROOTS}/win32)
target_link_libraries(
  tavrel_win32
  PUBLIC tavrel_platform ole32 oleaut32 uuid shell32 shlwapi comctl32 wininet netapi32 gdi32
         user32 windowscodecs msimg32
  PRIVATE tavrel_options)

# The entry point is where the system's code and the backend meet.
add_executable(tavrel WIN32 ${PROJECT_SOURCE_DIR}/src/win32/main.cpp ${TAVREL_WIN32_RC})
target_link_libraries(tavrel PRIVATE tavrel_win32 tavrel_channels_build tavrel_core tavrel_options)
target_link_options(tavrel PRIVATE -municode)

if(TAVREL_TESTS)
  include(${PROJECT_SOURCE_DIR}/tests/win32/Targets.cmake)
endif()
