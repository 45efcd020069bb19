#!/bin/sh
# Builds the launcher for every platform, each in a clean build folder of its
# own (build/release/<preset>), and writes the release archives and their
# SHA256SUMS into dist/. The archives are the same bytes on every run of one
# commit: their times come from SOURCE_DATE_EPOCH, else from the commit.
#
#   release.sh [--dist DIR] [sign.sh options]
#
# With signing options (scripts/sign.sh --help: a PKCS#12 file or a PKCS#11
# key, a time-stamp server, a name and URL) the Windows exes in the archives
# are signed; without them they are the unsigned, reproducible ones.
set -e
caller=$PWD
cd "$(dirname "$0")/.."
source=$PWD
dist=$source/dist
if [ "$1" = "--dist" ]; then
  [ -n "$2" ] || { echo "release.sh: --dist needs a folder" >&2; exit 2; }
  case $2 in /*) dist=$2 ;; *) dist=$caller/$2 ;; esac
  shift 2
fi
case $1 in -h|--help) sed -n '2,/^$/s/^# \{0,1\}//p' "$0"; exit 0 ;; esac

# One row per binary: the build's preset, the archive's platform name, the
# binary, the archive's format, the README for it, and the notices of what is
# linked into it (scripts/release/notices/<name>.txt), in the order they are
# written.
builds='
win32  windows-x86  quenlet.exe zip    windows openjdk-jni mingw-w64-gcc mingw-w64-crt
win64  windows-x64  quenlet.exe zip    windows openjdk-jni mingw-w64-gcc mingw-w64-crt
native linux-x86_64 quenlet     tar.gz linux   openjdk-jni linux-gcc-glibc
'

scripts/install-deps.sh native
scripts/install-deps.sh windows
stage=$source/build/release/stage
rm -rf "$stage"
mkdir -p "$stage" "$dist"

# Prints the value of a CMake cache entry of the build folder $1.
cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# The table comes in on descriptor 3, so that no command in the loop reads it.
while read -r preset platform binary format readme notices <&3; do
  [ -n "$preset" ] || continue
  build=$source/build/release/$preset
  echo "=== $preset"
  rm -rf "$build"
  cmake --preset "$preset" -B "$build" -DQUENLET_BUILD_TESTS=OFF >/dev/null
  nice -n 10 cmake --build "$build" --target quenlet >/dev/null
  version=$(cache_value "$build" CMAKE_PROJECT_VERSION)
  epoch=$(cache_value "$build" QUENLET_SOURCE_DATE_EPOCH)
  name=quenlet-$version-$platform
  mkdir "$stage/$name"
  cp "$build/$binary" "$stage/$name/$binary"
  chmod 755 "$stage/$name/$binary"
  fill="s|@VERSION@|$version|g; s|@PLATFORM@|$platform|g; s|@BINARY@|$binary|g"
  sed "$fill" "scripts/release/README.$readme" >"$stage/$name/README"
  {
    sed "$fill" scripts/release/notices/header.txt
    for notice in $notices; do
      printf '\n\n'
      cat "scripts/release/notices/$notice.txt"
    done
  } >"$stage/$name/THIRD-PARTY-NOTICES"
  case $binary in
    *.exe) [ $# -eq 0 ] || scripts/sign.sh "$@" "$stage/$name/$binary" ;;
  esac
  rm -f "$dist/$name.$format"
  python3 scripts/release/archive.py "$dist/$name.$format" "$stage/$name" "$epoch"
  echo "$name.$format" >>"$stage/archives"
done 3<<EOF
$builds
EOF

cd "$dist"
# shellcheck disable=SC2046 # the names are ours, without blanks
sha256sum $(cat "$stage/archives") >SHA256SUMS
echo "=== $dist"
cat SHA256SUMS
