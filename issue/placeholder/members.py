#!/usr/bin/env python3
"""Writes the stand-in data members of the show into a folder: the two
pictures (IFF FORM PBM, 320 x 200, 256 colours, ByteRun1), the issue's text
R7.BIN (760 records of 78 bytes) and the author's note TEXT.PAS."""
import struct
import sys


def chunk(kind, data):
    pad = b"\0" if len(data) % 2 else b""
    return kind + struct.pack(">I", len(data)) + data + pad


def byterun1(row):
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run > 1:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128 and (i + 1 >= len(row) or row[i + 1] != row[i]):
            i += 1
        out += bytes([i - start - 1]) + row[start:i]
    return bytes(out)


def picture(seed):
    width, height = 320, 200
    bmhd = struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, 8, 0, 1, 0, 0, 10, 11, width, height)
    cmap = bytes(((i * seed) % 256, i, 255 - i)[k] for i in range(256) for k in range(3))
    body = b"".join(byterun1(bytes(((x // 20) * seed + y // 25) % 256 for x in range(width)))
                    for y in range(height))
    form = b"PBM " + chunk(b"BMHD", bmhd) + chunk(b"CMAP", cmap) + chunk(b"BODY", body)
    return chunk(b"FORM", form)


def records(lines):
    out = bytearray()
    for line in lines[:760]:
        text = line.encode("cp437")[:77]
        out += bytes([len(text)]) + text + bytes(77 - len(text))
    out += bytes(78 * (760 - min(len(lines), 760)))
    return bytes(out)


def main(folder):
    with open(f"{folder}/CHICK.LBM", "wb") as f:
        f.write(picture(3))
    with open(f"{folder}/L3.LBM", "wb") as f:
        f.write(picture(7))
    with open(f"{folder}/R7.BIN", "wb") as f:
        f.write(records(["the issue's text goes here.", "", "(a stand-in for now)"]))
    with open(f"{folder}/TEXT.PAS", "wb") as f:
        f.write(b"A note from the author.\r\nThanks for reading.\r\n")


if __name__ == "__main__":
    main(sys.argv[1])
