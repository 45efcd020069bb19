#!/bin/sh
# Installs what building and testing quenlet needs on Debian 12: CMake and
# Ninja, both mingw-w64 cross compilers, Wine (32- and 64-bit), OpenJDK 17,
# GoogleTest, clang (for the fuzz targets), an X desktop for the Linux error
# dialog test (Xvfb, zenity, xdotool, ImageMagick for the screenshot), and the
# ja_JP.UTF-8 locale (a Wine prefix made under it has the ANSI code page 932).
# Does nothing when all is there.
set -e
packages="cmake ninja-build g++ g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
  openjdk-17-jdk-headless python3 googletest libgtest-dev libgmock-dev clang libclang-rt-14-dev valgrind
  xvfb zenity xdotool imagemagick locales"
missing=""
for package in $packages; do
  dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
make_locale() {
  locale -a 2>/dev/null | grep -qix ja_jp.utf8 || $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
}
if [ -z "$missing" ]; then
  make_locale
  exit 0
fi
echo "Installing:$missing"
case " $missing " in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386 ;;
esac
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
make_locale
