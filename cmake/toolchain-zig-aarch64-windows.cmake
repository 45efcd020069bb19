# Cross-build for Windows on ARM64 with Zig's clang, lld, mingw-w64 C runtime
# (on the UCRT, part of every ARM64 Windows) and libc++, all linked statically
# so that the exe imports only system DLLs. Debian has no mingw-w64 for
# AArch64; scripts/install-deps.sh installs the pinned Zig from PyPI.
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
quenlet_zig_toolchain(aarch64-windows-gnu Windows ARM64)
# Resources: LLVM's windres, with Zig's copy of the mingw-w64 headers.
find_program(CMAKE_RC_COMPILER NAMES llvm-windres llvm-windres-14 REQUIRED)
set(CMAKE_RC_FLAGS_INIT "--target=aarch64-w64-mingw32 -I${QUENLET_ZIG_LIB}/libc/include/any-windows-any")
