#!/usr/bin/env bash
# An installed ferrolith packs for every target it carries with nothing else
# at hand: installed into a fresh prefix and run from a folder of copied
# members, it writes launcher files byte for byte equal to the shows of the
# build (which the show tests run through the real launchers, on POSIX, in
# DOSBox and under Wine), each behind the very launcher image the build
# made for that target.
# Usage: installed.sh BUILD_DIR SHOW_MEMBERS_DIR [TARGET:PROGRAMS_DIR:SHOW_FILE:IMAGE]...
#   Each TARGET is packed from the programs of PROGRAMS_DIR and the other
#   members of SHOW_MEMBERS_DIR, and compared with SHOW_FILE; its first
#   bytes must be IMAGE.
set -euo pipefail
build=$1 members=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
tool=$work/prefix/bin/ferrolith
test -f "$work/prefix/share/man/man1/ferrolith.1"
test -f "$work/prefix/share/bash-completion/completions/ferrolith"

# The show's members in the order of its directory, as the build knows them.
order_text=$("$build/show_members")
mapfile -t order <<<"$order_text"
mkdir "$work/out"
packed=()
for show in "$@"; do
  IFS=: read -r target programs file image <<<"$show"
  mkdir "$work/$target"
  for name in "${order[@]}"; do
    if [ -f "$programs/$name" ]; then cp "$programs/$name" "$work/$target/"; else cp "$members/$name" "$work/$target/"; fi
  done
  mkdir "$work/out/$target"
  (cd "$work/$target" && "$tool" pack -q --target "$target" -o "$work/out/$target/tolvreen.exe" "${order[@]}")
  cmp "$work/out/$target/tolvreen.exe" "$file"
  cmp -n "$(stat -c %s "$image")" "$work/out/$target/tolvreen.exe" "$image"
  "$tool" check "$work/out/$target/tolvreen.exe"
  packed+=("$target")
done
echo "installed ferrolith packs for: ${packed[*]}"
