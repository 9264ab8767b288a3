#!/usr/bin/env python3
# Writes modules whose pictures claim far more pixels than their bytes: icons, an animated icon and a GIF
# of 8192 x 8192 zeros. Run: make-hostile-modules.py FOLDER (the outputs go to fuzz/corpus/res).
import struct, sys, zlib

def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)
def pad4(b): return b + b'\0' * (-len(b) % 4)
def ident(v):
    if isinstance(v, int): return u16(0xFFFF) + u16(v)
    return v.encode('utf-16-le') + b'\0\0'
def entry(typ, name, data, lang=0x409):
    names = pad4(ident(typ) + ident(name))
    return u32(len(data)) + u32(8 + len(names) + 16) + names + u32(0) + u16(0x1030) + u16(lang) + u32(0) + u32(0) + pad4(data)
blank = u32(0) + u32(32) + u16(0xFFFF) + u16(0) + u16(0xFFFF) + u16(0) + b'\0' * 16

def png(width, height):
    def chunk(kind, data): return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    row = b'\0' * (1 + 4 * width)
    z = zlib.compressobj(9)
    idat = b''.join(z.compress(row) for _ in range(height)) + z.flush()
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', idat) + chunk(b'IEND', b''))

def group(count, image_bytes):
    out = u16(0) + u16(1) + u16(count)
    for i in range(count):
        out += bytes([0, 0, 0, 0]) + u16(1) + u16(32) + u32(image_bytes) + u16(i + 1)
    return out

def ico_file(image):
    return u16(0) + u16(1) + u16(1) + bytes([0, 0, 0, 0]) + u16(1) + u16(32) + u32(len(image)) + u32(22) + image

def riff_chunk(kind, data): return kind + u32(len(data)) + pad4(data) if len(data) % 2 == 0 else kind + u32(len(data)) + data + b'\0'

def ani(frames):
    anih = u32(36) + u32(len(frames)) + u32(len(frames)) + u32(0) * 4 + u32(10) + u32(1)
    fram = b'fram' + b''.join(riff_chunk(b'icon', f) for f in frames)
    body = b'ACON' + riff_chunk(b'anih', anih) + riff_chunk(b'LIST', fram)
    return b'RIFF' + u32(len(body)) + body

def lzw_zeros(pixels):
    # The codes a greedy encoder gives for Pixels zero indices (minimum code size 2): strings one longer
    # each time until the table is full, then the longest one over and over, no clear code after the first.
    out, acc, bits = bytearray(), 0, 0
    def put(code, size):
        nonlocal acc, bits
        acc |= code << bits
        bits += size
        while bits >= 8:
            out.append(acc & 0xFF); acc >>= 8; bits -= 8
    size, next_code, left, length = 3, 6, pixels, 1
    put(4, size)
    while left > 0:
        take = min(length, left)
        put(0 if take == 1 else take + 4, size)
        left -= take
        if next_code < 4096:
            next_code += 1
            if next_code > (1 << size) and size < 12: size += 1
            length += 1
        length = min(length, 4091)
    put(5, size)
    if bits: out.append(acc & 0xFF)
    return bytes(out)

def gif(width, height, frames):
    data = lzw_zeros(width * height)
    blocks = b''.join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b'\0'
    frame = b',' + u16(0) + u16(0) + u16(width) + u16(height) + b'\0' + b'\x02' + blocks
    return b'GIF89a' + u16(width) + u16(height) + b'\x80\0\0' + b'\0\0\0\xff\xff\xff' + frame * frames + b';'

folder = sys.argv[1]
big = png(8192, 8192)
def write(name, data): open(f'{folder}/{name}', 'wb').write(data)
write('module--res-icon-png-8192-zeros.res', blank + entry(3, 1, big) + entry(14, 1, group(1, len(big))))
write('module--res-ani-png-8192-zeros-x2.res', blank + entry(22, 1, ani([ico_file(big)] * 2)))
write('module--res-gif-8192-zeros-x8.res', blank + entry('GIF', 1, gif(8192, 8192, 8)))
