#!/usr/bin/env python3
"""Measures the launcher against the bare start of its programs, the
self-extracting peers and cat, in interleaved rounds: each round runs every
contender of a group once, in a fresh random order, and a figure is the
median over the rounds of the per-round ratio, so that the machine's drift
from minute to minute falls out. Run by bench/run.sh, which builds what it
needs; writes a Markdown report to standard output.

Peak memory is measured apart, untimed, by bench/peakrss (the peak
resident set of the measured process alone, at its exit).

Usage: bench.py WORK --image NAME=PATH:BASE... --ferrolith PATH --driver PATH
                --peakrss PATH --exit0 PATH [--dos PATH] [--dos-map PATH]
                [--windows PATH] [--rounds N] [--big MIB...] [--big-rounds N]
"""
import argparse
import os
import platform
import random
import shutil
import statistics
import subprocess
import sys
import time

MEMBERS = [("READER.EXE", 12195), ("EIGHT.EXE", 13505), ("82.EXE", 13425), ("R7.BIN", 59280),
           ("CHICK.LBM", 61902), ("L3.LBM", 8128), ("CLEAR.COM", 2240), ("THICK.COM", 2756),
           ("AMB2.COM", 5539), ("NORMAL.COM", 3096), ("TEXT.PAS", 1430)]
PROGRAMS = ["EIGHT.EXE", "READER.EXE", "82.EXE"]
REMOVED = ["EIGHT.EXE", "82.EXE", "READER.EXE", "TEXT.PAS", "CLEAR.COM", "THICK.COM", "NORMAL.COM",
           "AMB2.COM", "R7.BIN"]
SFX7 = "/usr/lib/p7zip/7zCon.sfx"
CROWD = 1000


def random_bytes(count, seed):
    generator = random.Random(seed)
    out = bytearray()
    while count > 0:
        n = min(count, 1 << 24)
        out += generator.randbytes(n)
        count -= n
    return bytes(out)


def write_random(path, count, seed):
    generator = random.Random(seed)
    with open(path, "wb") as f:
        while count > 0:
            n = min(count, 1 << 24)
            f.write(generator.randbytes(n))
            count -= n


def sh(*argv, cwd=None):
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


class Contender:
    """One command, run without a shell in its folder, its standard output
    to `out` (or /dev/null). `made` is the file a run makes, removed before
    and after every run, untimed, unless the run is asked to keep it. `ok`
    is the exit status the run must end with."""

    def __init__(self, name, folder, argv, out=None, made=None, ok=0, alone=None):
        self.name, self.folder, self.argv, self.out = name, folder, argv, out
        self.made, self.ok = made, ok
        # The one process whose peak memory counts: the extractor without
        # the driver around it.
        self.alone = alone or argv
        self.times, self.rss = [], []

    def remove_made(self):
        if self.made and os.path.exists(self.made):
            os.unlink(self.made)

    def run(self, keep=False):
        self.remove_made()
        os.chdir(self.folder)
        out = self.out or os.devnull
        actions = [(os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
                   (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0)]
        start = time.perf_counter_ns()
        pid = os.posix_spawn(self.argv[0], self.argv, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter_ns() - start
        code = os.waitstatus_to_exitcode(status)
        if code != self.ok:
            sys.exit(f"bench: {self.name}: exit status {code}, expected {self.ok}")
        if not keep:
            self.remove_made()
        return elapsed

    def measure_peak(self, peakrss, runs):
        """The median over `runs` untimed runs of the peak resident memory
        of the process `alone`, in KiB."""
        out = os.path.join(self.folder, ".peak")
        for _ in range(runs):
            self.remove_made()
            os.chdir(self.folder)
            code = subprocess.run([peakrss, out, *self.alone], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL).returncode
            if code != self.ok:
                sys.exit(f"bench: {self.name}: exit status {code} under peakrss, expected {self.ok}")
            self.rss.append(int(open(out).read()))
            os.unlink(out)
        return statistics.median(self.rss)


def rounds(contenders, count, warmup=3):
    """Runs `count` interleaved rounds (after `warmup` untimed ones)."""
    for r in range(warmup + count):
        order = contenders[:]
        random.shuffle(order)
        for c in order:
            elapsed = c.run()
            if r >= warmup:
                c.times.append(elapsed)


def ratio(a, b):
    """The median over the rounds of a's time divided by b's in that round."""
    return statistics.median(x / y for x, y in zip(a.times, b.times))


def ms(c):
    return statistics.median(c.times) / 1e6


def quartiles(c):
    q = statistics.quantiles(c.times, n=4)
    return f"{q[0] / 1e6:.2f}–{q[2] / 1e6:.2f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("--image", action="append", required=True, help="NAME=PATH:BASE")
    parser.add_argument("--dos", help="PATH:BASE")
    parser.add_argument("--dos-map", help="the DOS image's link map, for the memory it keeps")
    parser.add_argument("--windows", help="PATH:BASE")
    parser.add_argument("--ferrolith", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--peakrss", required=True)
    parser.add_argument("--exit0", required=True)
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--big", type=int, nargs="*", default=[100, 1024])
    parser.add_argument("--big-rounds", type=int, default=7)
    args = parser.parse_args()

    work = os.path.abspath(args.work)
    driver = os.path.abspath(args.driver)
    peakrss = os.path.abspath(args.peakrss)
    args.dos_map = args.dos_map and os.path.abspath(args.dos_map)
    ferrolith = os.path.abspath(args.ferrolith)
    images = []
    for spec in args.image:
        name, rest = spec.split("=", 1)
        path, base = rest.rsplit(":", 1)
        images.append((name, os.path.abspath(path), int(base)))
    shutil.rmtree(work, ignore_errors=True)
    members = os.path.join(work, "members")
    os.makedirs(members)

    # The eleven members at the sizes of the data file: the programs
    # one program that ends at once, padded with zeros; the rest random.
    exit0 = open(args.exit0, "rb").read()
    for name, size in MEMBERS:
        path = os.path.join(members, name)
        if name.endswith((".EXE", ".COM")):
            open(path, "wb").write(exit0 + bytes(size - len(exit0)))
            os.chmod(path, 0o755)
        else:
            open(path, "wb").write(random_bytes(size, name))
    names = [n for n, _ in MEMBERS]

    def folder(name):
        path = os.path.join(work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def pack(image, base, target, files, cwd=members, partial=False):
        sh(ferrolith, "pack", *(["--partial"] if partial else []), "-o", target, "--launcher", image,
           "--base", str(base), *files, cwd=cwd)

    show = []
    for name, image, base in images:
        empty = folder(f"ours-{name}")
        pack(image, base, os.path.join(empty, "tolvreen.exe"), names)
        show.append(Contender(f"ours-{name}", empty, ["./tolvreen.exe"]))
        crowded = folder(f"crowded-{name}")
        pack(image, base, os.path.join(crowded, "tolvreen.exe"), names)
        for i in range(CROWD):
            open(os.path.join(crowded, f"other{i:04d}.dat"), "wb").close()
        show.append(Contender(f"crowded-{name}", crowded, ["./tolvreen.exe"]))
    bare = folder("bare")
    for n in names:
        shutil.copy2(os.path.join(members, n), bare)
    show.append(Contender("bare", bare, [driver, "--bare"]))

    unzip = folder("unzipsfx")
    sh("zip", "-q", "-0", "-X", os.path.join(work, "members.zip"), *names, cwd=members)
    with open(os.path.join(unzip, "show.sfx"), "wb") as f:
        f.write(open(shutil.which("unzipsfx"), "rb").read() + open(os.path.join(work, "members.zip"), "rb").read())
    sh("zip", "-q", "-A", os.path.join(unzip, "show.sfx"))
    os.chmod(os.path.join(unzip, "show.sfx"), 0o755)
    show.append(Contender("unzipsfx", unzip, [driver, "./show.sfx", "-qo"], alone=["./show.sfx", "-qo"]))

    sfx = folder("7zsfx")
    sh("7z", "a", "-mx=0", "-bso0", "-bsp0", os.path.join(work, "members.7z"), *names, cwd=members)
    with open(os.path.join(sfx, "show.sfx"), "wb") as f:
        f.write(open(SFX7, "rb").read() + open(os.path.join(work, "members.7z"), "rb").read())
    os.chmod(os.path.join(sfx, "show.sfx"), 0o755)
    show.append(Contender("7zCon.sfx", sfx, [driver, "./show.sfx", "-y"], alone=["./show.sfx", "-y"]))

    staging = folder("staging")
    for n in names:
        shutil.copy2(os.path.join(members, n), staging)
    with open(os.path.join(staging, "show.sh"), "w") as f:
        f.write("#!/bin/sh\n" + "; ".join("./" + p for p in PROGRAMS) + "\nrm -f " + " ".join(REMOVED) +
                " show.sh\n")
    os.chmod(os.path.join(staging, "show.sh"), 0o755)
    makeself = folder("makeself")
    sh("makeself", "--quiet", "--nocomp", "--nomd5", "--nocrc", "--current", "--nox11", "--noprogress",
       "--tar-quietly", staging, os.path.join(makeself, "show.run"), "show", "./show.sh")
    show.append(Contender("makeself", makeself, [os.path.join(makeself, "show.run"), "--quiet"]))

    # Every contender must leave the two pictures, byte for byte, and only
    # them beside its own file.
    for c in show:
        c.run()
        for p in ("CHICK.LBM", "L3.LBM"):
            if open(os.path.join(c.folder, p), "rb").read() != open(os.path.join(members, p), "rb").read():
                sys.exit(f"bench: {c.name}: {p} differs")
        if c.name == "bare":
            continue
        left = sorted(n for n in os.listdir(c.folder) if not n.startswith("other"))
        if left not in (["CHICK.LBM", "L3.LBM", "tolvreen.exe"], ["CHICK.LBM", "L3.LBM", "show.sfx"],
                        ["CHICK.LBM", "L3.LBM", "show.run"]):
            sys.exit(f"bench: {c.name} left {left}")

    # What the crowded folder's target rests on, timed in the same rounds:
    # one read of the crowded folder in a process of its own, and its twin
    # that only starts and ends.
    lean_crowded = next(c.folder for c in show if c.name == f"crowded-{images[0][0]}")
    floors = [Contender("scan-crowded", lean_crowded, [driver, "--scan"]),
              Contender("none-crowded", lean_crowded, [driver, "--none"])]

    print("== full show", file=sys.stderr)
    rounds(show + floors, args.rounds)
    for c in show:
        c.measure_peak(peakrss, 5)

    # One large member. The launcher file carries R7.BIN alone; given an
    # argument it asks for the reader-only members, finds only this one, and
    # stops with error 2 when it comes to delete the reader it never wrote,
    # so the run is the extraction and nothing else. Each output is checked
    # once, then removed after every run, and the files made for the group
    # are written to disk before it is timed: dirty data left above the
    # kernel's background threshold (a tenth of the memory) starts writeback
    # in the middle of later runs, which made single runs of every writer
    # but cat take up to seven times as long here.
    big = []
    for mib in args.big:
        print(f"== one member of {mib} MiB", file=sys.stderr)
        source = folder(f"big{mib}")
        member = os.path.join(source, "R7.BIN")
        write_random(member, mib << 20, f"big{mib}")
        group = []
        for name, image, base in images:
            run = folder(f"big{mib}-{name}")
            pack(image, base, os.path.join(run, "tolvreen.exe"), ["R7.BIN"], cwd=source, partial=True)
            group.append(Contender(f"ours-{name}", run, ["./tolvreen.exe", "x"], made=os.path.join(run, "R7.BIN"),
                                   ok=2))
        # The same bytes through user space in pieces of 128 KiB, without the
        # member store's piece: what any copy through the launcher's buffers
        # costs at best.
        copyout = os.path.join(folder(f"big{mib}-read-write"), "OUT")
        group.append(Contender("read/write", os.path.dirname(copyout), [driver, "--copy", member, copyout],
                               made=copyout))
        catout = os.path.join(folder(f"big{mib}-cat"), "OUT")
        group.append(Contender("cat", os.path.dirname(catout), [shutil.which("cat"), member], out=catout,
                               made=catout))
        for c in group:
            c.run(keep=True)
            with open(c.made, "rb") as copy, open(member, "rb") as original:
                while True:
                    piece = original.read(1 << 24)
                    if copy.read(1 << 24) != piece:
                        sys.exit(f"bench: {c.name}: the {mib} MiB member differs")
                    if not piece:
                        break
            c.remove_made()
        os.sync()
        rounds(group, args.big_rounds, warmup=1)
        for c in group:
            c.measure_peak(peakrss, 1)
        big.append((mib, group))
        for c in group:
            shutil.rmtree(c.folder)
        shutil.rmtree(source)

    report(args, images, show, floors, big)


def report(args, images, show, floors, big):
    byname = {c.name: c for c in show}
    peers = [byname[n] for n in ("unzipsfx", "7zCon.sfx", "makeself")]
    out = []
    w = out.append
    w("### Machine\n")
    w(f"- {platform.processor() or platform.machine()}, {os.cpu_count()} logical CPUs; "
      f"Linux {platform.release()}")
    w(f"- {args.rounds} interleaved rounds of the full show, {args.big_rounds} of each large member\n")
    w("### Full show\n")
    w("Eleven members at the sizes of the issue's data file, three programs started, nine files removed. "
      "Each ratio is the median over the rounds of the per-round ratio of the two times.\n")
    w("| Contender | median ms | IQR ms | × bare start | × ours (lean) | peak RSS KiB |")
    w("|---|---:|---:|---:|---:|---:|")
    lean = byname[f"ours-{images[0][0]}"]
    for c in show:
        w(f"| {c.name} | {ms(c):.2f} | {quartiles(c)} | {ratio(c, byname['bare']):.2f} | "
          f"{ratio(c, lean):.2f} | {statistics.median(c.rss)} |")
    w("")
    for name, _, _ in images:
        ours = byname[f"ours-{name}"]
        fastest = min(peers, key=lambda p: ms(p))
        w(f"- ours ({name}): {ratio(ours, byname['bare']):.2f}× the bare start, "
          f"{ratio(ours, fastest):.2f}× the fastest peer ({fastest.name}), "
          f"{', '.join(f'{ratio(ours, p):.2f}× {p.name}' for p in peers)}; "
          f"in a folder of {CROWD} other files {ratio(byname[f'crowded-{name}'], ours):.2f}× its time "
          f"in an empty one")
    scan, none = floors
    cost = statistics.median((s - n) / o for s, n, o in zip(scan.times, none.times, lean.times))
    w(f"- one read of the folder of {CROWD} files alone, in a process of its own (`driver --scan` against "
      f"`driver --none`, the same rounds): {statistics.median(s - n for s, n in zip(scan.times, none.times)) / 1e6:.2f} ms, "
      f"{cost:.2f} of the lean show's time in an empty folder")
    w("")
    w("### One large member\n")
    w("Warm page cache; the output written to the same file system, compared with the member once and "
      "removed after each run (untimed); the files made for the group written to disk before the rounds.\n")
    w("| Member | Contender | median s | MiB/s | × cat throughput | peak RSS KiB |")
    w("|---|---|---:|---:|---:|---:|")
    for mib, group in big:
        cat = group[-1]
        for c in group:
            seconds = statistics.median(c.times) / 1e9
            w(f"| {mib} MiB | {c.name} | {seconds:.3f} | {mib / seconds:.0f} | {1 / ratio(c, cat):.2f} | "
              f"{statistics.median(c.rss)} |")
    w("")
    w("### Launcher images\n")
    w("| Image | bytes | data file base | spare below the base |")
    w("|---|---:|---:|---:|")
    others = [(name, *spec.rsplit(":", 1)) for name, spec in (("dos", args.dos), ("windows", args.windows)) if spec]
    for name, image, base in images + others:
        size = os.path.getsize(image)
        w(f"| {name} | {size} | {base} | {int(base) - size} |")
    if args.dos_map:
        for line in open(args.dos_map):
            fields = line.split()
            if len(fields) >= 3 and fields[1] == "DosKeptParagraphs" and fields[2] == "=":
                w(f"\nThe DOS launcher keeps {int(fields[0], 16)} paragraphs while a program runs "
                  f"(its program segment prefix, image, static data and a stack of 4000 bytes).")
    print("\n".join(out))


if __name__ == "__main__":
    main()
