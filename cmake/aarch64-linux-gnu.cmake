# Cross-building for arm64 (a Raspberry Pi's 64-bit Debian, say) with
# Debian's cross compiler: g++-aarch64-linux-gnu, with zlib, GoogleTest and
# GoogleMock of the arm64 architecture (dpkg --add-architecture arm64;
# zlib1g-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64).
#
#   cmake --preset arm64 && cmake --build --preset arm64
#
# The tests' list is read when ctest runs, not at the build
# (CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST in the preset): the
# build never runs an arm64 program. Where one runs, it runs under
# qemu-aarch64 (package qemu-user) with the arm64 system root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's multiarch layout: the arm64 libraries and their CMake files in
# /usr/lib/aarch64-linux-gnu, the cross compiler's own in
# /usr/aarch64-linux-gnu. Nothing of the build machine's architecture is
# found for the target.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
