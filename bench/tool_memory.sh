#!/usr/bin/env bash
# Peak memory of ferrolith's pack and extract with one large member: the
# tool copies members in pieces, so its peak resident set must not grow with
# the member. One run packs a member of each size behind the carried POSIX
# launcher, extracts it again, compares the bytes and records the peak
# resident set of each command (GNU time -v), interleaved over the sizes
# and repeated ROUNDS times.
#
# Usage: bash bench/tool_memory.sh [--quick]
#   --quick  the sizes 1 MiB and 64 MiB only, one round.
# Builds ferrolith into build-bench/, works in build-bench/tool-memory/
# (on the same file system as the tree) and prints a Markdown table, also
# left as build-bench/tool-memory/report.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-bench
work=$build/tool-memory

if [[ ${1:-} == --quick ]]; then
  sizes=(1 64) rounds=1
else
  sizes=(1 64 1024) rounds=3
fi
command -v /usr/bin/time >/dev/null || { echo "bench: GNU time (/usr/bin/time) is missing" >&2; exit 1; }

echo "== building" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFERROLITH_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target ferrolith >/dev/null
ferrolith=$build/ferrolith

rm -rf "$work"
mkdir -p "$work"
cd "$work"

# Peak resident set of a command in KiB; the command must succeed.
peak() {
  local out
  out=$(/usr/bin/time -v "$@" 2>&1 >/dev/null) || { echo "bench: $* failed: $out" >&2; exit 1; }
  sed -n 's/^\tMaximum resident set size (kbytes): //p' <<<"$out"
}

: >rss.txt
for ((round = 0; round < rounds; round++)); do
  for mb in "${sizes[@]}"; do
    echo "== round $((round + 1)): one member of $mb MiB" >&2
    rm -rf m out && mkdir m out
    # Random bytes, so no file system shortcut for zero pages plays a part.
    head -c $((mb * 1048576)) /dev/urandom >m/R7.BIN
    pack=$(cd m && peak "$ferrolith" pack --partial -o "$work/big.exe" R7.BIN)
    extract=$(peak "$ferrolith" extract -C out big.exe)
    cmp m/R7.BIN out/R7.BIN
    echo "$mb $pack $extract" >>rss.txt
    rm -rf m out big.exe
  done
done

{
  echo "| Member MiB | pack peak RSS KiB (median) | extract peak RSS KiB (median) | rounds |"
  echo "|---:|---:|---:|---:|"
  for mb in "${sizes[@]}"; do
    # n starts at 0 in BEGIN: an unset n would index the first row as "".
    awk -v mb="$mb" 'BEGIN { n = 0 } $1 == mb { p[n] = $2; e[n] = $3; n++ }
      function median(a, n,   i, j, t) {
        for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return a[int(n / 2)]
      }
      END { printf "| %d | %d | %d | %d |\n", mb, median(p, n), median(e, n), n }' rss.txt
  done
} >report.md
cat report.md
echo "== written to $work/report.md" >&2
