#!/usr/bin/env python3
"""Writes the broken version-1.1 event files beside this script; each is named for its fault."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def op(v, *payload):
    return struct.pack("<H", v) + bytes(payload)


def create(w=8, h=8):
    return struct.pack("<HHH", 512, w, h)


END = op(65535)
PEN = bytes([0, 255, 0, 0, 0]) + struct.pack("<6H", 256, 512, 256, 0, 0, 0)

FILES = {
    "qze_first_opcode_515.qze": struct.pack("<HHH", 515, 8, 8) + END,
    "qze_no_end_marker.qze": create() + op(516),
    "qze_unknown_opcode_600.qze": create() + op(600) + END,
    "qze_marker_784.qze": create() + op(784) + END,
    "qze_15_markers.qze": create() + b"".join(op(m) for m in range(768, 783)) + END,
    "qze_marker_twice_one_missing.qze": create() + b"".join(op(m) for m in list(range(768, 783)) + [768]) + END,
    "qze_payload_cut_short.qze": create() + op(293, 0, 1),
    # The count says three points, one follows.
    "qze_stroke_count_past_end.qze": create() + op(0) + PEN + struct.pack("<hhhH", 1, 1, 1024, 3) +
    struct.pack("<hhh", 2, 2, 1024) + END,
    # 65535 points announced, ten given.
    "qze_polygon_65535_points_cut.qze": create() + op(297, 0) + struct.pack("<H", 65535) + bytes(40) + END,
}

if __name__ == "__main__":
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
