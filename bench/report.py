"""Writes bench/RESULTS.md and its picture from one run of bench/bench.py:
every figure in the report is computed here from the times and memory that
run measured; the text around them says how they were measured."""
import os
import platform
import statistics
import subprocess

from figures import (COLD_ROUNDS, CROWDS, TARGET_BARE, TARGET_BIG, TARGET_CROWD, TARGET_EXTRACT, TARGET_FLOOR,
                     TARGET_IMAGE_BYTES, TARGET_PACK, TARGET_PEER, TARGET_RSS_KIB, TARGET_SHA, per_round, ratio, ms,
                     quartiles)


def words(n, capital=False):
    """`n` in words, as the report's text counts the show's files."""
    names = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
             "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"]
    word = names[n] if n < len(names) else str(n)
    return word[0].upper() + word[1:] if capital else word


def cpu_model():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return platform.processor() or platform.machine()


def memory_gib():
    for line in open("/proc/meminfo"):
        if line.startswith("MemTotal:"):
            return int(line.split()[1]) / (1 << 20)
    return 0


def file_system(path):
    try:
        return subprocess.run(["findmnt", "-no", "FSTYPE", "-T", path], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


class Figure:
    """One ratio of times, round by round: `values` (ours over the other),
    drawn in the picture with its spread; `target` the most it may be, as a
    time ratio, or None; `floor` marks a floor, not a contender of ours."""

    def __init__(self, label, values, target=None, floor=False):
        self.label, self.values, self.target, self.floor = label, values, target, floor
        self.median = statistics.median(values)


def picture(figures, path, work):
    data = os.path.join(work, "ratios.dat")
    with open(data, "w") as f:
        for i, fig in enumerate(reversed(figures)):
            dec = statistics.quantiles(fig.values, n=10)
            q1, q3 = quartiles(fig.values)
            label = fig.label.replace('"', "'")
            f.write(f'{i} "{label}" {dec[0]:.4f} {q1:.4f} {fig.median:.4f} {q3:.4f} {dec[8]:.4f} '
                    f'{fig.target if fig.target else "NaN"} {1 if fig.floor else 0}\n')
    low = min(min(statistics.quantiles(f.values, n=10)[0] for f in figures), 0.9)
    high = max(max(statistics.quantiles(f.values, n=10)[8] for f in figures), 1.5)
    script = f"""
set terminal pngcairo size 1200,{110 + 26 * len(figures)} font "DejaVu Sans,10"
set output "{path}"
set logscale x
set xrange [{low * 0.8:.4f}:{high * 1.6:.4f}]
set yrange [-0.7:{len(figures) - 0.3}]
set xtics (0.05, 0.1, 0.2, 0.45, 0.8, 1, 1.25, 2, 3, 5)
set grid xtics lc rgb "#dddddd"
set xlabel "time of ours / time of the other, per round (log scale; left of 1 is faster)"
set title "bench/run.sh, one run: median (dot), quartiles (box), 10th-90th percentile (bar), target (red), floors grey"
set key off
set border 3
set ytics nomirror
set xtics nomirror
set arrow from 1, graph 0 to 1, graph 1 nohead lc rgb "#888888" dt 2
set style fill solid 0.35 border
plot "{data}" using 5:1:3:7:ytic(2) with xerrorbars pt 7 ps 0.6 lc rgb "#555555", \\
     "" using (($4+$6)/2):1:4:6:($1-0.3):($1+0.3):($9 > 0 ? 0x999999 : 0x2a6fdb) with boxxyerror lc rgb variable, \\
     "" using 5:1 with points pt 7 ps 0.8 lc rgb "black", \\
     "" using 8:($1-0.42):(0):(0.84) with vectors nohead lw 2.5 lc rgb "#d62728", \\
     "" using ($7*1.06):1:(sprintf("%.2f", $5)) with labels left font ",9"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def write(w, report_path, picture_path):
    members, started, removed = dict(w.show_members), w.show_started, w.show_removed
    programs = [name for name in members if name.endswith((".EXE", ".COM"))]
    a = w.args
    show = {c.name: c for c in w.show}
    lean, portable = w.images[0][0], (w.images[1][0] if len(w.images) > 1 else None)
    ours = show[f"ours-{lean}"]
    bare = show["bare"]
    peers = [show[n] for n in ("unzipsfx", "7zCon.sfx", "makeself")]
    fastest = max(peers, key=lambda p: ratio(ours, p))
    floor = {c.name: c for c in w.floors}
    none = floor["none"]

    def crowd_floor(n):
        """The bare start in a folder of n other files and the show's file
        operations there, against both in an empty folder, round by round."""
        return [(bc + fc) / (b + f0) for bc, fc, b, f0 in
                zip(show[f"bare-crowded{n}"].times, floor[f"files{n}"].times, bare.times, floor["files0"].times)]

    tool = {c.name: c for c in w.tool}

    out = []
    put = out.append
    put("# Benchmark results\n")
    put(f"Written by `bash bench/run.sh` on {w.finished:%b %d %Y}, {w.started:%H:%M}–{w.finished:%H:%M} UTC"
        + (f", at commit {a.commit}" if a.commit else "") +
        "; every figure below, and the picture, comes from that one run: nothing in this file is typed "
        "in by hand. The script builds the lean POSIX image into `build-bench/` and the portable one into "
        "`build-bench-libc/`, works in `build-bench/bench/` and writes this file and `bench/results.png`. "
        "It needs cmake, g++, a C compiler, python3, nasm, makeself, zip, unzip (for `unzipsfx`), "
        "p7zip-full (for `7zCon.sfx`), valgrind and gnuplot; with the Windows cross compiler and Wine "
        "it also runs `bench/windows.sh`. CI does not run it; the tests never time anything.\n")

    put("## Machine\n")
    put(f"- {cpu_model()}, {os.cpu_count()} logical CPUs, {memory_gib():.0f} GiB; Linux {platform.release()}; "
        f"the work folder on {file_system(w.work)}")
    put(f"- load average (1, 5, 15 min) {' '.join(f'{x:.2f}' for x in w.load_before)} at the start, "
        f"{' '.join(f'{x:.2f}' for x in w.load_after)} at the end")
    put("- The machine is shared: other engineers' builds and tests ran on it during the run. The defence "
        "is in the method: each round runs every contender of a group once, in a fresh random order, so a "
        "busy minute slows all of them alike, and every ratio is the median of the per-round ratios, "
        "which a few disturbed rounds do not move. Absolute times (ms, s, MiB/s) drift with the load; "
        "the ratios are the figures to read.")
    put(f"- {a.rounds} interleaved rounds of the full show (after 3 untimed), {a.big_rounds} of each large "
        f"member and {a.tool_rounds} of the tool (after 1 untimed)\n")

    # The figures and the targets.
    pinned = {cpus: {c.name: c for c in group} for cpus, group in w.pinned.items()}
    one, two = pinned[1], pinned[2]
    figures = [Figure(f"show / floor, 1 CPU ({lean})", per_round(one[f"ours-{lean}"], one["floor"]), TARGET_FLOOR),
               Figure(f"show / floor, 2 CPUs ({lean})", per_round(two[f"ours-{lean}"], two["floor"]), TARGET_FLOOR),
               Figure(f"show / bare start, 1 CPU ({lean})", per_round(one[f"ours-{lean}"], one["bare"]), TARGET_BARE),
               Figure(f"floor: floor / bare start, 1 CPU", per_round(one["floor"], one["bare"]), floor=True),
               Figure(f"show / floor ({lean})", per_round(ours, show["floor"])),
               Figure(f"show / bare start ({lean})", per_round(ours, bare))]
    if portable:
        figures.append(Figure(f"show / bare start ({portable})", per_round(show[f"ours-{portable}"], bare)))
    for p in peers:
        figures.append(Figure(f"show / {p.name}", per_round(ours, p), TARGET_PEER if p is fastest else None))
    figures.append(Figure(f"floor: bare start / {fastest.name}", per_round(bare, fastest), floor=True))
    for n in CROWDS:
        figures.append(Figure(f"show in {n} files / empty folder", per_round(show[f"crowded{n}-{lean}"], ours),
                              TARGET_CROWD[n]))
        figures.append(Figure(f"floor: bare start and file operations in {n} files / empty", crowd_floor(n),
                              floor=True))
    for mib, group in w.big:
        g = {c.name: c for c in group}
        figures.append(Figure(f"{mib} MiB member / cat", per_round(g[f"ours-{lean}"], g["cat"]), 1 / TARGET_BIG))
        figures.append(Figure(f"floor: {mib} MiB read/write copy / cat", per_round(g["read/write"], g["cat"]),
                              floor=True))
    for mib, group in w.cold:
        g = {c.name: c for c in group}
        figures.append(Figure(f"{mib} MiB member / cat, cold", per_round(g[f"ours-{lean}"], g["cat"]), 1 / TARGET_BIG))
    figures.append(Figure(f"ferrolith pack / dd conv=fsync", per_round(tool["pack"], tool["dd"]), TARGET_PACK))
    figures.append(Figure(f"ferrolith extract / cat", per_round(tool["extract"], tool["cat"]), TARGET_EXTRACT))
    figures.append(Figure(f"ferrolith list --sha256 / sha256sum", per_round(tool["list --sha256"], tool["sha256sum"]),
                          TARGET_SHA))
    picture(figures, picture_path, w.work)

    put("## Where the launcher and the tool stand\n")
    put(f"![ratios of one run](results.png)\n")
    put("Each row is one ratio of two times taken in the same rounds (ours over the other; left of 1 ours is "
        "faster), on a log scale: the dot is the median over the rounds, the box the middle half of the "
        "rounds, the bar the 10th to the 90th percentile; the red mark is the target, as a time ratio "
        f"(a throughput of at least {TARGET_BIG}x cat is a time of at most {1 / TARGET_BIG:.2f}x). Grey rows are "
        "floors: what the same work costs at the least, measured in the same rounds.\n")

    def verdict(ok):
        return "met" if ok else "**not met**"

    put("## Targets\n")
    put("| Target | asked | measured | | floor, measured in the same rounds |")
    put("|---|---:|---:|---|---|")
    r_bare = ratio(ours, bare)
    processes = (f"the launcher starts {w.processes} processes in a show (`strace -f`), the bare start "
                 f"{len(w.show_started)}" if w.processes is not None else "")
    for cpus, what in ((1, "pinned to one CPU"), (2, "on two CPUs")):
        g = pinned[cpus]
        r = ratio(g[f"ours-{lean}"], g["floor"])
        put(f"| full show against its physical floor (`bench/floor.c`: the show's work in raw system calls), "
            f"{what} | <= {TARGET_FLOOR}x | {r:.2f}x | {verdict(r <= TARGET_FLOOR)} | unpinned: "
            f"{ratio(ours, show['floor']):.2f}x |")
    r_one = ratio(one[f"ours-{lean}"], one["bare"])
    put(f"| full show against the bare start of its three programs, pinned to one CPU | <= {TARGET_BARE}x | "
        f"{r_one:.2f}x | {verdict(r_one <= TARGET_BARE)} | unpinned: {r_bare:.2f}x; the floor against the bare "
        f"start on one CPU {ratio(one['floor'], one['bare']):.2f}x; {processes} |")
    r_peer = ratio(ours, fastest)
    put(f"| full show against the fastest peer ({fastest.name}) | <= {TARGET_PEER}x | {r_peer:.2f}x | "
        f"{verdict(r_peer <= TARGET_PEER)} | {ratio(bare, fastest):.2f}x: the bare start against {fastest.name}, "
        f"a launcher whose own work cost nothing |")
    for n in CROWDS:
        r = ratio(show[f"crowded{n}-{lean}"], ours)
        f_crowd = statistics.median(crowd_floor(n))
        put(f"| show in a folder of {n} other files against an empty one | <= {TARGET_CROWD[n]}x | {r:.2f}x | "
            f"{verdict(r <= TARGET_CROWD[n])} | {f_crowd:.2f}x: the bare start of the programs and the show's "
            f"file operations (the {words(len(members))} names created, {words(len(removed))} removed, by `driver --files`) in that folder "
            f"against both in an empty one |")
    for mib, group in w.big:
        g = {c.name: c for c in group}
        t = 1 / ratio(g[f"ours-{lean}"], g["cat"])
        f_copy = 1 / ratio(g["read/write"], g["cat"])
        put(f"| one member of {mib} MiB against cat copying the same bytes out of the same launcher file, "
            f"warm cache (throughput) | >= {TARGET_BIG}x | {t:.2f}x | {verdict(t >= TARGET_BIG)} | {f_copy:.2f}x: a "
            f"plain read/write copy of those bytes in pieces of 128 KiB |")
    for mib, group in w.cold:
        g = {c.name: c for c in group}
        t = 1 / ratio(g[f"ours-{lean}"], g["cat"])
        put(f"| the same from a cold cache (dropped before each run, {COLD_ROUNDS} rounds) | >= {TARGET_BIG}x | "
            f"{t:.2f}x | {verdict(t >= TARGET_BIG)} | |")
    if not w.cold:
        put(f"| the same from a cold cache | >= {TARGET_BIG}x | not measured (needs root) | | |")
    for name, other, target, what in (("pack", "dd", TARGET_PACK, f"`ferrolith pack` of {a.tool_mib} MiB against "
                                        "`dd bs=64K conv=fsync` of the same member"),
                                       ("extract", "cat", TARGET_EXTRACT, "`ferrolith extract` against cat copying "
                                        "the member's bytes out of the same launcher file"),
                                       ("list --sha256", "sha256sum", TARGET_SHA, "`ferrolith list --sha256` "
                                        "against `sha256sum` of the same bytes")):
        r = ratio(tool[name], tool[other])
        put(f"| {what} | <= {target}x | {r:.2f}x | {verdict(r <= target)} | |")
    lean_runs = [c for c in w.show if c.name.endswith(f"-{lean}")]
    lean_runs += [c for _, group in w.big for c in group if c.name == f"ours-{lean}"]
    peak = max(statistics.median(c.rss) for c in lean_runs)
    put(f"| peak resident memory of the launcher ({lean}), of every run above | <= {TARGET_RSS_KIB} KiB | "
        f"{peak} KiB | {verdict(peak <= TARGET_RSS_KIB)} | |")
    heap_line = next((line for line in w.heap if line.startswith("total heap usage:")), "")
    allocs = heap_line.split(":", 1)[1].split()[0] if heap_line else "?"
    put(f"| heap allocations in a full show (valgrind) | 0 | {allocs} | {verdict(allocs == '0')} | |")
    for name, image, base in [w.images[0]] + list(getattr(a, "sized", [])):
        size = os.path.getsize(image)
        put(f"| the {name} image | <= {TARGET_IMAGE_BYTES} bytes | {size} | "
            f"{verdict(size <= TARGET_IMAGE_BYTES)} | {TARGET_IMAGE_BYTES - size} bytes left |")
    put("")

    put("## Full show\n")
    first, last = w.show_members[0], w.show_members[-1]
    put(f"{words(len(members), True)} members at the sizes of the issue's data file ({first[0]} "
        f"{first[1]} bytes ... {last[0]} {last[1]} bytes), {words(len(started))} programs started, "
        f"{words(len(removed))} files removed. "
        f"The {words(len(programs))} programs are one small x86-64 program that exits at once (`bench/exit0.asm`), padded to "
        "each member's size; the pictures and texts are random bytes. Contenders: `ours-*`, the launcher file "
        "from `ferrolith pack` behind each POSIX image; `crowdedN-*`, the same in a folder that also holds N "
        f"other (empty) files; `bare`, `bench/driver.c --bare`, which only starts the {words(len(started))} programs one after "
        "another with the members already in place, the start every show pays (`bare-crowdedN` the same in a "
        "folder of N other files); `unzipsfx` (a stored zip behind it) and `7zCon.sfx` (a stored 7z archive), "
        f"each run by `bench/driver.c`, which starts the extractor, then the {words(len(started))} programs, and deletes the "
        f"{words(len(removed))} files, all without a shell, the least a peer needs around it; `makeself` "
        "(`--nocomp --nomd5 --nocrc --current`), whose start-up script runs the programs and deletes the "
        "files. Each contender is first checked to leave exactly the two pictures, byte for byte. Every run "
        "is started by `posix_spawn` from the benchmark itself, standard input from /dev/null and standard "
        "output to /dev/null. Peak memory is the peak resident set (VmHWM) of the one process measured, read "
        "at its exit under ptrace by `bench/peakrss.c` (for the driven peers the extractor itself, for "
        "makeself its script's shell), median of 5 untimed runs.\n")
    put("`floor` is `bench/floor.c`, the physical floor: the show's work and nothing else in raw system calls, "
        "without a C library (open the launcher file; for each member an exclusive create, after the removal of "
        "the picture the show before left, and its bytes read from the launcher file in one piece; three "
        "programs started with vfork and waited for; nine removals; one line written). The pinned rounds "
        f"({a.rounds} of each) run the lean show, the floor and (on one CPU) the bare start again with the "
        "benchmark and all it starts pinned to the last CPU, or the last two.\n")
    put("| Contender | median ms | IQR ms | × bare start | × ours (lean) | peak RSS KiB |")
    put("|---|---:|---:|---:|---:|---:|")
    for c in w.show:
        q1, q3 = quartiles(c.times)
        put(f"| {c.name} | {ms(c):.2f} | {q1 / 1e6:.2f}–{q3 / 1e6:.2f} | {ratio(c, bare):.2f} | {ratio(c, ours):.2f} | "
            f"{statistics.median(c.rss)} |")
    put("")
    own = statistics.median(o - b for o, b in zip(ours.times, bare.times)) / 1e6
    put(f"- The launcher's own work (its start, reading its file, writing {words(len(members))} members, "
        f"{words(len(removed))} removals) adds "
        f"{own:.2f} ms per show to the {ms(bare):.2f} ms of the bare start.")
    if w.processes is not None:
        put(f"- The lean launcher starts {w.processes} processes in a full show (fork, vfork and clone calls "
            f"counted by `strace -f`, untimed), where the bare start starts {len(started)}: "
            + (f"{w.processes - len(started)} besides the programs." if w.processes > len(started)
               else "the programs alone."))
    for p in peers:
        extra = statistics.median(x - b for x, b in zip(p.times, bare.times)) / 1e6
        put(f"- {p.name} adds {extra:.2f} ms to the bare start; ours is {ratio(ours, p):.2f}x its time.")
    for n in CROWDS:
        scan = floor[f"scan{n}"]
        cost = statistics.median(s - z for s, z in zip(scan.times, none.times)) / 1e6
        ops = statistics.median(c - e for c, e in zip(floor[f"files{n}"].times, floor["files0"].times)) / 1e6
        put(f"- In a folder of {n} other files the show takes {ratio(show[f'crowded{n}-{lean}'], ours):.2f}x its "
            f"time in an empty one; the programs' bare start there {ratio(show[f'bare-crowded{n}'], bare):.2f}x, "
            f"and the show's file operations alone cost {ops:.2f} ms more than in an empty folder. One read of "
            f"that folder in a process of its own (`driver --scan` against `driver --none`) would cost "
            f"{cost:.2f} ms, {cost / ms(ours):.2f} of the show's time.")
    put("")

    put("## One large member\n")
    put("A launcher file carrying only R7.BIN (packed with `--partial`), of random bytes, run with one "
        "argument: the launcher asks for the reader-only members, finds only R7.BIN, copies it, and stops with "
        "error 2 when it comes to delete the reader it never wrote, so the run is the extraction and nothing "
        "else. Like with like: `cat` (standard input the lean launcher file, positioned at the member; "
        "coreutils copies it with `copy_file_range`) and the plain copy (`driver --copy`, read and write in "
        "pieces of 128 KiB) copy the same bytes out of the same launcher file, and every launcher file of the "
        "group is written to disk, dropped from the page cache and read back whole, alike, before the rounds. "
        "Each output goes to the same file system, is compared with the member once and removed after every "
        "run, untimed.\n")
    put("| Member | Contender | median s | MiB/s | × cat throughput | peak RSS KiB |")
    put("|---|---|---:|---:|---:|---:|")
    for label, mib, group in [(f"{m} MiB", m, g) for m, g in w.big] + [(f"{m} MiB, cold", m, g) for m, g in w.cold]:
        cat = next(c for c in group if c.name == "cat")
        for c in group:
            seconds = statistics.median(c.times) / 1e9
            rss = statistics.median(c.rss) if c.rss else ""
            put(f"| {label} | {c.name} | {seconds:.3f} | {mib / seconds:.0f} | {1 / ratio(c, cat):.2f} | {rss} |")
    put("")

    put("## ferrolith\n")
    put(f"One member of {a.tool_mib} MiB of random bytes. `pack -q --partial` makes the launcher file (it syncs "
        f"the output before renaming it into place) against `dd if=R7.BIN of=OUT bs=64K conv=fsync`, the same "
        f"bytes made durable; `extract -q` against `cat` with standard input the same launcher file positioned "
        f"at the member; `list --sha256` against `sha256sum` reading the same bytes of the same file. Both "
        f"files are evicted and read back alike before the rounds; outputs are checked once and removed after "
        f"every run.\n")
    put("| Command | median s | MiB/s | × the other | peak RSS KiB |")
    put("|---|---:|---:|---:|---:|")
    for name, other in (("pack", "dd"), ("dd", None), ("extract", "cat"), ("cat", None),
                        ("list --sha256", "sha256sum"), ("sha256sum", None)):
        c = tool[name]
        seconds = statistics.median(c.times) / 1e9
        put(f"| {name} | {seconds:.3f} | {a.tool_mib / seconds:.0f} | "
            f"{f'{ratio(c, tool[other]):.2f} × {other}' if other else ''} | {statistics.median(c.rss)} |")
    put("")

    put("## Launcher images\n")
    put("| Image | bytes | data file base | spare below the base |")
    put("|---|---:|---:|---:|")
    others = [(name, spec[0], spec[1]) for name, spec in (("dos", a.dos), ("windows", a.windows)) if spec]
    for name, image, base in w.images + others + getattr(a, "sized", []):
        size = os.path.getsize(image)
        put(f"| {name} | {size} | {base} | {base - size} |")
    if a.dos_map:
        for line in open(a.dos_map):
            fields = line.split()
            if len(fields) >= 3 and fields[1] == "DosKeptParagraphs" and fields[2] == "=":
                put(f"\nThe DOS launcher keeps {int(fields[0], 16)} paragraphs while a program runs "
                    f"(its program segment prefix, image, static data and stack; the member store's buffers "
                    f"go back to DOS before the first start), from its link map.")
    put("")

    put("## Heap allocations in a full show\n")
    put("valgrind's memcheck on the launcher process alone (the lean image):\n")
    for line in w.heap:
        put(f"- {line}")
    put("")

    if a.windows_report and os.path.exists(a.windows_report):
        put(open(a.windows_report).read().rstrip() + "\n")

    with open(report_path, "w") as f:
        f.write("\n".join(out))
