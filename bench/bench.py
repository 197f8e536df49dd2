#!/usr/bin/env python3
"""Measures the launcher and ferrolith in interleaved rounds: each round runs
every contender of a group once, in a fresh random order, and a figure is
the median over the rounds of the per-round ratio of two times, so that the
machine's drift from minute to minute falls out. Run by bench/run.sh, which
builds what it needs; writes the whole of bench/RESULTS.md (every figure in
it comes from this run) and the picture of the ratios beside it.

Peak memory is measured apart, untimed, by bench/peakrss (the peak
resident set of the measured process alone, at its exit). The show's
targets against its floors are taken again with the benchmark, and so
every contender it starts, pinned to one CPU and to two; the largest
member against cat once more from a cold page cache (as root: each run
after the caches are dropped).

Usage: bench.py WORK --report FILE --picture FILE --image NAME=PATH:BASE...
                --ferrolith PATH --driver PATH --floor PATH --peakrss PATH --exit0 PATH
                --show-members PATH [--dos PATH] [--dos-map PATH] [--windows PATH]
                [--windows-report FILE] [--sized NAME=PATH:BASE...]
                [--commit ID] [--rounds N]
                [--big MIB...] [--big-rounds N] [--tool-mib N]
                [--tool-rounds N] [--again]
"""
import argparse
import datetime
import json
import os
import pickle
import platform
import random
import shutil
import statistics
import subprocess
import sys
import time

from figures import COLD_ROUNDS, CROWDS, load_show
import report

SFX7 = "/usr/lib/p7zip/7zCon.sfx"


def write_random(path, count, seed):
    generator = random.Random(seed)
    with open(path, "wb") as f:
        while count > 0:
            n = min(count, 1 << 24)
            f.write(generator.randbytes(n))
            count -= n


def sh(*argv, cwd=None):
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def same_bytes(path, other, offset=0):
    """Whether `path` holds the bytes of `other` from `offset` to its end."""
    with open(path, "rb") as a, open(other, "rb") as b:
        b.seek(offset)
        while True:
            piece = b.read(1 << 24)
            if a.read(1 << 24) != piece:
                return False
            if not piece:
                return True


def evict_and_read_back(paths):
    """Puts every file of `paths` in the same cache state: written to disk,
    dropped from the page cache, then read back whole, in order, in pieces of
    1 MiB. A file written by one program and one written by another (or in
    other pieces) otherwise sit in the cache differently and read at
    different speeds."""
    os.sync()
    for path in paths:
        fd = os.open(path, os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
    for path in paths:
        with open(path, "rb", buffering=0) as f:
            while f.read(1 << 20):
                pass


class Contender:
    """One command, run without a shell in its folder, its standard output
    to `out` (or /dev/null), its standard input /dev/null or, with `stdin`
    (PATH, OFFSET), that file read from OFFSET on. `made` is the file a run
    makes, removed before and after every run, untimed, unless the run is
    asked to keep it. `ok` is the exit status the run must end with."""

    def __init__(self, name, folder, argv, out=None, made=None, ok=0, alone=None, stdin=None):
        self.name, self.folder, self.argv, self.out = name, folder, argv, out
        self.made, self.ok, self.stdin = made, ok, stdin
        # The one process whose peak memory counts: the extractor without
        # the driver around it.
        self.alone = alone or argv
        self.times, self.rss = [], []

    def remove_made(self):
        if self.made and os.path.exists(self.made):
            os.unlink(self.made)

    def open_stdin(self):
        if not self.stdin:
            return os.open(os.devnull, os.O_RDONLY)
        fd = os.open(self.stdin[0], os.O_RDONLY)
        os.lseek(fd, self.stdin[1], os.SEEK_SET)
        return fd

    def run(self, keep=False):
        self.remove_made()
        os.chdir(self.folder)
        out = self.out or os.devnull
        stdin = self.open_stdin()
        actions = [(os.POSIX_SPAWN_OPEN, 1, out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
                   (os.POSIX_SPAWN_DUP2, stdin, 0)]
        start = time.perf_counter_ns()
        pid = os.posix_spawn(self.argv[0], self.argv, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter_ns() - start
        os.close(stdin)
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
            stdin = self.open_stdin()
            code = subprocess.run([peakrss, out, *self.alone], stdin=stdin, stdout=subprocess.DEVNULL).returncode
            os.close(stdin)
            if code != self.ok:
                sys.exit(f"bench: {self.name}: exit status {code} under peakrss, expected {self.ok}")
            self.rss.append(int(open(out).read()))
            os.unlink(out)
            self.remove_made()
        return statistics.median(self.rss)


def drop_caches():
    """Writes every file to disk and drops the page cache (root only)."""
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def rounds(contenders, count, warmup=3, cold=False):
    """Runs `count` interleaved rounds (after `warmup` untimed ones); with
    `cold`, each run from a dropped page cache."""
    for r in range(warmup + count):
        order = contenders[:]
        random.shuffle(order)
        for c in order:
            if cold:
                c.remove_made()
                drop_caches()
            elapsed = c.run()
            if r >= warmup:
                c.times.append(elapsed)


def pinned_cpus(count):
    """The last `count` CPUs this process may run on."""
    return set(sorted(os.sched_getaffinity(0))[-count:])


class Work:
    """What the measurements make: the contenders of each group, and what
    the report needs from the command line."""

    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        self.driver = os.path.abspath(args.driver)
        self.floor = os.path.abspath(args.floor)
        self.peakrss = os.path.abspath(args.peakrss)
        self.ferrolith = os.path.abspath(args.ferrolith)
        self.images = [image_spec(spec) for spec in args.image]
        self.lean = self.images[0][0]
        self.members = os.path.join(self.work, "members")
        self.show, self.big, self.tool = [], [], []
        self.pinned, self.cold = {}, []
        self.heap = []

    def folder(self, name):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        return path

    def pack(self, image, base, target, files, cwd=None, partial=False):
        sh(self.ferrolith, "pack", "-q", *(["--partial"] if partial else []), "-o", target, "--launcher", image,
           "--base", str(base), *files, cwd=cwd or self.members)


def make_members(w):
    """The show's members at the sizes of the issue's data file: the
    programs one program that ends at once, padded with zeros; the rest
    random."""
    os.makedirs(w.members)
    exit0 = open(w.args.exit0, "rb").read()
    for name, size in w.show_members:
        path = os.path.join(w.members, name)
        if name.endswith((".EXE", ".COM")):
            open(path, "wb").write(exit0 + bytes(size - len(exit0)))
            os.chmod(path, 0o755)
        else:
            write_random(path, size, name)


def crowd(folder, count):
    for i in range(count):
        open(os.path.join(folder, f"other{i:05d}.dat"), "wb").close()


def full_show(w):
    names = [n for n, _ in w.show_members]
    show = []
    for name, image, base in w.images:
        empty = w.folder(f"ours-{name}")
        w.pack(image, base, os.path.join(empty, "tolvreen.exe"), names)
        show.append(Contender(f"ours-{name}", empty, ["./tolvreen.exe"]))
        for n in CROWDS:
            crowded = w.folder(f"crowded{n}-{name}")
            w.pack(image, base, os.path.join(crowded, "tolvreen.exe"), names)
            crowd(crowded, n)
            show.append(Contender(f"crowded{n}-{name}", crowded, ["./tolvreen.exe"]))
    for folder_name, n in [("bare", 0)] + [(f"bare-crowded{n}", n) for n in CROWDS]:
        bare = w.folder(folder_name)
        for m in names:
            shutil.copy2(os.path.join(w.members, m), bare)
        crowd(bare, n)
        show.append(Contender(folder_name, bare, [w.driver, "--bare"]))

    unzip = w.folder("unzipsfx")
    sh("zip", "-q", "-0", "-X", os.path.join(w.work, "members.zip"), *names, cwd=w.members)
    with open(os.path.join(unzip, "show.sfx"), "wb") as f:
        f.write(open(shutil.which("unzipsfx"), "rb").read() + open(os.path.join(w.work, "members.zip"), "rb").read())
    sh("zip", "-q", "-A", os.path.join(unzip, "show.sfx"))
    os.chmod(os.path.join(unzip, "show.sfx"), 0o755)
    show.append(Contender("unzipsfx", unzip, [w.driver, "./show.sfx", "-qo"], alone=["./show.sfx", "-qo"]))

    sfx = w.folder("7zsfx")
    sh("7z", "a", "-mx=0", "-bso0", "-bsp0", os.path.join(w.work, "members.7z"), *names, cwd=w.members)
    with open(os.path.join(sfx, "show.sfx"), "wb") as f:
        f.write(open(SFX7, "rb").read() + open(os.path.join(w.work, "members.7z"), "rb").read())
    os.chmod(os.path.join(sfx, "show.sfx"), 0o755)
    show.append(Contender("7zCon.sfx", sfx, [w.driver, "./show.sfx", "-y"], alone=["./show.sfx", "-y"]))

    staging = w.folder("staging")
    for n in names:
        shutil.copy2(os.path.join(w.members, n), staging)
    with open(os.path.join(staging, "show.sh"), "w") as f:
        f.write("#!/bin/sh\n" + "; ".join("./" + p for p in w.show_started) + "\nrm -f " + " ".join(w.show_removed) +
                " show.sh\n")
    os.chmod(os.path.join(staging, "show.sh"), 0o755)
    makeself = w.folder("makeself")
    sh("makeself", "--quiet", "--nocomp", "--nomd5", "--nocrc", "--current", "--nox11", "--noprogress",
       "--tar-quietly", staging, os.path.join(makeself, "show.run"), "show", "./show.sh")
    show.append(Contender("makeself", makeself, [os.path.join(makeself, "show.run"), "--quiet"]))

    # Every contender must leave the two pictures, byte for byte, and only
    # them beside its own file.
    for c in show:
        c.run()
        for p in ("CHICK.LBM", "L3.LBM"):
            if open(os.path.join(c.folder, p), "rb").read() != open(os.path.join(w.members, p), "rb").read():
                sys.exit(f"bench: {c.name}: {p} differs")
        if c.name.startswith("bare"):
            continue
        left = sorted(n for n in os.listdir(c.folder) if not n.startswith("other"))
        if left not in (["CHICK.LBM", "L3.LBM", "tolvreen.exe"], ["CHICK.LBM", "L3.LBM", "show.sfx"],
                        ["CHICK.LBM", "L3.LBM", "show.run"]):
            sys.exit(f"bench: {c.name} left {left}")

    # The physical floor: the show's work in raw system calls, in the lean
    # show's own folder and out of its launcher file, which it leaves as the
    # show does. In a folder of its own it would create and remove its files
    # elsewhere on the file system, where a busy disk can make that cost many
    # times as much.
    floor_folder = w.folder(f"ours-{w.lean}")
    lean_file = os.path.join(floor_folder, "tolvreen.exe")
    listed = json.loads(subprocess.run([w.ferrolith, "list", "--json", lean_file], capture_output=True, text=True,
                                       check=True).stdout)
    placed = [str(x) for m in listed["members"] for x in (m["name"], m["position"], m["size"])]
    floor_show = Contender("floor", floor_folder, [w.floor, "tolvreen.exe", *placed])
    floor_show.run()
    left = sorted(os.listdir(floor_folder))
    if left != ["CHICK.LBM", "L3.LBM", "tolvreen.exe"]:
        sys.exit(f"bench: the floor left {left}")
    show.append(floor_show)

    # What a read of a crowded folder would cost, timed in the same rounds:
    # one read of it in a process of its own, and its twin that only starts
    # and ends.
    floors = [Contender(f"scan{n}", w.folder(f"bare-crowded{n}"), [w.driver, "--scan"]) for n in CROWDS]
    floors.append(Contender("none", w.folder("bare"), [w.driver, "--none"]))
    # And what the file system asks for the show's file operations in a
    # crowded folder: the members' names created and removed, nothing else.
    for n in (0,) + CROWDS:
        files = w.folder(f"files{n}")
        crowd(files, n)
        floors.append(Contender(f"files{n}", files, [w.driver, "--files"]))

    print("== full show", file=sys.stderr)
    rounds(show + floors, w.args.rounds)
    for c in show:
        c.measure_peak(w.peakrss, 5)
    w.show, w.floors = show, floors

    # The show against its floor and its bare start with the benchmark
    # pinned to one CPU, and against its floor on two: the launcher's
    # processes then wait for each other's CPU instead of running beside.
    by_name = {c.name: c for c in show}
    for cpus in (1, 2):
        names = [f"ours-{w.lean}", "floor"] + (["bare"] if cpus == 1 else [])
        group = [Contender(n, by_name[n].folder, by_name[n].argv) for n in names]
        print(f"== full show on {cpus} CPU{'s' if cpus > 1 else ''}", file=sys.stderr)
        everywhere = os.sched_getaffinity(0)
        os.sched_setaffinity(0, pinned_cpus(cpus))
        try:
            rounds(group, w.args.rounds)
        finally:
            os.sched_setaffinity(0, everywhere)
        w.pinned[cpus] = group


def large_members(w):
    """One launcher file carrying only R7.BIN (packed with --partial): given
    an argument the launcher asks for the reader-only members, finds only
    this one, and stops with error 2 when it comes to delete the reader it
    never wrote, so the run is the extraction and nothing else. cat and the
    plain copy read the same bytes out of the same launcher file (the lean
    one); every launcher file is evicted and read back alike before the
    rounds. Each output is checked once, then removed after every run, and
    the files made for the group are written to disk before it is timed:
    dirty data left above the kernel's background threshold starts
    writeback in the middle of later runs."""
    for mib in w.args.big:
        print(f"== one member of {mib} MiB", file=sys.stderr)
        source = w.folder(f"big{mib}")
        member = os.path.join(source, "R7.BIN")
        write_random(member, mib << 20, f"big{mib}")
        group, files = [], []
        for name, image, base in w.images:
            run = w.folder(f"big{mib}-{name}")
            launcher = os.path.join(run, "tolvreen.exe")
            w.pack(image, base, launcher, ["R7.BIN"], cwd=source, partial=True)
            files.append(launcher)
            group.append(Contender(f"ours-{name}", run, ["./tolvreen.exe", "x"], made=os.path.join(run, "R7.BIN"),
                                   ok=2))
        os.unlink(member)
        lean_file = files[0]
        offset = os.path.getsize(lean_file) - (mib << 20)
        copyout = os.path.join(w.folder(f"big{mib}-read-write"), "OUT")
        group.append(Contender("read/write", os.path.dirname(copyout),
                               [w.driver, "--copy", lean_file, str(offset), copyout], made=copyout))
        catout = os.path.join(w.folder(f"big{mib}-cat"), "OUT")
        group.append(Contender("cat", os.path.dirname(catout), [shutil.which("cat")], out=catout, made=catout,
                               stdin=(lean_file, offset)))
        for c in group:
            c.run(keep=True)
            if not same_bytes(c.made, lean_file, offset):
                sys.exit(f"bench: {c.name}: the {mib} MiB member differs")
            c.remove_made()
        evict_and_read_back(files)
        os.sync()
        rounds(group, w.args.big_rounds, warmup=1)
        for c in group:
            c.measure_peak(w.peakrss, 1)
        w.big.append((mib, group))
        if mib == max(w.args.big) and os.geteuid() == 0:
            # The largest member: the lean launcher and cat from a cold
            # cache, each run after the caches are dropped.
            print(f"== one member of {mib} MiB, cold", file=sys.stderr)
            cold = [Contender(c.name, c.folder, c.argv, out=c.out, made=c.made, ok=c.ok, stdin=c.stdin)
                    for c in group if c.name in (f"ours-{w.lean}", "cat")]
            rounds(cold, COLD_ROUNDS, warmup=0, cold=True)
            w.cold = [(mib, cold)]
        for c in group:
            shutil.rmtree(c.folder)
        shutil.rmtree(source)


def tool(w):
    """ferrolith on one member of random bytes: pack against dd writing the
    same bytes and syncing them (pack makes its output durable before it
    renames it), extract against cat copying the member's bytes out of the
    same launcher file, list --sha256 against sha256sum reading the same
    bytes of the same file."""
    mib = w.args.tool_mib
    print(f"== ferrolith, one member of {mib} MiB", file=sys.stderr)
    folder = w.folder("tool")
    member = os.path.join(folder, "R7.BIN")
    write_random(member, mib << 20, "tool")
    launcher = os.path.join(w.folder("tool-launcher"), "tolvreen.exe")
    sh(w.ferrolith, "pack", "-q", "--partial", "-o", launcher, "R7.BIN", cwd=folder)
    offset = os.path.getsize(launcher) - (mib << 20)
    packed = os.path.join(w.folder("tool-pack"), "tolvreen.exe")
    extracted = w.folder("tool-extract")
    out = w.folder("tool-out")
    group = [
        Contender("pack", folder, [w.ferrolith, "pack", "-q", "--partial", "-o", packed, "R7.BIN"], made=packed),
        Contender("dd", folder, [shutil.which("dd"), "if=R7.BIN", "of=" + os.path.join(out, "dd.out"), "bs=64K",
                                 "conv=fsync", "status=none"], made=os.path.join(out, "dd.out")),
        Contender("extract", folder, [w.ferrolith, "extract", "-q", "-C", extracted, launcher],
                  made=os.path.join(extracted, "R7.BIN")),
        Contender("cat", folder, [shutil.which("cat")], out=os.path.join(out, "cat.out"),
                  made=os.path.join(out, "cat.out"), stdin=(launcher, offset)),
        Contender("list --sha256", folder, [w.ferrolith, "list", "--sha256", launcher]),
        Contender("sha256sum", folder, [shutil.which("sha256sum")], stdin=(launcher, offset)),
    ]
    # What each output must hold: pack's the launcher file made above (the
    # same image, header and member), dd's the member, the others' the
    # member's bytes in the launcher file.
    expected = {"pack": (launcher, 0), "dd": (member, 0), "extract": (launcher, offset), "cat": (launcher, offset)}
    for c in group:
        if c.made:
            c.run(keep=True)
            if not same_bytes(c.made, *expected[c.name]):
                sys.exit(f"bench: {c.name}: the output differs")
            c.remove_made()
    listed = subprocess.run([w.ferrolith, "list", "--sha256", launcher], capture_output=True, text=True).stdout
    summed = subprocess.run([shutil.which("sha256sum"), member], capture_output=True, text=True).stdout.split()[0]
    if summed not in listed:
        sys.exit("bench: list --sha256 and sha256sum disagree")
    evict_and_read_back([member, launcher])
    rounds(group, w.args.tool_rounds, warmup=1)
    for c in group:
        c.measure_peak(w.peakrss, 1)
    w.tool = group


def heap(w):
    """Heap allocations of a full show, counted by valgrind's memcheck on the
    launcher process alone."""
    folder = w.folder(f"ours-{w.lean}")
    log = os.path.join(w.work, "valgrind.txt")
    with open(os.devnull, "wb") as null, open(log, "w") as err:
        code = subprocess.run(["valgrind", "--trace-children=no", "--error-exitcode=99", "./tolvreen.exe"],
                              cwd=folder, stdin=subprocess.DEVNULL, stdout=null, stderr=err).returncode
    if code != 0:
        sys.exit(f"bench: the show under valgrind ended with {code}")
    for line in open(log):
        text = line.split("== ", 1)[-1].strip()
        if text.startswith(("total heap usage:", "ERROR SUMMARY:")):
            w.heap.append(text)


def processes(w):
    """How many processes the lean launcher starts in a full show, counted by
    strace -f (fork, vfork and clone calls, the launcher's and its helpers'),
    untimed; None without strace."""
    w.processes = None
    if not shutil.which("strace"):
        return
    folder = w.folder(f"ours-{w.lean}")
    log = os.path.join(w.work, "strace.txt")
    subprocess.run(["strace", "-f", "-c", "-o", log, "./tolvreen.exe"], cwd=folder, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, check=True)
    w.processes = sum(int(line.split()[3]) for line in open(log)
                      if len(line.split()) >= 5 and line.split()[-1] in ("fork", "vfork", "clone", "clone3"))


def image_spec(spec):
    """NAME=PATH:BASE as (name, absolute path, base)."""
    name, rest = spec.split("=", 1)
    path, base = rest.rsplit(":", 1)
    return name, os.path.abspath(path), int(base)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("work")
    parser.add_argument("--report", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--image", action="append", required=True, help="NAME=PATH:BASE")
    parser.add_argument("--dos", help="PATH:BASE")
    parser.add_argument("--dos-map", help="the DOS image's link map, for the memory it keeps")
    parser.add_argument("--windows", help="PATH:BASE")
    parser.add_argument("--windows-report", help="the section bench/windows.sh wrote, to include")
    parser.add_argument("--sized", action="append", default=[],
                        help="NAME=PATH:BASE, an image only listed with its size (the Linux images of other "
                        "architectures)")
    parser.add_argument("--commit", default="")
    parser.add_argument("--ferrolith", required=True)
    parser.add_argument("--show-members", required=True, help="the build's show_members, which lists the show")
    parser.add_argument("--driver", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--peakrss", required=True)
    parser.add_argument("--exit0", required=True)
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--big", type=int, nargs="*", default=[100, 1024])
    parser.add_argument("--big-rounds", type=int, default=15)
    parser.add_argument("--tool-mib", type=int, default=256)
    parser.add_argument("--tool-rounds", type=int, default=15)
    parser.add_argument("--again", action="store_true", help="write the report of the last run again")
    args = parser.parse_args()
    for name in ("dos_map", "windows_report", "exit0"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    # The other targets' images, as (path, base).
    for name in ("dos", "windows"):
        if getattr(args, name):
            path, base = getattr(args, name).rsplit(":", 1)
            setattr(args, name, (os.path.abspath(path), int(base)))
    args.sized = [image_spec(spec) for spec in args.sized]
    measured = os.path.join(os.path.abspath(args.work) + ".pickle")
    if args.again:
        # The report of the last run written again, from what it measured.
        with open(measured, "rb") as f:
            w = pickle.load(f)
        if not hasattr(w, "processes"):
            processes(w)
        if not hasattr(w, "show_members"):
            load_show(w, args.show_members)
    else:
        w = Work(args)
        load_show(w, os.path.abspath(args.show_members))
        shutil.rmtree(w.work, ignore_errors=True)
        os.makedirs(w.work)
        w.load_before = os.getloadavg()
        w.started = datetime.datetime.now(datetime.timezone.utc)
        make_members(w)
        full_show(w)
        large_members(w)
        tool(w)
        heap(w)
        processes(w)
        w.load_after = os.getloadavg()
        w.finished = datetime.datetime.now(datetime.timezone.utc)
        with open(measured, "wb") as f:
            pickle.dump(w, f)
    report.write(w, os.path.abspath(args.report), os.path.abspath(args.picture))


if __name__ == "__main__":
    main()
