# The Raspberry Pi build (aarch64 Linux, 64-bit Raspberry Pi OS) from an x86-64 Debian
# machine:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Debian's cross compiler (g++-aarch64-linux-gnu), qemu-user, and the arm64 libraries
# side by side with the machine's own (see debian-cross.cmake). ctest runs the unit tests
# through qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VIERECK_TRIPLET aarch64-linux-gnu)
set(VIERECK_QEMU_NAME qemu-aarch64)
set(VIERECK_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
