#!/usr/bin/env python3
"""Writes the broken version-1.1 image files beside this script; each is named for its fault."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(kind=0, w=2, h=1, canvas=0xFFFFFF, layers_minus_1=0, active=0, no_add=0, ev_len=0, sig="QZB2"):
    return (sig.encode("utf-16-le") + struct.pack("<IIII", kind, w, h, canvas) +
            bytes([layers_minus_1, active, no_add]) + struct.pack("<II", ev_len, 0))


def layer(packed, mode=3, trans=255, vis=1, length=None):
    return (bytes([mode, trans, vis, 0, 0, 0, 0]) +
            struct.pack("<I", len(packed) if length is None else length) + packed)


FULL = bytes([2, 1, 2, 3])  # two pixels: a 2 x 1 picture

FILES = {
    "qzb_wrong_signature.qzb": header(sig="QZB1") + layer(FULL),
    "qzb_header_cut.qzb": header()[:20],
    "qzb_runs_cut_short.qzb": header() + layer(bytes([2, 1, 2])),
    "qzb_runs_end_before_the_picture.qzb": header(w=4) + layer(FULL),
    "qzb_packed_length_past_file.qzb": header() + layer(FULL, length=0xFFFFFFFF),
    "qzb_width_zero.qzb": header(w=0) + layer(FULL),
    "qzb_width_40000.qzb": header(w=40000) + layer(FULL),
    "qzb_area_over_2gb.qzb": header(w=30000, h=20000) + layer(FULL),
    "qzb_active_layer_past_count.qzb": header(active=1) + layer(FULL),
    "qzb_blend_mode_22.qzb": header() + layer(FULL, mode=22),
    # Three literal pixels announced, four packed bytes: the bytes after them
    # (an event section) must not be read as pixels.
    "qzb_literal_past_packed_length.qzb": header(ev_len=6) + layer(bytes([252, 1, 2, 3])) + bytes(6),
    "qzb_second_layer_missing.qzb": header(layers_minus_1=1) + layer(FULL),
}

if __name__ == "__main__":
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
