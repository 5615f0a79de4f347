#!/usr/bin/env python3
"""Writes the application icon: one 32 x 32 image, 16 colours (4 bits per
pixel, the standard 16-colour palette), every pixel opaque.

A blue tile with a white arrow pointing down onto a yellow bar: a download.
Usage: make_icon.py OUTPUT.ico
"""
import struct
import sys

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
NAVY, GRAY, YELLOW, BLUE, WHITE = 4, 8, 11, 12, 15
SIZE = 32


def pixel(x, y):
    """Colour index at (x, y), y counted from the top."""
    if x in (0, SIZE - 1) or y in (0, SIZE - 1):
        return NAVY
    if 8 <= x <= 23 and 24 <= y <= 27:
        return YELLOW
    if 13 <= x <= 18 and 4 <= y <= 13:
        return WHITE
    # The arrow head: rows 14 to 21 narrow by one pixel a side each row.
    if 14 <= y <= 21 and abs(x - 15.5) <= 21.5 - y:
        return WHITE
    return BLUE


def image():
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    rows = []
    for y in reversed(range(SIZE)):  # bottom-up
        row = bytearray()
        for x in range(0, SIZE, 2):
            row.append(pixel(x, y) << 4 | pixel(x + 1, y))
        rows.append(bytes(row))
    colours = b"".join(rows)
    mask = bytes(SIZE * SIZE // 8)  # all opaque; rows are already 32-bit aligned
    return header + palette + colours + mask


def main():
    data = image()
    assert len(data) == 744, len(data)
    icon_dir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(data), 6 + 16)
    with open(sys.argv[1], "wb") as out:
        out.write(icon_dir + entry + data)


if __name__ == "__main__":
    main()
