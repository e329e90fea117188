#!/usr/bin/env python3
"""Writes the program's icon:
    make-icon.py OUT.ico            the Windows icon resource (16 to 64 pixels)
    make-icon.py --svg OUT.svg      the scalable icon of the Linux desktop
    make-icon.py --png SIZE OUT.png one size of the Linux desktop's icon

The icon is the outline of a mouse: a dark rounded body with a red rim and a
red line between the two buttons, the same drawing as programIcon() of the
Linux window (src/app/qt/tray_icon.cpp), on a 32-unit square. Each size is
drawn with 4 x 4 samples a pixel and stored as a 32-bit image with alpha.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64)
BODY = (20, 20, 20)
RIM = (255, 0, 0)
PEN = 2.0  # the rim and the line, in units of the 32-unit square


def rounded_rect_distance(x, y):
    """Signed distance to the body's outline: rect (7, 2) 18 x 28, radius 9."""
    cx, cy, half_w, half_h, radius = 16.0, 16.0, 9.0, 14.0, 9.0
    qx = abs(x - cx) - half_w + radius
    qy = abs(y - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def colour_at(x, y):
    """(r, g, b, alpha 0/1) of one sample, in units of the 32-unit square."""
    # The line from (16, 3) to (16, 13), square caps.
    if abs(x - 16.0) <= PEN / 2 and 3.0 - PEN / 2 <= y <= 13.0 + PEN / 2:
        return RIM + (1,)
    distance = rounded_rect_distance(x, y)
    if abs(distance) <= PEN / 2:
        return RIM + (1,)
    if distance < 0:
        return BODY + (1,)
    return (0, 0, 0, 0)


def draw(size, samples=4):
    """Rows from the top, each pixel (b, g, r, a)."""
    scale = 32.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            red = green = blue = cover = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    r, g, b, a = colour_at(x, y)
                    red, green, blue, cover = red + r * a, green + g * a, blue + b * a, cover + a
            if cover == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(blue / cover), round(green / cover), round(red / cover),
                            round(255 * cover / samples**2)))
        rows.append(row)
    return rows


def icon_image(size):
    """One image of the .ico: a BITMAPINFOHEADER, the colours bottom-up, the mask."""
    rows = draw(size)
    colours = b"".join(bytes(pixel) for row in reversed(rows) for pixel in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colours) + len(mask), 0, 0, 0, 0)
    return header + colours + bytes(mask)


def svg():
    """The same drawing as vector outlines."""
    body = "#%02x%02x%02x" % BODY
    rim = "#%02x%02x%02x" % RIM
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
        f'  <rect x="7" y="2" width="18" height="28" rx="9" ry="9" fill="{body}"'
        f' stroke="{rim}" stroke-width="{PEN:g}"/>\n'
        f'  <line x1="16" y1="3" x2="16" y2="13" stroke="{rim}" stroke-width="{PEN:g}"'
        ' stroke-linecap="square"/>\n'
        "</svg>\n")


def png(size):
    """A PNG file of one size: 8-bit RGBA, unfiltered rows."""
    raw = b"".join(b"\0" + b"".join(bytes((r, g, b, a)) for (b, g, r, a) in row)
                   for row in draw(size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if sys.argv[1] == "--svg":
        with open(sys.argv[2], "w", encoding="utf-8") as file:
            file.write(svg())
        return
    if sys.argv[1] == "--png":
        with open(sys.argv[3], "wb") as file:
            file.write(png(int(sys.argv[2])))
        return
    images = [icon_image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as file:
        file.write(out)


if __name__ == "__main__":
    main()
