#!/usr/bin/env python3
"""Reads `ferrolith list --json` back with Python's json module: a packed
file, a file with hostile name bytes, an empty data file and the show's
launcher file, whose members' SHA-256 are computed again by hashlib.
Usage: list_json.py FERROLITH SHOW_FILE SHOW_MEMBERS
SHOW_MEMBERS is the program that prints the show's members in order."""
import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile

FERROLITH, SHOW, SHOW_MEMBERS = sys.argv[1], sys.argv[2], sys.argv[3]
HEADER_SIZE, ENTRIES, ENTRY_SIZE = 2437, 337, 21


def list_json(path, *options):
    paths = path if isinstance(path, list) else [path]
    run = subprocess.run([FERROLITH, "list", "--json", *options, *paths], capture_output=True, check=False)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout.decode("ascii"))


def text_bytes(value):
    # Each byte of a string field stands for the character of its value.
    return value.encode("latin-1")


def check_members(doc, expected):
    assert [(m["name"], m["size"]) for m in doc["members"]] == expected, doc["members"]
    offset = HEADER_SIZE
    for index, member in enumerate(doc["members"], 1):
        assert member["index"] == index
        assert member["offset"] == offset and member["position"] == doc["base"] + offset
        stem, _, ext = member["name"].partition(".")
        assert (member["stem"], member["ext"]) == (stem, ext)
        offset += member["size"]
    assert doc["next_offset"] == offset == doc["data_file_size"]
    assert doc["member_count"] == len(expected)
    assert doc["total_size"] == sum(size for _, size in expected)


with tempfile.TemporaryDirectory() as work:
    image = os.path.join(work, "image")
    with open(image, "wb") as f:
        f.write(b"L" * 100)
    members = [("READER.EXE", 1025), ("EMPTY.TXT", 0), ("z", 3)]
    paths = []
    for name, size in members:
        paths.append(os.path.join(work, name))
        with open(paths[-1], "wb") as f:
            f.write(bytes(i % 251 for i in range(size)))
    banner = 'say "hi"\t\\ caf\u00e9'
    os.mkdir(os.path.join(work, "out"))
    packed = os.path.join(work, "out", "tolvreen.exe")
    subprocess.run([FERROLITH, "pack", "-o", packed, "--launcher", image, "--base", "4096", "--partial", "--banner", banner,
                    "-q", *paths], check=True)

    # Found by its title away from the default base, and at the base given.
    doc = list_json(packed)
    assert (doc["base"], doc["found_by_title"]) == (4096, True), doc
    assert doc["file"] == packed and doc["file_size"] == os.path.getsize(packed)
    assert text_bytes(doc["banner"]) == banner.encode("utf-8")
    assert doc["title"] == "Kordwain All-In-1 Ferrolith [FRL] - Data File"
    check_members(doc, [("READER.EXE", 1025), ("EMPTY.TXT", 0), ("Z", 3)])
    assert list_json(packed, "--base", "4096")["found_by_title"] is False

    # Hostile bytes in a name: quote, backslash, control characters, 0xE1.
    with open(packed, "rb") as f:
        data = bytearray(f.read())
    stem = b'A"\\\x01\xe1\x7f\n'
    entry = 4096 + ENTRIES
    data[entry:entry + 9] = bytes([len(stem)]) + stem.ljust(8, b"\0")
    hostile = os.path.join(work, "hostile.exe")
    with open(hostile, "wb") as f:
        f.write(data)
    doc = list_json(hostile)
    assert text_bytes(doc["members"][0]["stem"]) == stem
    assert text_bytes(doc["members"][0]["name"]) == stem + b".EXE"

    # A file that cannot be judged is an element too, with its error.
    docs = json.loads(subprocess.run([FERROLITH, "list", "--json", packed, image], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL).stdout)
    assert [d["file"] for d in docs] == [packed, image], docs
    assert docs[1]["error"] == "not a launcher file (no data file found)", docs[1]

# The show: its members in the order of its directory.
doc = list_json(SHOW)
names = [m["name"] for m in doc["members"]]
assert names == subprocess.run([SHOW_MEMBERS], capture_output=True, check=True, text=True).stdout.split(), names
assert doc["data_file_size"] == doc["file_size"] - doc["base"] == doc["next_offset"]
assert doc["launcher"] == "posix", doc["launcher"]
assert all(m["past_end"] is False and "sha256" not in m for m in doc["members"])

# Each member's SHA-256, as hashlib computes it from the file's bytes.
with open(SHOW, "rb") as f:
    show = f.read()
doc = list_json(SHOW, "--sha256")
for member in doc["members"]:
    data = show[member["position"]:member["position"] + member["size"]]
    assert member["sha256"] == hashlib.sha256(data).hexdigest(), member

# Several files: an array of the documents, in argument order.
docs = list_json([SHOW, SHOW])
assert isinstance(docs, list) and len(docs) == 2 and docs[0] == docs[1] and docs[0]["file"] == SHOW
print("list --json read back: ok")
