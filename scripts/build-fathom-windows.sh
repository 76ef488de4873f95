#!/usr/bin/env bash
# Builds fathom.dll, the tablebase library the Windows engines load at run time (as the Linux
# engine loads Debian's libfathom.so.1), from Debian's own source package of Fathom with the
# MinGW-w64 cross compiler and Debian's build flags (no threads, no hardware popcount). The
# source lists are enabled for it when they are not (a deb-src twin of each Debian source), and
# the source is kept in BUILD_DIR/fathom-source, so later builds neither download nor compile.
#   scripts/build-fathom-windows.sh BUILD_DIR   (the DLL goes to BUILD_DIR/bin)
set -euo pipefail
out=$1
source_dir=$out/fathom-source
dll=$out/bin/fathom.dll
mkdir -p "$source_dir" "$out/bin"
[ -f "$dll" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
download() { (cd "$source_dir" && apt-get source --download-only fathom >/dev/null 2>&1); }
if ! ls "$source_dir"/fathom_*.orig.tar.* >/dev/null 2>&1 && ! download; then
  echo "enabling Debian's source lists for Fathom's source package" >&2
  lists=/etc/apt/sources.list.d/morvath-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      $sudo tee "$lists" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list |
      $sudo tee "${lists%.sources}.list" >/dev/null
  fi
  $sudo apt-get update -qq >&2
  download || { echo "apt-get source fathom failed" >&2; exit 1; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tar -xf "$(ls "$source_dir"/fathom_*.orig.tar.* | head -1)" -C "$work"
src=$(ls -d "$work"/*/src | head -1)
# -static-libgcc: the DLL, like the programs, needs nothing beside it but Windows' own DLLs.
x86_64-w64-mingw32-gcc -std=gnu99 -O2 -Wall -DTB_NO_THREADS -DTB_NO_HW_POP_COUNT -I "$src" \
  -shared -static-libgcc -o "$work/fathom.dll" "$src/tbprobe.c" >&2
mv "$work/fathom.dll" "$dll"
echo "built $dll from $(ls "$source_dir"/fathom_*.dsc | xargs -n1 basename)" >&2
