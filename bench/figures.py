"""What bench/bench.py measures and bench/report.py reports both rest on:
the show's members as the build lists them, what each ratio is asked to
reach, and how a figure is taken from the interleaved rounds."""
import statistics
import subprocess

# The sizes of the members of the original build's data file, at which the
# bench makes the show's members (a member it does not list is made 4096
# bytes long).
ORIGINAL_SIZES = {"READER.EXE": 12195, "EIGHT.EXE": 13505, "82.EXE": 13425, "R7.BIN": 59280, "CHICK.LBM": 61902,
                  "L3.LBM": 8128, "CLEAR.COM": 2240, "THICK.COM": 2756, "AMB2.COM": 5539, "NORMAL.COM": 3096,
                  "TEXT.PAS": 1430}
CROWDS = (1000, 10000)
# What the launcher and the tool are asked to reach: for a time ratio the
# most it may be, for a throughput ratio the least.
TARGET_BARE = 1.20
TARGET_FLOOR = 1.10
TARGET_PEER = 0.45
TARGET_CROWD = {1000: 1.10, 10000: 1.15}
TARGET_BIG = 1.0
TARGET_PACK, TARGET_EXTRACT, TARGET_SHA = 1.25, 1.25, 1.10
TARGET_RSS_KIB = 256
TARGET_IMAGE_BYTES = 9008
# The rounds of the largest member from a cold page cache, each a read of
# it from the disk.
COLD_ROUNDS = 5


def load_show(w, show_members):
    """Sets w.show_members, the show's members in the order of its directory
    with their sizes, w.show_started, the programs a full show starts, and
    w.show_removed, the files it removes, from the build's show_members."""
    def names(*argv):
        return subprocess.run([show_members, *argv], capture_output=True, check=True, text=True).stdout.split()
    w.show_members = [(name, ORIGINAL_SIZES.get(name, 4096)) for name in names()]
    w.show_started = names("started")
    w.show_removed = names("removed")


def per_round(a, b):
    """a's time divided by b's, round by round."""
    return [x / y for x, y in zip(a.times, b.times)]


def ratio(a, b):
    """The median over the rounds of a's time divided by b's in that round."""
    return statistics.median(per_round(a, b))


def ms(c):
    return statistics.median(c.times) / 1e6


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]
