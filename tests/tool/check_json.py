#!/usr/bin/env python3
"""Reads `ferrolith check --json` back with Python's json module and holds
it against the same file's `check` lines and `list --json`: sound or not and
the exit status, the base, each fault split into where and field (none for
a fault of no field), the member
count on a header cut short and on a MemberCount over 100, a folder name
with hostile bytes, and several files as one array with the unreadable one
as an element of its own.
Usage: check_json.py FERROLITH"""
import json
import os
import subprocess
import sys
import tempfile

FERROLITH = sys.argv[1]
BASE, MEMBER_COUNT, RESERVED, FIRST_ENTRY = 4096, 327, 329, 337


def run(*args):
    return subprocess.run([FERROLITH, *args], capture_output=True, check=False)


def check_json(*args):
    done = run("check", "--json", *args)
    return done.returncode, json.loads(done.stdout.decode("ascii"))


def agrees_with_check(doc, path, *options):
    """The faults are check's lines, split at their first two ": "."""
    lines = run("check", *options, path).stdout.decode("latin-1").splitlines()
    prefix = path + ": "
    assert all(line.startswith(prefix) for line in lines), lines
    assert [f["message"] for f in doc["faults"]] == [line[len(prefix):] for line in lines[:-1]], (doc, lines)
    assert lines[-1].startswith(prefix + ("sound: " if doc["sound"] else "not sound: ")), lines[-1]
    for fault in doc["faults"]:
        where = fault["where"] + ": "
        assert fault["message"].startswith(where), fault
        if fault["field"] is not None:
            assert fault["message"].startswith(where + fault["field"] + ": "), fault


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


with tempfile.TemporaryDirectory() as work:
    image = write(os.path.join(work, "image"), b"L" * 100)
    members = [write(os.path.join(work, name), data) for name, data in [("A.TXT", b"abc"), ("EMPTY.TXT", b"")]]
    sound = os.path.join(work, "sound", "tolvreen.exe")
    os.makedirs(os.path.dirname(sound))
    subprocess.run([FERROLITH, "pack", "-q", "-o", sound, "--launcher", image, "--base", str(BASE), "--partial",
                    *members], check=True)
    with open(sound, "rb") as f:
        packed = f.read()

    def changed(name, at, data, cut=None):
        edited = bytearray(packed)
        edited[BASE + at:BASE + at + len(data)] = data
        return write(os.path.join(work, name, "tolvreen.exe"), bytes(edited[:cut]))

    status, doc = check_json("--partial", sound)
    assert status == 0, status
    assert doc == {"file": sound, "sound": True, "launcher": None, "base": BASE, "found_by_title": True,
                   "members": 2, "faults": []}, doc
    agrees_with_check(doc, sound, "--partial")

    # Unsound files, each with the member count and the faults it must show.
    cases = [
        ("reserved", changed("reserved", RESERVED, b"\x01"), 2, [("header", "Reserved")]),
        ("count-101", changed("count-101", MEMBER_COUNT, (101).to_bytes(2, "little")), 100,
         [("header", "MemberCount")]),
        ("cut", changed("cut", 0, b"", cut=BASE + 1000), 0, [("header", "cut short")]),
        # A message with more ": " in it than the two that end where and
        # field.
        ("control", changed("control", FIRST_ENTRY, b"\x03A\x1fB"), 2, [("entry 1", "Name, Ext")]),
        # A fault of no field: WHERE and what is wrong.
        ("after", write(os.path.join(work, "after", "tolvreen.exe"), packed + b"zz"), 2, [("data file", None)]),
    ]
    for name, path, count, first in cases:
        status, doc = check_json("--partial", path)
        assert status == 1, (name, status)
        assert (doc["file"], doc["sound"], doc["base"], doc["members"]) == (path, False, BASE, count), (name, doc)
        assert [(f["where"], f["field"]) for f in doc["faults"][:len(first)]] == first, (name, doc["faults"])
        agrees_with_check(doc, path, "--partial")
        # Without --partial the missing members come on top, each named.
        status, whole = check_json(path)
        assert status == 1 and whole["faults"][:len(doc["faults"])] == doc["faults"], (name, whole)
        missing = [f["field"] for f in whole["faults"][len(doc["faults"]):]]
        assert all(f["where"] == "members" for f in whole["faults"][len(doc["faults"]):]), whole
        assert (missing == [] if name == "cut" else "READER.EXE" in missing and "R7.BIN" in missing), (name, missing)
        # The member count is list's, where list reads the header at all.
        listed = run("list", "--json", path)
        if name == "cut":
            assert listed.returncode == 1, listed
        else:
            assert len(json.loads(listed.stdout)["members"]) == count, name

    # A folder name of hostile bytes comes back byte for byte.
    folder = os.path.join(work.encode(), b'q"b\\s\x01\x7f\xc3\xa9')
    hostile = os.path.join(folder, b"tolvreen.exe")
    os.makedirs(folder)
    write(hostile, packed)
    status, doc = check_json("--partial", hostile)
    assert status == 0 and doc["file"].encode("latin-1") == hostile, doc

    # Several files: one array in order, the unreadable one with its error,
    # and the worst status.
    done = run("check", "--json", "--partial", sound, image, sound)
    docs = json.loads(done.stdout)
    assert done.returncode == 1, done.returncode
    assert [d["file"] for d in docs] == [sound, image, sound], docs
    assert docs[0] == docs[2] and docs[0]["sound"] is True
    assert docs[1] == {"file": image, "error": "not a launcher file (no data file found)"}, docs[1]
    assert done.stderr.decode() == "ferrolith: " + image + ": not a launcher file (no data file found)\n", done.stderr
    status, doc = check_json(image)
    assert status == 1 and doc == docs[1], doc

print("check --json read back: ok")
