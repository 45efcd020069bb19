# Cross-build of the Linux port for ARM64 (aarch64-linux-gnu, glibc of
# Debian 12) with Zig's clang and libc++.
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
quenlet_zig_toolchain(aarch64-linux-gnu.2.36 Linux aarch64)
