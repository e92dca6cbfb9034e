# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake
# MinGW's long double is the x87's 80-bit real, so the arithmetic is the Linux build's.
# The programs run under wine64 too; CMAKE_CROSSCOMPILING_EMULATOR lets ctest start them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VIERECK_MINGW_TRIPLET x86_64-w64-mingw32)

# The POSIX thread model, whose C++ library has std::thread and std::mutex (GoogleTest
# needs them); every program is linked statically, so it needs no DLL of MinGW's
# (libstdc++, libgcc, libwinpthread) beside it, only zlib1.dll for a PNG.
set(CMAKE_C_COMPILER ${VIERECK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VIERECK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_RC_COMPILER ${VIERECK_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VIERECK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(VIERECK_WINE NAMES wine64 wine PATHS /usr/lib/wine)  # Debian's wine64 package: /usr/lib/wine
if(VIERECK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VIERECK_WINE})
endif()

# pkg-config looks only at the libraries built for MinGW, never at the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${VIERECK_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
