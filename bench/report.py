#!/usr/bin/env python3
"""Turns the measurements bench/run.sh left in its work folder into the
Markdown report: python3 report.py WORK BASE SHOW_RUNS RSS_RUNS BIG_RUNS"""
import json
import os
import platform
import re
import statistics
import subprocess
import sys

work, base, show_runs, rss_runs, big_runs = sys.argv[1], int(sys.argv[2]), *map(int, sys.argv[3:6])
FORMAT_LIMIT = 9008
NAMES = {
    "ours": "tolvreen.exe",
    "makeself": "makeself (stored tar)",
    "unzipsfx": "unzipsfx (stored zip)",
    "7zsfx": "7zCon.sfx (stored 7z)",
    "cat": "cat FILE > OUT",
    "dd1k": "dd bs=1024",
}


def load(name):
    with open(os.path.join(work, name)) as f:
        return json.load(f)["results"]


def quartiles(times):
    q = statistics.quantiles(times, n=4)
    return q[0], q[2]


def ms(seconds):
    return f"{seconds * 1000:.2f}"


def first_line(command):
    try:
        out = subprocess.run(command, capture_output=True, text=True, shell=True).stdout
        return out.strip().splitlines()[0] if out.strip() else "?"
    except OSError:
        return "?"


def machine():
    model = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        total = int(f.readline().split()[1]) // 1024
    fs = first_line(f"findmnt -no FSTYPE -T {work}")
    lines = [
        f"- CPU: {model}, {os.cpu_count()} logical CPUs",
        f"- Memory: {total} MiB",
        f"- Kernel: {platform.system()} {platform.release()} ({platform.machine()})",
        f"- File system of the work folder: {fs}",
        f"- glibc: {platform.libc_ver()[1]}; {first_line('cc --version')}",
        f"- {first_line('hyperfine --version')}; {first_line('makeself --version')}; "
        f"{first_line('unzipsfx 2>&1 | head -1')}; {first_line('7z | sed -n 2p')}; "
        f"{first_line('cat --version')}",
    ]
    return "\n".join(lines)


def show_section():
    results = {r["command"]: r for r in load("show.json")}
    ours = results["ours"]["median"]
    rss = {}
    with open(os.path.join(work, "rss.txt")) as f:
        for line in f:
            name, whole, alone = line.split()
            rss.setdefault(name, ([], []))
            rss[name][0].append(int(whole))
            rss[name][1].append(int(alone))
    ours_rss = statistics.median(rss["ours"][0])
    print(f"Wall time over {show_runs} runs each (after 20 warm-up runs), each run one `sh -c` that "
          "extracts, starts the three programs and removes the nine files; peak resident set size is "
          f"the median of {rss_runs} runs of GNU `time -v` (its maximum is that of the largest process "
          "of the run). \"Extractor alone\" is the self-extractor by itself, without a shell, the "
          "programs or the removals; ours has no such mode, so its figure there is the whole show "
          "without the shell.\n")
    print("| Contender | median ms | IQR ms | min–max ms | σ ms | × ours | peak RSS KiB | × ours "
          "| extractor alone: median ms | peak RSS KiB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, r in results.items():
        q1, q3 = quartiles(r["times"])
        whole = statistics.median(rss[name][0])
        alone = statistics.median(rss[name][1])
        alone_time = load(f"alone-{name}.json")[0]["median"]
        alone_text = ("(whole show) " if name == "ours" else "") + ms(alone_time)
        print(f"| {NAMES[name]} | {ms(r['median'])} | {ms(q1)}–{ms(q3)} | {ms(r['min'])}–{ms(r['max'])} "
              f"| {ms(r['stddev'])} | {r['median'] / ours:.2f} | {whole:.0f} | {whole / ours_rss:.2f} "
              f"| {alone_text} | {alone:.0f} |")
    print()
    sizes = {name: os.path.getsize(os.path.join(work, name, file)) for name, file in
             [("ours", "tolvreen.exe"), ("makeself", "show.run"), ("unzipsfx", "show.sfx"), ("7zsfx", "show.sfx")]}
    print("Size of the single file carrying the show: " +
          ", ".join(f"{NAMES[n]} {s} bytes" for n, s in sizes.items()) + ".\n")


def big_section():
    print(f"Warm page cache, output written to the same file system; {big_runs} runs each after one "
          "warm-up, the previous output deleted before each run (not timed).\n")
    print("| Member | Contender | median s | min–max s | throughput MiB/s (median) | × cat time |")
    print("|---|---|---:|---:|---:|---:|")
    with open(os.path.join(work, "big.txt")) as f:
        for line in f:
            mb, name = line.split()
            results = {r["command"]: r for r in load(name)}
            cat = results["cat"]["median"]
            for who in ("ours", "cat", "dd1k"):
                r = results[who]
                print(f"| {mb} MiB | {NAMES[who]} | {r['median']:.3f} | {r['min']:.3f}–{r['max']:.3f} "
                      f"| {int(mb) / r['median']:.0f} | {r['median'] / cat:.2f} |")
    print()


def size_section():
    print(f"| Target | image bytes | room the format leaves | fits | data file base of the build |")
    print("|---|---:|---:|---|---:|")
    with open(os.path.join(work, "sizes.txt")) as f:
        targets = dict(line.split() for line in f)
    for target in ("posix", "dos", "windows"):
        if target not in targets:
            print(f"| {target} | (not built) | {FORMAT_LIMIT} | | |")
            continue
        size = int(targets[target])
        where = base if target == "posix" else FORMAT_LIMIT
        print(f"| {target} | {size} | {FORMAT_LIMIT} | {'yes' if size <= FORMAT_LIMIT else 'no, ' + str(size - FORMAT_LIMIT) + ' over'} "
              f"| {where} |")
    print()


def heap_section():
    with open(os.path.join(work, "valgrind.txt")) as f:
        text = f.read()
    usage = re.search(r"total heap usage: ([\d,]+) allocs, ([\d,]+) frees, ([\d,]+) bytes allocated", text)
    errors = re.search(r"ERROR SUMMARY: (\d+) errors", text)
    print("valgrind (memcheck) over one full show, the launcher process only "
          "(`--trace-children=no`):\n")
    print(f"- heap: {usage.group(1)} allocations, {usage.group(2)} frees, {usage.group(3)} bytes" if usage
          else "- heap: (no summary found)")
    print(f"- memcheck errors: {errors.group(1)}" if errors else "- memcheck errors: (no summary found)")
    print()


print("## Machine\n")
print(machine())
print()
print("## Full show\n")
show_section()
print("## Extraction of one large member\n")
big_section()
print("## Launcher image size\n")
size_section()
print("## Heap allocations in a full run\n")
heap_section()
