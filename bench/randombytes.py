#!/usr/bin/env python3
"""Writes COUNT pseudo-random bytes to standard output, the same bytes for
the same COUNT and SEED on every run: python3 randombytes.py COUNT SEED"""
import random
import sys

count, seed = int(sys.argv[1]), sys.argv[2]
generator = random.Random(seed)
out = sys.stdout.buffer
piece = 1 << 24
while count > 0:
    n = min(count, piece)
    out.write(generator.randbytes(n))
    count -= n
