#!/bin/sh
# Writes, in the current folder, RES files of big pictures that fit in under 1 MB (for
# PictureChoiceWidgetFigures): GIFs of 4000 x 4000 and 5792 x 5792 and an animated GIF, RLE8 bitmaps of
# 5792 x 5792 and 4000 x 8000, a JPEG of 5792 x 5792 under a JPEG type and under RCDATA.
# Needs ImageMagick's convert, x86_64-w64-mingw32-windres and python3.
set -e
convert -size 4000x4000 xc:black -type palette big4k.gif
convert -size 2000x2000 xc:white xc:black xc:red xc:blue -set delay 20 -loop 0 anim2k.gif
convert -size 5792x5792 xc:black -type palette big.gif
convert -size 5792x5792 gradient:red-blue -quality 30 big.jpg
printf '1 GIF "big4k.gif"\n2 GIF "anim2k.gif"\n' > gif4k.rc
printf '1 GIF "big.gif"\n' > gifbig.rc
printf '1 JPEG "big.jpg"\n' > jpg.rc
printf '1 RCDATA "big.jpg"\n' > rcjpg.rc
x86_64-w64-mingw32-windres -O res gif4k.rc -o gif-4k.res
x86_64-w64-mingw32-windres -O res gifbig.rc -o gif-big.res
x86_64-w64-mingw32-windres -O res jpg.rc -o jpg-5792.res
x86_64-w64-mingw32-windres -O res rcjpg.rc -o rcdata-jpg-5792.res
rm -f gif4k.rc gifbig.rc jpg.rc rcjpg.rc
python3 - <<'PY'
import struct
def ident(v): return struct.pack('<HH', 0xFFFF, v)
def entry(kind, name, data, flags=0x1030, lang=0x409):
    head = ident(kind) + ident(name) + struct.pack('<IHHII', 0, flags, lang, 0, 0)
    out = struct.pack('<II', len(data), 8 + len(head)) + head + data
    return out + b'\0' * (-len(out) % 4)
def rle8(w, h):
    rows = bytearray()
    for y in range(h):
        x, c = 0, (y // 64) % 2
        while x < w:
            n = min(255, w - x); rows += bytes([n, c]); x += n; c ^= 1
        rows += b'\0\0'
    rows += b'\0\1'
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 1, len(rows), 2835, 2835, 2, 0)
    return info + struct.pack('<II', 0, 0x00FF8000) + bytes(rows)
open('bmp-rle8-5792.res', 'wb').write(entry(0, 0, b'', 0, 0) + entry(2, 1, rle8(5792, 5792)) + entry(2, 2, rle8(4000, 8000)))
PY
