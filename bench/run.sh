#!/usr/bin/env bash
# Measures the launcher against the self-extracting archives people use
# instead, on one machine, in one run:
#
#  1. the full show (eleven members at the sizes of the issue's data file,
#     three trivial programs started, nine files removed) as our
#     tolvreen.exe, a makeself archive, an unzipsfx file and 7-Zip's console
#     self-extractor: wall time (hyperfine) and peak resident memory
#     (GNU time -v);
#  2. extraction alone of one member of 100 MB and of 1 GB of random bytes,
#     against cat of the same bytes (and dd in 1 KiB blocks, the launcher's
#     transfer unit);
#  3. the launcher image size against the 9008 bytes the format leaves it;
#  4. heap allocations in a full run (valgrind).
#
# Usage: bash bench/run.sh [--quick]
#   --quick  fewer runs and no 1 GB member, to try the script out.
# Builds into build-bench/, works in build-bench/bench/ and writes the
# figures to build-bench/bench/report.md (bench/RESULTS.md quotes them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-bench
work=$build/bench

quick=0
[[ ${1:-} == --quick ]] && quick=1
if ((quick)); then
  show_runs=30 big_sizes=(100) big_runs=3 rss_runs=5
else
  show_runs=300 big_sizes=(100 1024) big_runs=10 rss_runs=21
fi

for tool in cmake hyperfine nasm makeself zip unzipsfx 7z valgrind python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
sfx7=/usr/lib/p7zip/7zCon.sfx
[[ -f $sfx7 ]] || { echo "bench: $sfx7 is missing (Debian p7zip-full)" >&2; exit 1; }

echo "== building" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFERROLITH_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tolvreen ferrolith >/dev/null
# The DOS and Windows images, when this tree builds them.
targets=$(cmake --build "$build" --target help)
for image in dos_tolvreen windows_tolvreen; do
  if grep -qx "\.\.\. $image" <<<"$targets"; then
    cmake --build "$build" -j"$(nproc)" --target $image >/dev/null
  fi
done
base=$(sed -n 's/^DATA_FILE_BASE:STRING=//p' "$build/CMakeCache.txt")
launcher=$build/tolvreen
ferrolith=$build/ferrolith

rm -rf "$work"
mkdir -p "$work"/members "$work"/staging
cd "$work"

# --- The member set --------------------------------------------------------
# The eleven members at the sizes of the issue's data file. The programs are
# one 129-byte program that ends at once, padded with zero bytes to the
# member's size; the others are random bytes (stored, never compressed, by
# every contender).
nasm -f bin -o exit0 "$root/bench/exit0.asm"
members=(READER.EXE:12195 EIGHT.EXE:13505 82.EXE:13425 R7.BIN:59280 CHICK.LBM:61902 L3.LBM:8128
         CLEAR.COM:2240 THICK.COM:2756 AMB2.COM:5539 NORMAL.COM:3096 TEXT.PAS:1430)
names=()
for m in "${members[@]}"; do
  name=${m%%:*} size=${m##*:}
  names+=("$name")
  case $name in
    *.EXE | *.COM) cp exit0 "members/$name" && truncate -s "$size" "members/$name" && chmod 755 "members/$name" ;;
    *) python3 "$root/bench/randombytes.py" "$size" "$name" >"members/$name" ;;
  esac
done
programs=(EIGHT.EXE READER.EXE 82.EXE)
removed=(EIGHT.EXE 82.EXE READER.EXE TEXT.PAS CLEAR.COM THICK.COM NORMAL.COM AMB2.COM R7.BIN)
runs="./EIGHT.EXE; ./READER.EXE; ./82.EXE"
removes="rm -f ${removed[*]}"

# --- The contenders --------------------------------------------------------
mkdir -p ours makeself unzipsfx 7zsfx
(cd members && "$ferrolith" pack -o "$work/ours/tolvreen.exe" --launcher "$launcher" --base "$base" "${names[@]}")

# makeself: stored tar, no checksums, extracted into the working directory;
# its start-up script runs the programs and removes the files, itself too.
cp members/* staging/
printf '#!/bin/sh\n%s\n%s show.sh\n' "$runs" "$removes" >staging/show.sh
chmod 755 staging/show.sh
makeself --quiet --nocomp --nomd5 --nocrc --current --nox11 --noprogress --tar-quietly \
  staging makeself/show.run show ./show.sh >/dev/null

# unzipsfx: the zip extractor stub with a stored zip behind it, offsets
# adjusted by zip -A. It only extracts; a shell runs and removes.
(cd members && zip -q -0 -X "$work/members.zip" "${names[@]}")
cat "$(command -v unzipsfx)" members.zip >unzipsfx/show.sfx
zip -q -A unzipsfx/show.sfx
chmod 755 unzipsfx/show.sfx

# 7-Zip's console self-extractor with a stored 7z archive behind it.
(cd members && 7z a -mx=0 -bso0 -bsp0 "$work/members.7z" "${names[@]}")
cat "$sfx7" members.7z >7zsfx/show.sfx
chmod 755 7zsfx/show.sfx

declare -A command=(
  [ours]="cd $work/ours && ./tolvreen.exe >/dev/null"
  [makeself]="cd $work/makeself && ./show.run --quiet >/dev/null"
  [unzipsfx]="cd $work/unzipsfx && ./show.sfx -qo >/dev/null && $runs && $removes"
  [7zsfx]="cd $work/7zsfx && ./show.sfx -y >/dev/null && $runs && $removes"
)
# The extractor on its own, for its peak memory.
declare -A extractor=(
  [ours]="./tolvreen.exe"
  [makeself]="./show.run --quiet --noexec"
  [unzipsfx]="./show.sfx -qo"
  [7zsfx]="./show.sfx -y"
)
contenders=(ours makeself unzipsfx 7zsfx)

# Every contender must leave the same files: the two pictures, byte for byte.
echo "== checking that each contender runs the show" >&2
for c in "${contenders[@]}"; do
  sh -c "${command[$c]}"
  for p in CHICK.LBM L3.LBM; do cmp -s "members/$p" "$c/$p" || { echo "bench: $c: $p differs" >&2; exit 1; }; done
  left=$(cd "$c" && ls | sort | tr '\n' ' ')
  [[ $left == "CHICK.LBM L3.LBM show.run " || $left == "CHICK.LBM L3.LBM show.sfx " ||
     $left == "CHICK.LBM L3.LBM tolvreen.exe " ]] || { echo "bench: $c left $left" >&2; exit 1; }
done

# --- 1. The full show ------------------------------------------------------
# Every contender runs under one sh -c, which the peers need to chain the
# programs and the removals; ours pays for the same shell.
echo "== full show: hyperfine" >&2
hyperfine_args=(-N --warmup 20 --runs "$show_runs" --style none --export-json show.json)
for c in "${contenders[@]}"; do hyperfine_args+=(-n "$c" "sh -c '${command[$c]}'"); done
hyperfine "${hyperfine_args[@]}" >/dev/null

# The extractors on their own, in their folders and without a shell. Ours
# has no such mode: its figure is the whole show.
echo "== extractors alone: hyperfine" >&2
for c in "${contenders[@]}"; do
  (cd "$c" && hyperfine -N --warmup 20 --runs "$show_runs" --style none --export-json "$work/alone-$c.json" \
    -n "$c" "${extractor[$c]}" >/dev/null && rm -f "${removed[@]}")
done

echo "== full show: peak memory" >&2
: >rss.txt
for c in "${contenders[@]}"; do
  for ((i = 0; i < rss_runs; i++)); do
    whole=$( (cd "$c" && /usr/bin/time -v sh -c "${command[$c]#*&& }" 2>&1 >/dev/null) |
      sed -n 's/^\tMaximum resident set size (kbytes): //p')
    alone=$( (cd "$c" && /usr/bin/time -v ${extractor[$c]} 2>&1 >/dev/null) |
      sed -n 's/^\tMaximum resident set size (kbytes): //p')
    (cd "$c" && rm -f "${removed[@]}" show.sh)
    echo "$c $whole $alone" >>rss.txt
  done
done

# --- 2. One large member ---------------------------------------------------
: >big.txt
for mb in "${big_sizes[@]}"; do
  echo "== extraction of one $mb MB member" >&2
  dir=big$mb
  mkdir -p "$dir/member" "$dir/run" "$dir/cat"
  python3 "$root/bench/randombytes.py" $((mb * 1048576)) big >"$dir/member/R7.BIN"
  # The launcher file carries R7.BIN alone. Given an argument, the launcher
  # asks for the seven members of the reader-only mode and finds only this
  # one; it then stops with error 2 when it comes to remove the reader it
  # never wrote, so the run is the extraction and nothing else.
  (cd "$dir/member" && "$ferrolith" pack --partial -o "$work/$dir/run/tolvreen.exe" --launcher "$launcher" --base "$base" R7.BIN)
  (cd "$dir/run" && ./tolvreen.exe x >/dev/null || true)
  cmp "$dir/member/R7.BIN" "$dir/run/R7.BIN"
  hyperfine --shell=sh --warmup 1 --runs "$big_runs" --style none --ignore-failure --export-json "$dir.json" \
    --prepare "rm -f $work/$dir/run/R7.BIN $work/$dir/cat/OUT" \
    -n ours "cd $work/$dir/run && ./tolvreen.exe x >/dev/null" \
    -n cat "cat $work/$dir/member/R7.BIN > $work/$dir/cat/OUT" \
    -n dd1k "dd if=$work/$dir/member/R7.BIN of=$work/$dir/cat/OUT bs=1024 status=none" >/dev/null
  echo "$mb $dir.json" >>big.txt
  rm -rf "$dir"
done

# --- 3. and 4. Image sizes and heap allocations ------------------------------
: >sizes.txt
echo "posix $(stat -c %s "$launcher")" >>sizes.txt
if [[ -f $build/dos/tolvreen.exe ]]; then echo "dos $(stat -c %s "$build/dos/tolvreen.exe")" >>sizes.txt; fi
if [[ -f $build/windows/tolvreen.exe ]]; then
  echo "windows $(stat -c %s "$build/windows/tolvreen.exe")" >>sizes.txt
fi

echo "== heap allocations" >&2
(cd ours && valgrind --trace-children=no --error-exitcode=99 ./tolvreen.exe >/dev/null 2>"$work/valgrind.txt")

# --- The report --------------------------------------------------------------
python3 "$root/bench/report.py" "$work" "$base" "$show_runs" "$rss_runs" "$big_runs" >report.md
cat report.md
echo "== written to $work/report.md" >&2
