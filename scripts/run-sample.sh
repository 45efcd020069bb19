#!/bin/sh
# Builds the launcher, lays out the sample application the way a user
# receives it and runs it with a couple of arguments. Extra arguments go to
# the sample.
#   run-sample.sh [ARGS...]            the native launcher: build/native/sample-app
#                                      (quenlet, a jlink runtime in jre/, lib/quenlet-sample.jar)
#   run-sample.sh --windows [ARGS...]  the 32-bit quenlet.exe under Wine: build/win32/sample-app
#                                      (quenlet.exe, the real Java VM of ../shared/realjvm as
#                                      jre\bin\client\jvm.dll, lib\quenlet-sample.jar)
set -e
cd "$(dirname "$0")/.."
if [ "$1" = "--windows" ]; then
  shift
  scripts/install-deps.sh windows
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target sample_app
  app=build/win32/sample-app
  if [ ! -f "$app/jre/bin/client/jvm.dll" ]; then
    echo "No Java VM for Windows: set QUENLET_REAL_JVM_DIR (cmake --preset win32 -D...) to a folder with win32/jvm.dll" >&2
    exit 1
  fi
  # A Wine prefix of the sample's own, made once; headless, so that an error
  # dialog returns at once.
  prefix=$PWD/build/win32/sample-prefix
  [ -f "$prefix/system.reg" ] || tests/windows/make-prefix.sh "$prefix" win32
  [ $# -eq 0 ] && set -- "hello world" second
  unset DISPLAY WAYLAND_DISPLAY
  export WINEPREFIX="$prefix" WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
  exec wine "$app/quenlet.exe" "$@"
fi
scripts/install-deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native --target sample_app
if [ $# -eq 0 ]; then
  set -- "hello world" second
fi
exec build/native/sample-app/quenlet "$@"
