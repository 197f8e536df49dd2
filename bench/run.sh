#!/usr/bin/env bash
# Measures the launcher and ferrolith, in interleaved rounds (bench/bench.py):
# the show against the bare start of its three programs, the
# self-extracting peers (unzipsfx and 7-Zip's console self-extractor, each
# driven by bench/driver.c, which starts the programs and deletes the files
# without a shell, and makeself), and in folders of 1000 and 10000 other
# files against an empty one; one member of 100 MiB and one of 1 GiB
# against cat copying the same bytes out of the same launcher file;
# ferrolith's pack, extract and list --sha256 against dd, cat and
# sha256sum; image sizes, peak memory and heap allocations; and, where the
# Windows cross compiler and Wine are installed, the Windows launcher under
# Wine (bench/windows.sh).
#
# Usage: bash bench/run.sh [--quick]
#   --quick  fewer rounds, no 1 GiB member and a smaller one for the tool,
#            to try the script out; its report stays in build-bench/bench/.
# Builds into build-bench/ (lean) and build-bench-libc/ (portable), works
# in build-bench/bench/ and writes bench/RESULTS.md and bench/results.png,
# every figure in them from this run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build-bench/bench

rounds=200 big=(100 1024) big_rounds=15 tool_mib=256 tool_rounds=15
report=$root/bench/RESULTS.md picture=$root/bench/results.png
if [[ ${1:-} == --quick ]]; then
  rounds=20 big=(100) big_rounds=3 tool_mib=64 tool_rounds=3
  report=$work/report.md picture=$work/results.png
fi

for tool in cmake cc nasm makeself zip unzipsfx 7z valgrind python3 gnuplot; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

echo "== building" >&2
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DFERROLITH_TESTS=OFF >/dev/null
cmake --build build-bench -j4 --target tolvreen ferrolith dos_tolvreen show_members >/dev/null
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
# The lean Linux images of other architectures for the size table, where
# the cross compilers are.
sized=()
for arch in arm64 riscv64; do
  if grep -qx "\.\.\. linux_${arch}_tolvreen" <<<"$targets"; then
    cmake --build build-bench -j4 --target linux_${arch}_tolvreen >/dev/null
    sized+=(--sized "linux-$arch=build-bench/linux-$arch/tolvreen:$(base build-bench linux-$arch)")
  fi
done
cmake -S . -B build-bench-libc -DCMAKE_BUILD_TYPE=Release -DFERROLITH_TESTS=OFF -DFERROLITH_DOS=OFF \
  -DFERROLITH_LEAN_LAUNCHER=OFF >/dev/null
cmake --build build-bench-libc -j4 --target tolvreen ferrolith >/dev/null

mkdir -p "$work"
nasm -f bin -o "$work/exit0" bench/exit0.asm
# The show's lists for the driver, as C arrays: each "static const char*
# const NAME[] = {...};" from a list of show_members.
c_list() {
  printf 'static const char* const %s[] = {' "$1"
  build-bench/show_members $2 | sed "s|^\(.*\)\$|\"$3\1\",|" | tr -d '\n'
  printf '};\n'
}
{ c_list Programs started ./ && c_list Members "" "" && c_list Removed removed ""; } >"$work/show.h"
cc -O2 -I"$work" -o "$work/driver" bench/driver.c
cc -O2 -static -nostdlib -nostartfiles -fno-stack-protector -no-pie -I"$work" -o "$work/floor" bench/floor.c
cc -O2 -o "$work/peakrss" bench/peakrss.c

# The Windows launcher under Wine first, so that its section joins the
# report.
windows_report=
if [[ ${#windows[@]} -gt 0 ]] && command -v wine >/dev/null; then
  echo "== windows under wine" >&2
  windows_report=$root/build-bench/bench-windows/report.md
  bash bench/windows.sh $((rounds / 5)) >/dev/null
fi

mkdir -p "$(dirname "$report")"
# The commit measured; a tree with changes not yet committed says so.
commit=$(git rev-parse --short HEAD)
git diff --quiet HEAD -- . ':!bench/RESULTS.md' ':!bench/results.png' || commit="$commit with changes not committed"
python3 bench/bench.py "$work/run" --report "$report" --picture "$picture" \
  --rounds "$rounds" --big "${big[@]}" --big-rounds "$big_rounds" --tool-mib "$tool_mib" --tool-rounds "$tool_rounds" \
  --image "lean=build-bench/tolvreen:$(base build-bench posix)" \
  --image "portable=build-bench-libc/tolvreen:$(base build-bench-libc posix)" \
  --dos "build-bench/dos/tolvreen.exe:$(base build-bench dos)" --dos-map build-bench/dos/elf/dos_tolvreen.elf.map "${windows[@]}" "${sized[@]}" \
  ${windows_report:+--windows-report "$windows_report"} --commit "$commit" \
  --ferrolith build-bench/ferrolith --show-members build-bench/show_members --driver "$work/driver" --floor "$work/floor" --peakrss "$work/peakrss" --exit0 "$work/exit0"
echo "== written to $report and $picture" >&2
