# What a cross build for another Debian architecture of this machine shares, included by
# its toolchain file after it has set VIERECK_TRIPLET (the GNU triplet), VIERECK_QEMU_NAME
# (qemu-user's program for it) and VIERECK_DEB_ARCH (the package's architecture). The
# libraries are that architecture's multiarch packages installed side by side with the
# machine's own (dpkg --add-architecture ARCH; libsdl2-dev:ARCH libpng-dev:ARCH
# libgtest-dev:ARCH libcairo2-dev:ARCH).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${VIERECK_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VIERECK_TRIPLET}-g++)
# binutils' own strip knows only the host's objects; the package strips with this one.
find_program(CMAKE_STRIP ${VIERECK_TRIPLET}-strip)

# The libraries live in the multiarch folders of the machine itself; the compiler's own
# sysroot (/usr/TRIPLET) holds the C library.
set(CMAKE_FIND_ROOT_PATH /usr/${VIERECK_TRIPLET} /)
set(CMAKE_LIBRARY_ARCHITECTURE ${VIERECK_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads that architecture's .pc files only.
find_program(PKG_CONFIG_EXECUTABLE ${VIERECK_TRIPLET}-pkg-config)
set(PKG_CONFIG_EXECUTABLE ${PKG_CONFIG_EXECUTABLE} CACHE FILEPATH "pkg-config for ${VIERECK_TRIPLET}")

# The programs and the tests run under the emulator, which finds the loader and the
# libraries below the prefix given with -L (the machine's own root, multiarch).
find_program(VIERECK_QEMU ${VIERECK_QEMU_NAME})
if(VIERECK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VIERECK_QEMU} -L /)
endif()

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VIERECK_DEB_ARCH})
