#!/usr/bin/env bash
# An installed ferrolith packs for every target it carries with nothing else
# at hand: installed into a fresh prefix and run from a folder of copied
# members, it writes launcher files byte for byte equal to the shows of the
# build (which the show tests run through the real launchers, on POSIX and
# in DOSBox).
# Usage: installed.sh BUILD_DIR SHOW_MEMBERS_DIR DOS_SHOW_MEMBERS_DIR|-
set -euo pipefail
build=$1 members=$2 dos_members=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
tool=$work/prefix/bin/ferrolith
test -f "$work/prefix/share/man/man1/ferrolith.1"

order=(READER.EXE EIGHT.EXE 82.EXE R7.BIN CHICK.LBM L3.LBM CLEAR.COM THICK.COM AMB2.COM NORMAL.COM TEXT.PAS)
mkdir "$work/posix" "$work/out"
for name in "${order[@]}"; do cp "$members/$name" "$work/posix/"; done
(cd "$work/posix" && "$tool" pack -o "$work/out/tolvreen.exe" "${order[@]}")
cmp "$work/out/tolvreen.exe" "$build/show/tolvreen.exe"
"$tool" check "$work/out/tolvreen.exe"

if [ "$dos_members" != - ]; then
  mkdir "$work/dos"
  for name in "${order[@]}"; do
    if [ -f "$dos_members/$name" ]; then cp "$dos_members/$name" "$work/dos/"; else cp "$members/$name" "$work/dos/"; fi
  done
  (cd "$work/dos" && "$tool" pack --target dos -o "$work/out/TOLVREEN.EXE" "${order[@]}")
  cmp "$work/out/TOLVREEN.EXE" "$build/dos/show/TOLVREEN.EXE"
  "$tool" check "$work/out/TOLVREEN.EXE"
fi
echo "installed ferrolith packs for: $("$tool" --version | sed -n 's/^  \([a-z]*\) .*/\1/p' | tr '\n' ' ')"
