# The 32-bit Raspberry Pi build (armhf: ARMv7 with hardware floating point, 32-bit
# Raspberry Pi OS) from an x86-64 Debian machine:
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
# Debian's cross compiler (g++-arm-linux-gnueabihf), qemu-user, and the armhf libraries
# side by side with the machine's own (see debian-cross.cmake). ctest runs the unit tests
# through qemu-arm. Its long double is a 64-bit double: the program computes in that.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VIERECK_TRIPLET arm-linux-gnueabihf)
set(VIERECK_QEMU_NAME qemu-arm)
set(VIERECK_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
