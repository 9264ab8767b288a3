#!/bin/sh
# Writes, in the current folder, the hostile modules that PictureChoiceWidgetFigures --gestures edits, one
# case a RES file (each small on the disk, big once decoded), and a picture for the bitmap editor's Load image:
#   png-grey-16384.png           a grey PNG of 16384 x 16384 (256 KB), loaded into a small bitmap
#   rcdata-png-4096-x300.res     300 RCDATA PNGs of 4096 x 4096 (palette PNGs, 5 MB)
#   bmp-rle8-5792.res            an RLE8 bitmap of 5792 x 5792
#   bmp-rle8-4000x8000.res       an RLE8 bitmap of 4000 x 8000
#   bmp-32-4000x8000.res         a 32-bit bitmap of 4000 x 8000 (122 MB: its pixels as they are)
#   bmp-24-4000x8000.res         a 24-bit bitmap of 4000 x 8000 (96 MB)
#   gif-4000.res                 a GIF of 4000 x 4000 (white, a black corner: the pen's colour is in its palette)
#   gif-frames-40000.res         a GIF of 40,000 frames of 1 x 1
#   dlg-monthcal-2000.res        a dialog of 2,000 month calendar controls
#   mht-png5792-x7.res           a web archive (HTML type) of a page showing seven cid: PNGs of 5792 x 5792
#   jpg-pcmyk-5792.res           a progressive CMYK JPEG of 5792 x 5792
#   text-oneword-1m.res          a text resource of one line of 1 MB
#   html-oneline-1m.res          an HTML page of 1 MB on one line
#   str-langs-5000.res           one string table in 5,000 languages (its variants list)
# Needs ImageMagick's convert, x86_64-w64-mingw32-windres and python3.
set -e
convert -size 4000x4000 xc:white -fill black -draw 'rectangle 0,0 63,63' -type palette gif4000.gif
convert -size 5792x5792 gradient:red-blue -colorspace CMYK -interlace JPEG -quality 30 pcmyk.jpg
# ImageMagick's policy can refuse a size and still leave an empty file behind: every picture is read back.
for f in gif4000.gif pcmyk.jpg; do
  if [ ! -s "$f" ] || ! identify "$f" >/dev/null 2>&1; then echo "make-gesture-modules: $f was not made (ImageMagick's policy?)" >&2; exit 1; fi
done
python3 - <<'PY'
import base64, struct, zlib

def ident(v): return struct.pack('<HH', 0xFFFF, v)
def entry(kind, nm, data, flags=0x1030, lang=0x409):
    # A named type, then the name; the fixed fields start on a DWORD.
    names = (ident(kind) if isinstance(kind, int) else (kind + '\0').encode('utf-16le')) + ident(nm)
    head = names + b'\0' * (-len(names) % 4) + struct.pack('<IHHII', 0, flags, lang, 0, 0)
    out = struct.pack('<II', len(data), 8 + len(head)) + head + data
    return out + b'\0' * (-len(out) % 4)
def res(file, *entries):
    open(file, 'wb').write(entry(0, 0, b'', 0, 0) + b''.join(entries))

def chunk(kind, data): return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
# A PNG of Height rows of Row, compressed as a stream (the whole picture is never in memory).
def png(width, height, colour_type, row, palette=b''):
    z = zlib.compressobj(9)
    idat = b''.join(z.compress(b'\0' + row) for _ in range(height)) + z.flush()
    head = struct.pack('>IIBBBBB', width, height, 8, colour_type, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + (chunk(b'PLTE', palette) if palette else b'') + chunk(b'IDAT', idat) + chunk(b'IEND', b'')

open('png-grey-16384.png', 'wb').write(png(16384, 16384, 0, b'\x80' * 16384))

# The pixels are compressed once; each picture has a colour of its own in its palette.
z = zlib.compressobj(9)
idat = b''.join(z.compress(b'\0' + b'\0' * 4096) for _ in range(4096)) + z.flush()
head = chunk(b'IHDR', struct.pack('>IIBBBBB', 4096, 4096, 8, 3, 0, 0, 0))
def palette_png(i):
    colour = bytes([(i * 37 + 90) % 256, (i * 91 + 160) % 256, (i * 53 + 200) % 256])
    return b'\x89PNG\r\n\x1a\n' + head + chunk(b'PLTE', colour) + chunk(b'IDAT', idat) + chunk(b'IEND', b'')
res('rcdata-png-4096-x300.res', *[entry(10, i + 1, palette_png(i)) for i in range(300)])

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
res('bmp-rle8-5792.res', entry(2, 1, rle8(5792, 5792)))
res('bmp-rle8-4000x8000.res', entry(2, 1, rle8(4000, 8000)))

# Bands of 64 rows in two colours, opaque; written a band at a time. Bits 32 or 24 (rows padded to 4 bytes).
def bmp_rows(file, w, h, bits=32):
    stride = (w * bits + 31) // 32 * 4
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, 0, stride * h, 2835, 2835, 0, 0)
    data = len(info) + stride * h
    pad = b'\0' * (stride - w * bits // 8)
    with open(file, 'wb') as out:
        out.write(entry(0, 0, b'', 0, 0))
        names = ident(2) + ident(1)
        out.write(struct.pack('<II', data, 8 + len(names) + 16) + names + struct.pack('<IHHII', 0, 0x1030, 0x409, 0, 0))
        out.write(info)
        colours = [bytes([200, 120, 40, 255]), bytes([30, 60, 220, 255])]
        bands = [(c[:bits // 8] * w + pad) * 64 for c in colours]
        for y in range(0, h, 64): out.write(bands[(y // 64) % 2][:stride * min(64, h - y)])
        out.write(b'\0' * (-data % 4))
bmp_rows('bmp-32-4000x8000.res', 4000, 8000)
bmp_rows('bmp-24-4000x8000.res', 4000, 8000, 24)

res('gif-4000.res', entry('GIF', 1, open('gif4000.gif', 'rb').read()))

# 40,000 frames of one pixel: a graphic control block and an image of one LZW code (clear, 0, end).
frame = b'!\xf9\x04\x00\x00\x00\x00\x00' + b',\x00\x00\x00\x00\x01\x00\x01\x00\x00' + b'\x02\x02\x44\x01\x00'
gif = (b'GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff' + b'!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00'
       + frame * 40000 + b';')
res('gif-frames-40000.res', entry('GIF', 1, gif))

res('jpg-pcmyk-5792.res', entry('JPEG', 1, open('pcmyk.jpg', 'rb').read()))

picture = base64.encodebytes(png(5792, 5792, 2, bytes([40, 120, 200]) * 5792)).replace(b'\n', b'\r\n')
page = b'<html><body>' + b''.join(b'<p><img src="cid:i%d"></p>' % i for i in range(7)) + b'</body></html>'
mht = (b'MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary="BB"; type="text/html"\r\n\r\n'
       b'--BB\r\nContent-Type: text/html; charset="utf-8"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n' + page + b'\r\n'
       + b''.join(b'--BB\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-ID: <i%d>\r\n\r\n' % i
                  + picture + b'\r\n' for i in range(7)) + b'--BB--\r\n')
res('mht-png5792-x7.res', entry(23, 1, mht))

res('text-oneword-1m.res', entry('TEXT', 1, b'\xef\xbb\xbf' + b'x' * 1000000))
res('html-oneline-1m.res', entry(23, 1, b'<html><body>' + b'<p>x</p>' * 125000 + b'</body></html>'))

# Block 1 (strings 0 to 15) in languages 1 to 5000, each string naming its language.
def string_block(lang):
    out = b''
    for i in range(16):
        text = ('lang %d string %d' % (lang, i)).encode('utf-16le')
        out += struct.pack('<H', len(text) // 2) + text
    return out
res('str-langs-5000.res', *[entry(6, 1, string_block(lang), lang=lang) for lang in range(1, 5001)])

open('monthcal.rc', 'w').write('1 DIALOGEX 0, 0, 400, 300\nSTYLE 0x80C80040\nCAPTION "Many"\nFONT 8, "MS Shell Dlg"\nBEGIN\n'
    + ''.join('  CONTROL "", %d, "SysMonthCal32", 0x50010000, %d, %d, 9, 5\n' % (1000 + i, (i % 40) * 10, (i // 40) * 6)
              for i in range(2000)) + 'END\n')
PY
x86_64-w64-mingw32-windres -O res monthcal.rc -o dlg-monthcal-2000.res
rm -f gif4000.gif pcmyk.jpg monthcal.rc
# Every module named above must be there and hold more than its RES header.
for f in png-grey-16384.png rcdata-png-4096-x300.res bmp-rle8-5792.res bmp-rle8-4000x8000.res bmp-32-4000x8000.res \
  bmp-24-4000x8000.res gif-4000.res gif-frames-40000.res dlg-monthcal-2000.res mht-png5792-x7.res jpg-pcmyk-5792.res \
  text-oneword-1m.res html-oneline-1m.res str-langs-5000.res; do
  size=$(stat -c %s "$f" 2>/dev/null || echo 0)
  if [ "$size" -le 64 ]; then echo "make-gesture-modules: $f is missing or empty" >&2; exit 1; fi
done
echo "make-gesture-modules: 14 modules written and checked"
