#!/usr/bin/env python3
"""`ferrolith text` and `ferrolith picture` against Python's own cp437
codec: every character of the code page's upper half becomes its byte in
the reader's records, in the note and in a picture's words; a byte-order
mark at the start says only that the text is UTF-8; overlong forms,
surrogates and what lies past U+10FFFF are refused as not UTF-8, naming the
line and column.
Usage: codepage.py FERROLITH"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

FERROLITH = sys.argv[1]
RECORD = 78
UPPER = bytes(range(128, 256))
UPPER_TEXT = UPPER.decode("cp437")
assert UPPER_TEXT[-1] == "\u00a0"


def run(*args):
    return subprocess.run([FERROLITH, *args], capture_output=True, check=False)


def records(path):
    with open(path, "rb") as f:
        data = f.read()
    assert len(data) == 760 * RECORD, len(data)
    return [data[i * RECORD + 1:i * RECORD + 1 + data[i * RECORD]] for i in range(760)]


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def iff_chunks(data):
    assert data[:4] == b"FORM" and data[8:12] == b"PBM ", data[:12]
    at, found = 12, {}
    while at + 8 <= len(data):
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        found[data[at:at + 4]] = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return found


with tempfile.TemporaryDirectory() as work:
    def path(name):
        return os.path.join(work, name)

    def write(name, data):
        with open(path(name), "wb") as f:
            f.write(data)
        return path(name)

    # Each upper-half character on a line of its own, and all of them on
    # one line, after a byte-order mark.
    text = "\ufeff" + "".join("%s\n" % c for c in UPPER_TEXT) + UPPER_TEXT[:77] + "\n"
    source = write("text.txt", text.encode("utf-8"))
    done = run("text", source, "-o", path("R7.BIN"))
    assert done.returncode == 0 and done.stderr == b"", done.stderr
    lines = records(path("R7.BIN"))
    assert lines[:128] == [bytes([b]) for b in UPPER], lines[:3]
    assert lines[128] == UPPER[:77], lines[128]
    assert lines[129:] == [b""] * (760 - 129)

    done = run("text", "--note", source, "-o", path("TEXT.PAS"))
    assert done.returncode == 0, done.stderr
    with open(path("TEXT.PAS"), "rb") as f:
        assert f.read() == b"".join(bytes([b]) + b"\r\n" for b in UPPER) + UPPER[:77] + b"\r\n"

    # What is not UTF-8, each on line 2 after a byte-order mark, a line and
    # two accented letters.
    broken = [
        (b"\xc1\x81", 3, 0xC1),          # "A" in two bytes
        (b"\xc0\x80", 3, 0xC0),          # NUL in two bytes
        (b"\xe0\x80\xa0", 3, 0xE0),      # a blank in three bytes
        (b"\xf0\x80\x80\xa0", 3, 0xF0),  # and in four
        (b"\xed\xa0\x80", 3, 0xED),      # a surrogate
        (b"\xf4\x90\x80\x80", 3, 0xF4),  # past U+10FFFF
        (b"\xc3", 3, 0xC3),              # cut short at the end of the file
        (b"\xc3(", 3, 0xC3),             # a continuation byte missing
        (b"\x80", 3, 0x80),              # a continuation byte alone
    ]
    for bytes_, column, first in broken:
        for note in ([], ["--note"]):
            source = write("broken.txt", b"\xef\xbb\xbfok\n\xc3\xa9\xc3\xa9" + bytes_)
            done = run("text", *note, source, "-o", path("OUT"))
            expected = ("ferrolith: %s: line 2, column %d: byte 0x%02X is not UTF-8; save the text as UTF-8\n"
                        "ferrolith: %s: not written: 1 fault\n") % (source, column, first, source)
            assert (done.returncode, done.stderr.decode()) == (1, expected), (bytes_, note, done.stderr)
            assert not os.path.exists(path("OUT"))
    # A byte-order mark anywhere but at the start is a character the code
    # page lacks.
    source = write("mark.txt", "a\ufeff\n".encode("utf-8"))
    done = run("text", source, "-o", path("OUT"))
    assert done.stderr.decode() == (
        "ferrolith: %s: line 1, column 2: '\ufeff' (U+FEFF) is not in the DOS character set (code page 437)\n"
        "ferrolith: %s: not written: 1 fault\n" % (source, source)), done.stderr

    # A picture's words: every upper-half character in an iTXt Description.
    rows = b"".join(b"\0" + b"\0" * 40 for _ in range(200))
    words = "Every one\n" + UPPER_TEXT
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 320, 200, 1, 0, 0, 0, 0)) +
           chunk(b"iTXt", b"Description\0\0\0\0\0" + words.encode("utf-8")) + chunk(b"IDAT", zlib.compress(rows)) +
           chunk(b"IEND", b""))
    done = run("picture", write("in.png", png), "-o", path("OUT.LBM"))
    assert done.returncode == 0, done.stderr
    with open(path("OUT.LBM"), "rb") as f:
        assert iff_chunks(f.read())[b"ANNO"].rstrip(b"\0") == b"Every one\n" + UPPER

print("code page 437 against Python's cp437: ok")
