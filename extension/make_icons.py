#!/usr/bin/env python3
"""Writes the extension's icons, 16, 32, 48 and 128 pixels square, as PNG:
the program's own icon (app/make_icon.py draws it on a 32 x 32 grid), each
pixel of the grid scaled to the size, so that every size shows the same
picture.

Usage: make_icons.py APP_ICON_SCRIPT OUTPUT_DIR
"""
import importlib.util
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 128)


def load(path):
    spec = importlib.util.spec_from_file_location("make_icon", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(icon, size):
    grid = icon.SIZE
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            rows.extend(icon.PALETTE[icon.pixel(x * grid // size, y * grid // size)])
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def main():
    icon = load(sys.argv[1])
    os.makedirs(sys.argv[2], exist_ok=True)
    for size in SIZES:
        with open(os.path.join(sys.argv[2], f"{size}.png"), "wb") as out:
            out.write(png(icon, size))


if __name__ == "__main__":
    main()
