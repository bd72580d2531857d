#!/usr/bin/env python3
"""Draws the programs' pictures: the icons, the logo and the button picture.

Run from the repository's top folder when a picture is to change; the
results are committed, so building needs no Python.
"""
import struct

# A heart over a harbour wave: the word mark's symbol.
HEART = [
    "................",
    "................",
    "...XXX....XXX...",
    "..XXXXX..XXXXX..",
    ".XXXXXXXXXXXXXX.",
    ".XXXXXXXXXXXXXX.",
    ".XXXXXXXXXXXXXX.",
    "..XXXXXXXXXXXX..",
    "...XXXXXXXXXX...",
    "....XXXXXXXX....",
    ".....XXXXXX.....",
    "......XXXX......",
    ".......XX.......",
    "................",
    "~~~..~~~..~~~..~",
    ".~~~..~~~..~~~..",
]

# "KH" in a 5x7 cell font, for the 32 x 32 word mark.
KH = [
    "X...X.X...X",
    "X..X..X...X",
    "X.X...X...X",
    "XX....XXXXX",
    "X.X...X...X",
    "X..X..X...X",
    "X...X.X...X",
]

RED = (0xC8, 0x20, 0x3C)
BLUE = (0x1E, 0x5A, 0xA0)
WHITE = (0xFF, 0xFF, 0xFF)


def icon_16_rgba():
    rows = []
    for line in HEART:
        row = []
        for ch in line:
            if ch == "X":
                row.append(RED + (0xFF,))
            elif ch == "~":
                row.append(BLUE + (0xFF,))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def write_ico(path, rows):
    """One 16 x 16 image, 32 bits per pixel with alpha."""
    size = len(rows)
    pixels = b""
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = 0
        for x, px in enumerate(row):
            if px[3] == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)[:mask_stride]
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + entry + image)


def word_mark_32():
    """32 x 32: the heart scaled up above "KH" on white."""
    grid = [[WHITE] * 32 for _ in range(32)]
    for y, line in enumerate(HEART[:14]):
        for x, ch in enumerate(line):
            if ch == "X":
                # the heart, shrunk to 16 x 14 and centred at the top
                grid[1 + y][8 + x] = RED
    for y, line in enumerate(KH):
        for x, ch in enumerate(line):
            if ch == "X":
                for dx in (0, 1):
                    grid[18 + y][5 + 2 * x + dx] = BLUE
    for x in range(3, 29):
        if x % 4 != 3:
            grid[28][x] = BLUE
            grid[29][x + (1 if x < 28 else 0)] = BLUE
    return grid


def write_bmp24(path, grid):
    """Uncompressed 24 bits per pixel, bottom-up, rows padded to 4 bytes."""
    height, width = len(grid), len(grid[0])
    stride = (width * 3 + 3) & ~3
    pixels = b""
    for row in reversed(grid):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        pixels += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    write_ico("launcher/res/KindHarb.ico", icon_16_rgba())
    write_ico("installer/res/KindharbourAddon.ico", icon_16_rgba())
    write_bmp24("launcher/res/logo.bmp", word_mark_32())
    write_bmp24("deploy/Kindharbour.bmp", word_mark_32())
