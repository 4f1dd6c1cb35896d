#!/usr/bin/env python3
"""Writes the broken palette files beside this script (each named for its fault)
and the small good samples into ../swatch/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
GOOD = os.path.join(HERE, "..", "swatch")


def lpl(count, colours=b"", tag=b"LPAL", sizes=(16, 16, 8, 4)):
    return tag + struct.pack("<I4BiI", (12 + 4 * max(count, 0)) & 0xFFFFFFFF, *sizes, count, 0) + colours


def aco(version, count, records=b""):
    return struct.pack(">HH", version, count) + records


def aco_rec(space, w, x, y, z=0):
    return struct.pack(">5H", space, w, x, y, z)


BAD = {
    "swatch_lpl_wrong_tag.lpl": lpl(1, bytes(4), tag=b"LPAX"),
    "swatch_lpl_truncated_header.lpl": lpl(1, bytes(4))[:12],
    "swatch_lpl_count_zero.lpl": lpl(0, bytes(8)),
    "swatch_lpl_count_negative.lpl": lpl(-5, bytes(8)),
    "swatch_lpl_huge_count_no_colours.lpl": lpl(0x7FFFFFFF),
    "swatch_lpl_huge_count_two_colours.lpl": lpl(0x7FFFFFFF, bytes([1, 2, 3, 0, 4, 5, 6, 0])),
    "swatch_lpl_odd_colour_bytes.lpl": lpl(2, bytes(6)),
    "swatch_aco_truncated_header.aco": b"\x00",
    "swatch_aco_version_2.aco": aco(2, 1, aco_rec(0, 65535, 0, 0)),
    "swatch_aco_truncated_record.aco": aco(1, 3, aco_rec(0, 65535, 0, 0) + bytes(5)),
    "swatch_aco_unknown_spaces.aco": aco(1, 2, aco_rec(7, 1, 2, 3) + aco_rec(65535, 1, 2, 3)),
    "swatch_aco_huge_count.aco": aco(1, 65535, aco_rec(8, 10000, 0, 0)),
    "swatch_txt_no_line_end.txt": b"ROWS 2\r\nR:1, G:2, B:3",
    "swatch_txt_binary_garbage.txt": bytes(range(256)) * 3,
    "swatch_txt_huge_numbers.txt": b"ROWS 99999999999999999999\rR:99999999999999999999 G:4294967296\r",
    "swatch_txt_keyword_at_end.txt": b"R:1\nWIDTH ",
    "swatch_pcs_empty.pcs": b"",
}

GOOD_FILES = {
    "four_spaces.aco": aco(1, 4, aco_rec(0, 65535, 32768, 0) + aco_rec(1, 0, 65535, 65535)
                           + aco_rec(2, 65535, 65535, 65535, 65535) + aco_rec(8, 5000, 0, 0)),
    "three.lpl": lpl(3, bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0])),
    "three.txt": b"ROWS 1\r\nCOLS 3\r\nWIDTH 12\r\nHEIGHT 12\r\nTEXTHEIGHT 0\r\nSPACING 1\r\n"
                 b"R:255, G:000, B:000\r\nR:000, G:255, B:000\r\nR:000, G:000, B:255\r\n",
}

if __name__ == "__main__":
    for name, data in BAD.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    os.makedirs(GOOD, exist_ok=True)
    for name, data in GOOD_FILES.items():
        with open(os.path.join(GOOD, name), "wb") as f:
            f.write(data)
