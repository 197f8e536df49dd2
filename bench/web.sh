#!/usr/bin/env bash
# Measures the pages of `ferrolith web` for the DOS sample issue in headless
# Chromium (bench/web.mjs): page load to the opening picture for the folder
# from a local server (python3's http.server on 127.0.0.1) and for the single
# file from disk, against the emulator's own start to its first frame, in
# interleaved rounds; and the sizes of both pages.
#
# Usage: bash bench/web.sh [ROUNDS]  (default 30)
# Uses the build in build/ with the tests (the web tests' npm packages in
# build/tests/web/node: cmake --build build --target web_tests) and works
# in build/bench-web/; prints its report and writes it to
# build/bench-web/report.md.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=${1:-30}
build=$root/build
node_dir=$build/tests/web/node
work=$build/bench-web
[ -x "$build/ferrolith" ] && [ -d "$node_dir/node_modules/playwright-core" ] || {
  echo "bench/web.sh: build the web tests first: cmake --build build --target web_tests" >&2
  exit 1
}
emulator=$node_dir/node_modules/emulators
show=$build/dos/show/TOLVREEN.EXE
rm -rf "$work"
mkdir -p "$work"
"$build/ferrolith" web -q --emulator "$emulator" "$show" "$work/folder"
"$build/ferrolith" web -q --single --emulator "$emulator" "$show" "$work/single.html"
# The floor: the same folder, its configuration starting nothing.
cp -r "$work/folder" "$work/floor"
sed -i 's/^TOLVREEN.EXE$/rem nothing/' "$work/floor/dosbox.conf"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work" >/dev/null 2>&1 &
server=$!
trap 'kill $server' EXIT
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null && break
  sleep 0.1
done

node bench/web.mjs "$node_dir/node_modules" "$rounds" \
  "folder=http://127.0.0.1:$port/folder/index.html" \
  "single=file://$work/single.html" \
  "floor=http://127.0.0.1:$port/floor/index.html" >"$work/times.json"

folder_bytes=$(du -sb "$work/folder" | cut -f1)
single_bytes=$(stat -c %s "$work/single.html")
load=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$work/times.json" "$folder_bytes" "$single_bytes" "$rounds" "$load" "$(nproc)" <<'PYTHON' | tee "$work/report.md"
import json, statistics, sys
times = json.load(open(sys.argv[1]))
folder_bytes, single_bytes, rounds = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
median = {name: statistics.median(values) for name, values in times.items()}
def ratio(a, b):
    return statistics.median(x / y for x, y in zip(times[a], times[b]))
print(f"# ferrolith web, the DOS sample issue ({rounds} interleaved rounds)\n")
print(f"Load average at the end: {sys.argv[5]} on {sys.argv[6]} processors.\n")
print("| what | median | target |")
print("|---|---|---|")
print(f"| folder from a local server: load to the opening picture | {median['folder']:.3f} s | <= 0.3 s |")
print(f"| single file from disk: load to the opening picture | {median['single']:.3f} s | <= 0.3 s |")
print(f"| floor: the emulator alone, load to its first frame | {median['floor']:.3f} s | |")
print(f"| folder / floor (median of per-round ratios) | {ratio('folder', 'floor'):.2f} | |")
print(f"| single / folder (median of per-round ratios) | {ratio('single', 'folder'):.2f} | |")
print(f"| folder size | {folder_bytes} bytes ({folder_bytes / 1e6:.2f} MB) | <= 2 MB |")
print(f"| single file size | {single_bytes} bytes ({single_bytes / 1e6:.2f} MB) | <= 2.5 MB |")
PYTHON
