#!/usr/bin/env python3
"""Draws the type icons of the attachment manager: a page with a folded corner, a band in the
type's colour and the extension in block letters. Run from the repository root; writes
resources/Filetype/<.ext>.png and the fallback .new.png."""
import os
import struct
import zlib

SIZE = 96
FONT = {  # 5 x 7 block letters
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'G': ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'I': ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    'J': ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'W': ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    'Z': ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
}
TYPES = {
    '.zip': (0xb0, 0x7a, 0x1c), '.rar': (0x8e, 0x3b, 0x9e), '.txt': (0x60, 0x6a, 0x78),
    '.xls': (0x1d, 0x7a, 0x45), '.xlsx': (0x1d, 0x7a, 0x45), '.doc': (0x2b, 0x57, 0xb4),
    '.docx': (0x2b, 0x57, 0xb4), '.pdf': (0xc6, 0x28, 0x28), '.rtf': (0x3d, 0x6f, 0x9e),
    '.htm': (0xe0, 0x6c, 0x10), '.html': (0xe0, 0x6c, 0x10), '.new': (0x80, 0x80, 0x80),
    # Pictures, for those the server has no smaller picture of (or that do not decode).
    '.jpg': (0x00, 0x89, 0x7b), '.jpeg': (0x00, 0x89, 0x7b), '.png': (0x00, 0x89, 0x7b), '.gif': (0x00, 0x89, 0x7b),
    '.bmp': (0x00, 0x89, 0x7b), '.ico': (0x00, 0x89, 0x7b), '.tif': (0x00, 0x89, 0x7b), '.tiff': (0x00, 0x89, 0x7b),
    '.emf': (0x5b, 0x4b, 0xa8), '.wmf': (0x5b, 0x4b, 0xa8),
}


def png(pixels):
    raw = b''.join(b'\x00' + bytes(c for p in row for c in p) for row in pixels)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    head = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def draw(ext, colour):
    clear, white, edge = (0, 0, 0, 0), (255, 255, 255, 255), (0x90, 0x98, 0xa4, 255)
    px = [[clear] * SIZE for _ in range(SIZE)]
    left, right, top, bottom, fold = 16, 80, 6, 90, 18
    for y in range(top, bottom):
        for x in range(left, right):
            if x - (right - fold) > y - top:  # the cut corner
                continue
            border = x in (left, right - 1) or y in (top, bottom - 1) or x - (right - fold) == y - top
            px[y][x] = edge if border else white
    for y in range(top, top + fold):  # the folded flap
        for x in range(right - fold, right - fold + (y - top) + 1):
            px[y][x] = (0xd8, 0xdc, 0xe2, 255)
    band = colour + (255,)
    for y in range(50, 74):
        for x in range(8, 88):
            px[y][x] = band
    text = ext.lstrip('.').upper()
    scale = 3 if len(text) <= 3 else 2
    width = len(text) * 6 * scale - scale
    x0, y0 = (SIZE - width) // 2, 62 - 7 * scale // 2
    for i, ch in enumerate(text):
        for r, bits in enumerate(FONT[ch]):
            for c, bit in enumerate(bits):
                if bit == '1':
                    for dy in range(scale):
                        for dx in range(scale):
                            px[y0 + r * scale + dy][x0 + (i * 6 + c) * scale + dx] = white
    return png(px)


def main():
    out = os.path.join('resources', 'Filetype')
    os.makedirs(out, exist_ok=True)
    for ext, colour in TYPES.items():
        with open(os.path.join(out, ext + '.png'), 'wb') as f:
            f.write(draw(ext, colour))


if __name__ == '__main__':
    main()
