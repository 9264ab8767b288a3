#!/usr/bin/env python3
"""Small swatch files as fuzz seeds: the first byte chooses the reader (0 .act, 1 .aco, 2 .pal)."""
import struct, sys, os

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

def seed(name, kind, data):
    open(os.path.join(out, name), "wb").write(bytes([kind]) + data)

def record(space, *w):
    return struct.pack(">5H", space, *(list(w) + [0] * (4 - len(w))))

def name2(text):
    units = text.encode("utf-16-be")
    return struct.pack(">HH", 0, len(text) + 1) + units + b"\0\0"

table = bytes(range(256)) * 3
seed("seed-table.act", 0, table)
seed("seed-table-count.act", 0, table + struct.pack(">HH", 16, 0xFFFF))
# Version 1 with a version-2 section that names its colours, one per colour space.
spaces = [record(0, 0xFF00, 0x8000, 0), record(1, 21845, 65535, 65535), record(2, 0, 65535, 65535, 65535),
          record(7, 5000, 0x1000, 0xF000), record(8, 5000), record(9, 0, 10000, 0, 0)]
v1 = struct.pack(">HH", 1, len(spaces)) + b"".join(spaces)
v2 = struct.pack(">HH", 2, len(spaces)) + b"".join(r + name2("c%d" % i) for i, r in enumerate(spaces))
seed("seed-v1-v2.aco", 1, v1 + v2)
seed("seed-v0.aco", 1, struct.pack(">HH", 0, 2) + record(0, 0x1100, 0x2200, 0x3300) + b"\3Red" +
     record(8, 10000) + b"\0")
seed("seed-jasc.pal", 2, b"JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n  0   0 255 9\r\n")
