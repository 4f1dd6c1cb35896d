#!/usr/bin/env python3
"""Writes the broken BMP files beside this script; each is named for its fault."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(w=2, h=2, bits=32, comp=0, clr_used=0, hsize=40, off=None, magic=b"BM", rows=None, extra=b""):
    rb = w * 4 if bits == 32 else ((w * bits // 8 + 3) & ~3)
    rows_bytes = bytes(rb * abs(h)) if rows is None else rows
    head = 14 + hsize + len(extra)
    info = struct.pack("<IiiHHIIiiII", hsize, w, h, 1, bits, comp, rb * abs(h), 2835, 2835, clr_used, 0)
    info += bytes(hsize - 40)
    fh = magic + struct.pack("<IHHI", head + len(rows_bytes), 0, 0, head if off is None else off)
    return fh + info + extra + rows_bytes


FIXTURES = {
    "bmp_negative_height.bmp": bmp(h=-2),
    "bmp_zero_width.bmp": bmp(w=0, rows=bytes(8)),
    "bmp_width_40000.bmp": bmp(w=40000, h=1, rows=bytes(16)),
    "bmp_area_over_2gb.bmp": bmp(w=30000, h=20000, rows=bytes(16)),
    "bmp_truncated_rows.bmp": bmp(w=3, h=4, bits=24, rows=bytes(12)),
    "bmp_truncated_header.bmp": bmp()[:30],
    "bmp_truncated_masks.bmp": bmp(comp=3, clr_used=3, rows=b"", extra=struct.pack("<I", 0x00FF0000)),
    "bmp_bitfields_without_masks.bmp": bmp(comp=3, clr_used=0),
    "bmp_bitfields_other_masks.bmp": bmp(comp=3, clr_used=3, extra=struct.pack("<III", 0xFF, 0xFF00, 0xFF0000)),
    "bmp_compression_rle.bmp": bmp(bits=24, comp=1),
    "bmp_header_108.bmp": bmp(hsize=108),
    "bmp_8_bit.bmp": bmp(bits=8, clr_used=256, extra=bytes(1024)),
    "bmp_wrong_magic.bmp": bmp(magic=b"BA"),
    "bmp_offset_past_end.bmp": bmp(off=0x7FFFFFFF),
}

if __name__ == "__main__":
    for name, data in FIXTURES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
