"""Writes the 24-bit bitmaps the res/make_*.py scripts draw: 16 x 16 pictures
side by side, bottom-up rows padded to four bytes."""
import struct


def write_bmp(path, pictures):
    """pictures: functions (x, y) -> (r, g, b) in 0..15, side by side."""
    width, height = 16 * len(pictures), 16
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pictures[x // 16](x % 16, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - len(row)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)
