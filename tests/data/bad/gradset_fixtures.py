#!/usr/bin/env python3
# Writes the broken gradient set files next to this script.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(tag=b"GRST", length=24, version=2, count=1, flags=0, cur=0, special=0xFFFF):
    return tag + struct.pack("<IHHIHH", length, version, count, flags, cur, special) + bytes(12)


def stop(r, g, b, marker=255, width=0x10000, enable=1, used=1):
    return struct.pack("<BBBBiBBBBiii", enable, used, 0, 255, 0, r, g, b, marker, width, 0, 0)


def grad(stops, name="a".encode("utf-16-le"), version=2, name_len=None, extra_len=0):
    n = len(name)
    pad = (4 - n % 4) % 4
    body = b"".join(stops)
    length = 28 + n + pad + len(body) + extra_len
    nl = n if name_len is None else name_len
    fixed = b"LGRD" + struct.pack("<IHHHHHH", length, 0, version, 0, 0, 0, 1) + bytes(10)
    fixed += struct.pack("<HHH", len(stops), 24, nl)
    return fixed + name + bytes(pad) + body


TWO = [stop(0, 0, 0), stop(255, 255, 255)]

FILES = {
    "gradset_truncated_header.lgs": header()[:20],
    "gradset_wrong_tag.lgs": header(tag=b"GRSX") + grad(TWO),
    "gradset_header_length_20.lgs": header(length=20) + grad(TWO),
    "gradset_version_3.lgs": header(version=3) + grad(TWO),
    "gradset_count_zero.lgs": header(count=0) + grad(TWO),
    "gradset_chunk_longer_than_file.lgs": header() + grad(TWO, extra_len=1000),
    "gradset_truncated_chunk_head.lgs": header() + b"LGRD",
    "gradset_one_stop_only.lgs": header() + grad(TWO[:1]),
    "gradset_name_past_chunk.lgs": header() + grad(TWO, name_len=400),
    "gradset_record_version_3.lgs": header() + grad(TWO, version=3),
    "gradset_unknown_chunk_only.lgs": header() + b"XXXX" + struct.pack("<I", 8) + bytes(8),
    "gradset_too_many_stops.lgs": header() + grad([stop(1, 2, 3)] * 2731),
    "gradset_short_fixed_part.lgs": header() + b"LGRD" + struct.pack("<I", 4) + bytes(4),
}

if __name__ == "__main__":
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
