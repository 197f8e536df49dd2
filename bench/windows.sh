#!/usr/bin/env bash
# Measures the Windows launcher under Wine, in one run of interleaved rounds:
#
#  - the full show: the Windows launcher with the members of the Windows
#    show, whose started programs are replaced by the show's helper
#    AMB2.COM, which ends at once; it extracts them, starts them and
#    removes the files it removes;
#  - one program alone: AMB2.COM started under Wine by itself, the floor of
#    one Windows process start under Wine, of which the show makes four.
#
# Debian ships no Windows self-extractor to run beside it (7zip and
# p7zip-full carry only the ELF 7zCon.sfx, unzip only the ELF unzipsfx);
# bench/run.sh compares the POSIX launcher with those natively.
#
# Usage: bash bench/windows.sh [ROUNDS]   (default 40)
# Builds into build-bench/ (as bench/run.sh does) and works in
# build-bench/bench-windows/, with a Wine prefix of its own made there first;
# writes its section of bench/RESULTS.md to build-bench/bench-windows/report.md
# (bench/run.sh includes it) and prints it.
# Needs cmake, g++-mingw-w64-x86-64, wine, wine64 and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-bench
work=$build/bench-windows
rounds=${1:-40}

for tool in cmake x86_64-w64-mingw32-g++ wine python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done

echo "== building" >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFERROLITH_TESTS=OFF -DFERROLITH_WINDOWS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target windows_show ferrolith show_members >/dev/null

rm -rf "$work"
mkdir -p "$work"/members "$work"/show "$work"/alone
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
echo "== making the Wine prefix" >&2
wine wineboot --init </dev/null >/dev/null 2>&1
wineserver -w

# The members in the order of the Windows show's directory, and the
# programs the show starts.
order_text=$("$build/show_members") started_text=$("$build/show_members" started)
mapfile -t order <<<"$order_text"
helper=$build/windows/show-members/AMB2.COM
for member in "${order[@]}"; do
  if grep -qxF "$member" <<<"$started_text"; then
    cp "$helper" "$work/members/$member"
  elif [[ $member == *.COM ]]; then
    cp "$build/windows/show-members/$member" "$work/members/$member"
  else
    cp "$build/show-members/$member" "$work/members/$member"
  fi
done
(cd "$work/members" && "$build/ferrolith" pack -o "$work/show/tolvreen.exe" --target windows "${order[@]}" >/dev/null)
cp "$helper" "$work/alone/AMB2.COM"

# A wineserver kept running across the rounds, as a user's session has one.
wineserver -p
# The Windows image's data file base, as ferrolith lists it.
base=$("$build/ferrolith" --version | sed -n "s/^  windows  (.*data file at \([0-9]*\))\$/\1/p")
python3 - "$work" "$rounds" "$build/windows/tolvreen.exe" "$base" <<'EOF' >"$work/report.md"
import os, random, statistics, subprocess, sys, time
work, rounds, image, base = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
contenders = [("full show (tolvreen.exe)", os.path.join(work, "show"), ["wine", "tolvreen.exe"]),
              ("one program alone (AMB2.COM)", os.path.join(work, "alone"), ["wine", "AMB2.COM"])]
times = {name: [] for name, _, _ in contenders}
# A start that Wine itself fails on a loaded machine (status 1, nothing
# run) is counted and run again, at most three times in all.
failed = 0
for round in range(rounds + 3):
    for name, folder, argv in random.sample(contenders, len(contenders)):
        while True:
            start = time.perf_counter()
            code = subprocess.run(argv, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL).returncode
            took = time.perf_counter() - start
            if code == 0:
                break
            failed += 1
            if failed > 3:
                sys.exit(f"bench: {name} under Wine: exit status {code}")
        if round >= 3:  # three warm-up rounds
            times[name].append(took * 1000)
        for left in ("CHICK.LBM", "L3.LBM"):
            if os.path.exists(os.path.join(folder, left)):
                os.remove(os.path.join(folder, left))
show, alone = (times[name] for name, _, _ in contenders)
per_round = statistics.median(s / a for s, a in zip(show, alone))
size = os.path.getsize(image)
print("## Windows under Wine\n")
print(f"From `bash bench/windows.sh {rounds}`, run by `bench/run.sh` on the machine above: {rounds} interleaved "
      "rounds in a fresh random order after 3 warm-up rounds, one wineserver kept running, Debian's wine. "
      "Debian ships no Windows self-extractor to set beside it (the 7zip and p7zip-full packages carry only "
      "the ELF `7zCon.sfx` and unzip only the ELF `unzipsfx`, which the figures above compare natively), so "
      "the show is measured against the floor Wine sets: one Windows program that ends at once (the show's "
      "AMB2.COM) started alone. The show starts four Windows processes, the launcher and three programs.\n")
print("| Contender | median ms | min–max ms | × one program alone (median of the per-round ratios) |")
print("|---|---:|---:|---:|")
for name, values in times.items():
    r = per_round if values is show else 1.0
    print(f"| {name} | {statistics.median(values):.1f} | {min(values):.1f}–{max(values):.1f} | {r:.2f} |")
print(f"\nThe Windows launcher image is {size} bytes ({base - size} below the data file base of {base}); the "
      f"launcher file of the show is {os.path.getsize(os.path.join(work, 'show', 'tolvreen.exe'))} bytes."
      + (f" {failed} {'run' if failed == 1 else 'runs'} failed under Wine (exit status not 0) and "
         f"{'was' if failed == 1 else 'were'} run again." if failed else ""))
EOF
wineserver -k
cat "$work/report.md"
