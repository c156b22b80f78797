#!/usr/bin/env python3
"""Writes qor_installer.ico, a placeholder program icon (a blue disc with a white ring) at 16, 32 and
48 pixels, until one is made from icons/installer.png. Usage: make_placeholder_icon.py OUTPUT.ico"""
import struct
import sys


def pixel(x, y, size):
    centre = (size - 1) / 2
    distance = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5 / (size / 2)
    if distance > 0.95:
        return (0, 0, 0, 0)
    if 0.45 < distance < 0.65:
        return (255, 255, 255, 255)
    return (0x2B, 0x6C, 0xC4, 255)  # r, g, b, a


def bitmap(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):  # bottom-up rows
        rows.append(b"".join(struct.pack("BBBB", b, g, r, a) for r, g, b, a in (pixel(x, y, size) for x in range(size))))
    mask_row = b"\0" * (((size + 31) // 32) * 4)  # the alpha channel decides; the mask stays clear
    return header + b"".join(rows) + mask_row * size


def icon(sizes):
    images = [bitmap(size) for size in sizes]
    offset = 6 + 16 * len(sizes)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return struct.pack("<HHH", 0, 1, len(sizes)) + entries + b"".join(images)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(icon([16, 32, 48]))
