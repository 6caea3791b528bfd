# Cross-compiles for 32-bit Windows with mingw-w64 (cmake/MinGW.cmake).
# Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAVREL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)

# Tests of the cross build run under Wine; Debian's wine command starts 32-bit programs.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
