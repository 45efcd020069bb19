#!/bin/sh
# Installs what is missing, builds every configuration (native, asan, win32,
# win64, winarm64) and runs every test, then the release test (scripts/release.sh
# run twice, in two clones). Exits non-zero when anything fails.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
for preset in native asan win32 win64 winarm64; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
echo "=== release"
tests/release/test_release.py
