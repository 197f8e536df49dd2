#!/usr/bin/env bash
# Measures the launcher, in interleaved rounds (bench/bench.py), against
# the bare start of its three programs, the self-extracting peers (unzipsfx
# and 7-Zip's console self-extractor, each driven by bench/driver.c, which
# starts the programs and deletes the files without a shell, and makeself),
# and cat for one member of 100 MiB and one of 1 GiB; the show in a folder
# of 1000 other files against an empty one; image size and peak memory of
# the lean and the portable POSIX image.
#
# Usage: bash bench/run.sh [--quick]
#   --quick  fewer rounds and no 1 GiB member, to try the script out.
# Builds into build-bench/ (lean) and build-bench-libc/ (portable), works
# in build-bench/bench/ and writes the report to build-bench/bench/report.md
# (bench/RESULTS.md quotes it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build-bench/bench

rounds=200 big=(100 1024) big_rounds=15
if [[ ${1:-} == --quick ]]; then rounds=20 big=(100) big_rounds=3; fi

for tool in cmake cc nasm makeself zip unzipsfx 7z valgrind python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

echo "== building" >&2
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DFERROLITH_TESTS=OFF >/dev/null
cmake --build build-bench -j4 --target tolvreen ferrolith dos_tolvreen >/dev/null
# The base of a build's image for a target, as its ferrolith lists it:
# "  posix  (8584-byte launcher image, data file at 9008)".
base() { "$1/ferrolith" --version | sed -n "s/^  $2  (.*data file at \([0-9]*\))\$/\1/p"; }
# The Windows image for the size table, when this machine has the cross
# compiler (bench/windows.sh times it under Wine).
windows=()
targets=$(cmake --build build-bench --target help)
if grep -qx '\.\.\. windows_tolvreen' <<<"$targets"; then
  cmake --build build-bench -j4 --target windows_tolvreen >/dev/null
  windows=(--windows "build-bench/windows/tolvreen.exe:$(base build-bench windows)")
fi
cmake -S . -B build-bench-libc -DCMAKE_BUILD_TYPE=Release -DFERROLITH_TESTS=OFF -DFERROLITH_DOS=OFF \
  -DFERROLITH_LEAN_LAUNCHER=OFF >/dev/null
cmake --build build-bench-libc -j4 --target tolvreen ferrolith >/dev/null

mkdir -p "$work"
nasm -f bin -o "$work/exit0" bench/exit0.asm
cc -O2 -o "$work/driver" bench/driver.c
cc -O2 -o "$work/peakrss" bench/peakrss.c

python3 bench/bench.py "$work/run" --rounds "$rounds" --big "${big[@]}" --big-rounds "$big_rounds" \
  --image "lean=build-bench/tolvreen:$(base build-bench posix)" \
  --image "portable=build-bench-libc/tolvreen:$(base build-bench-libc posix)" \
  --dos "build-bench/dos/tolvreen.exe:$(base build-bench dos)" --dos-map build-bench/dos/elf/dos_tolvreen.elf.map "${windows[@]}" \
  --ferrolith build-bench/ferrolith --driver "$work/driver" --peakrss "$work/peakrss" --exit0 "$work/exit0" \
  >"$work/report.md"

# No allocation in a full show (valgrind, the launcher process only).
echo "== heap allocations" >&2
(cd "$work/run/ours-lean" && valgrind --trace-children=no --error-exitcode=99 ./tolvreen.exe >/dev/null \
   2>"$work/valgrind.txt")
{
  echo
  echo "### Heap allocations in a full show (valgrind, the launcher process only)"
  echo
  sed -n 's/^==[0-9]*== *\(total heap usage:.*\)$/- \1/p;s/^==[0-9]*== *\(ERROR SUMMARY:.*\)$/- \1/p' \
    "$work/valgrind.txt"
} >>"$work/report.md"
cat "$work/report.md"
echo "== written to $work/report.md" >&2
