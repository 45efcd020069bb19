# Zig as a cross compiler: `zig cc` and `zig c++` for one target. Zig comes
# from PyPI (the package ziglang), installed by scripts/install-deps.sh at a
# pinned version outside the work tree; QUENLET_ZIG names another zig.
set(QUENLET_ZIG_VERSION 0.14.1)
set(QUENLET_ZIG /opt/quenlet/zig-${QUENLET_ZIG_VERSION}/ziglang/zig CACHE FILEPATH "The zig executable")
if(NOT EXISTS ${QUENLET_ZIG})
  message(FATAL_ERROR "No zig at ${QUENLET_ZIG}: run scripts/install-deps.sh arm64")
endif()
get_filename_component(QUENLET_ZIG_LIB ${QUENLET_ZIG} DIRECTORY)
set(QUENLET_ZIG_LIB ${QUENLET_ZIG_LIB}/lib)

macro(quenlet_zig_toolchain target system processor)
  set(CMAKE_SYSTEM_NAME ${system})
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_C_COMPILER ${QUENLET_ZIG} cc)
  set(CMAKE_CXX_COMPILER ${QUENLET_ZIG} c++)
  set(CMAKE_C_COMPILER_TARGET ${target})
  set(CMAKE_CXX_COMPILER_TARGET ${target})
  # LLVM's archiver from Debian: CMake wants one program, and zig's `ar` is a
  # subcommand.
  find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
  find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endmacro()
