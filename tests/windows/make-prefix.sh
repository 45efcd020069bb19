#!/bin/sh
# Makes a fresh, private Wine prefix: make-prefix.sh DIR win32|win64 [LOCALE]
# LOCALE (C.UTF-8 when not given) sets the prefix's ANSI code page: 1252 under
# C.UTF-8, 932 under ja_JP.UTF-8, which is generated here when missing.
set -e
dir=$1
arch=$2
locale=${3:-C.UTF-8}
wineserver_for() { WINEPREFIX=$dir wineserver "$@" 2>/dev/null || true; }
if ! locale -a 2>/dev/null | grep -qix "$(echo "$locale" | sed 's/UTF-8/utf8/')"; then
  lang=${locale%%.*}
  localedef -i "$lang" -f UTF-8 "$locale" 2>/dev/null || sudo -n localedef -i "$lang" -f UTF-8 "$locale" || {
    echo "SKIPPED: cannot generate the locale $locale" >&2
    exit 1
  }
fi
[ -d "$dir" ] && wineserver_for -k
rm -rf "$dir"
mkdir -p "$(dirname "$dir")"
unset DISPLAY WAYLAND_DISPLAY
export LANG=$locale LC_ALL=$locale
WINEARCH=$arch WINEPREFIX=$dir WINEDEBUG=-all wineboot -i >/dev/null 2>&1
WINEPREFIX=$dir wineserver -w
