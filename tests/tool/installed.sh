#!/usr/bin/env bash
# An installed ferrolith packs for every target it carries with nothing else
# at hand: installed into a fresh prefix and run from a folder of copied
# members, it writes launcher files byte for byte equal to the shows of the
# build (which the show tests run through the real launchers, on POSIX, in
# DOSBox and under Wine), each behind the very launcher image the build
# made for that target; and from a folder of the data members alone its
# release carries, for each of these targets, the same members as the
# build's show, the programs being those the tool carries.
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

# One folder of the data members, released for every target at once.
mkdir "$work/issue"
for name in "${order[@]}"; do
  case $name in *.EXE | *.COM) ;; *) cp "$members/$name" "$work/issue/" ;; esac
done
"$tool" release -q --no-web "$work/issue" "$work/release"
(cd "$work/release" && sha256sum --quiet -c SHA256SUMS)
for show in "$@"; do
  IFS=: read -r target programs file image <<<"$show"
  released=$work/release/$target/tolvreen.exe
  "$tool" check -q "$released" >/dev/null
  cmp -n "$(stat -c %s "$image")" "$released" "$image"
  "$tool" extract -q "$released" -C "$work/got-$target"
  for name in "${order[@]}"; do
    if [ -f "$programs/$name" ]; then cmp "$work/got-$target/$name" "$programs/$name"; else cmp "$work/got-$target/$name" "$members/$name"; fi
  done
done
echo "installed ferrolith packs and releases for: ${packed[*]}"
