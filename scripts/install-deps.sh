#!/bin/sh
# Installs what quenlet needs on Debian 12, for one use; does nothing when all
# of it is there.
#   install-deps.sh native   the native build, its tests and the native quick
#                            start: CMake, Ninja, g++, OpenJDK 17, GoogleTest
#   install-deps.sh windows  the Windows builds, their tests under Wine and the
#                            Windows quick start: CMake, Ninja, both mingw-w64
#                            cross compilers, Wine (32- and 64-bit), OpenJDK 17
#                            (jni.h and javac), GoogleTest's sources, the
#                            ja_JP.UTF-8 locale (a Wine prefix made under it
#                            has the ANSI code page 932), and for signing
#                            osslsigncode, with SoftHSM and OpenSSL's PKCS#11
#                            engine for the test of signing through a token
#   install-deps.sh arm64    the ARM64 builds and their emulated machine: Zig
#                            (from PyPI, pinned, in /opt/quenlet), LLVM's tools
#                            (archiver, windres, objdump), QEMU for AArch64,
#                            debootstrap and cpio, OpenJDK 17 (jni.h, javac)
#   install-deps.sh [all]    all of these, and clang (fuzz targets), valgrind
#                            (bench) and an X desktop for the Linux error dialog
#                            test (Xvfb, zenity, xdotool, ImageMagick for the
#                            screenshot)
set -e
common="cmake ninja-build python3 openjdk-17-jdk-headless googletest"
native="g++ libgtest-dev libgmock-dev"
windows="g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64 locales
         osslsigncode softhsm2 libengine-pkcs11-openssl"
arm64="llvm-14 qemu-system-arm debootstrap cpio python3-pip"
tools="clang libclang-rt-14-dev valgrind xvfb zenity xdotool imagemagick"
# The Zig of the ARM64 builds (cmake/zig.cmake names the same version).
zig_version=0.14.1
zig_dir=/opt/quenlet/zig-$zig_version
case "${1:-all}" in
  native) packages="$common $native" ;;
  windows) packages="$common $windows" ;;
  arm64) packages="$common $arm64" ;;
  all) packages="$common $native $windows $arm64 $tools" ;;
  *) echo "usage: $0 [native|windows|arm64|all]" >&2; exit 2 ;;
esac
missing=""
for package in $packages; do
  dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
make_locale() {
  case " $packages " in
    *" locales "*) locale -a 2>/dev/null | grep -qix ja_jp.utf8 || $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 ;;
  esac
}
install_zig() {
  case " $packages " in
    *" qemu-system-arm "*)
      [ -x $zig_dir/ziglang/zig ] && return
      echo "Installing: ziglang $zig_version (PyPI) in $zig_dir"
      # python3 may be another than Debian's; either pip installs to a folder.
      for python in python3 /usr/bin/python3; do
        $sudo $python -m pip install -q --disable-pip-version-check --target $zig_dir "ziglang==$zig_version" \
          2>/dev/null && return
      done
      echo "install-deps.sh: cannot install ziglang $zig_version from PyPI" >&2
      exit 1 ;;
  esac
}
if [ -z "$missing" ]; then
  make_locale
  install_zig
  exit 0
fi
echo "Installing:$missing"
case " $missing " in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
esac
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
make_locale
install_zig
