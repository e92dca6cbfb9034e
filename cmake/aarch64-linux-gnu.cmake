# The Raspberry Pi build (aarch64 Linux) from an x86-64 Debian machine:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Debian's cross compiler (g++-aarch64-linux-gnu) and the arm64 libraries installed side
# by side (dpkg --add-architecture arm64; libsdl2-dev:arm64 libpng-dev:arm64
# libgtest-dev:arm64). ctest runs the unit tests through qemu-aarch64 (qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VIERECK_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${VIERECK_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VIERECK_TRIPLET}-g++)
# binutils' own strip knows only the host's objects; the package strips with this one.
find_program(CMAKE_STRIP ${VIERECK_TRIPLET}-strip)

# A product and a sum stay two roundings, as on x86-64: GCC would otherwise fuse them
# into one multiply-add on aarch64 and change the last bits of double arithmetic.
set(CMAKE_C_FLAGS_INIT -ffp-contract=off)
set(CMAKE_CXX_FLAGS_INIT -ffp-contract=off)

# The arm64 libraries live in the multiarch folders of the machine itself; the
# compiler's own sysroot (/usr/aarch64-linux-gnu) holds the C library.
set(CMAKE_FIND_ROOT_PATH /usr/${VIERECK_TRIPLET} /)
set(CMAKE_LIBRARY_ARCHITECTURE ${VIERECK_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the arm64 .pc files only.
find_program(PKG_CONFIG_EXECUTABLE ${VIERECK_TRIPLET}-pkg-config)
set(PKG_CONFIG_EXECUTABLE ${PKG_CONFIG_EXECUTABLE} CACHE FILEPATH "pkg-config for ${VIERECK_TRIPLET}")

# The programs and the tests run under the emulator, which finds the arm64 loader and
# libraries below the prefix given with -L (the machine's own root, multiarch).
find_program(VIERECK_QEMU qemu-aarch64)
if(VIERECK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VIERECK_QEMU} -L /)
endif()

# The Debian package is for arm64.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
