#!/usr/bin/env python3
"""Writes the broken nib set files beside this script; each is named for its fault."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(count=1, version=1, tag=b"PSST", hlen=24, cur=0):
    return tag + struct.pack("<IHHHH", hlen, version, 0, count, cur) + bytes(16)


def pshp(name="", typ=0, version=2, length=None, namelen=None, maptype=3, radius=1000):
    nb = name.encode("utf-16-le")
    pad = (4 - len(nb) % 4) % 4
    f = bytearray(120)
    struct.pack_into("<HHH", f, 0, typ, len(nb) if namelen is None else namelen, version)
    struct.pack_into("<H", f, 16, maptype)
    struct.pack_into("<HHHH", f, 40, radius, 1000, 1000, 0)
    body = bytes(f) + nb + bytes(pad)
    return b"PSHP" + struct.pack("<I", len(body) if length is None else length) + body


def ltnl(kind=2, fmt=4, w=4, h=4, bsize=None, packed=bytes(8), length=None):
    d = bytearray(40)
    struct.pack_into("<HH4sIIII", d, 0, kind, fmt, b"\x5a\xc3\x17\x8e", w, h, w, h)
    struct.pack_into("<I", d, 28, w * h if bsize is None else bsize)
    body = bytes(d) + packed
    return b"LTNL" + struct.pack("<I", len(body) if length is None else length) + body


def short_record():
    b = bytearray(pshp()[: 8 + 100])
    struct.pack_into("<I", b, 4, 100)
    return bytes(b)


FILES = {
    "psh_header_short.psh": header()[:20],
    "psh_wrong_tag.psh": header(tag=b"PMST") + pshp(),
    "psh_wrong_header_length.psh": header(hlen=28) + pshp(),
    "psh_header_version_2.psh": header(version=2) + pshp(),
    "psh_count_zero.psh": header(count=0) + pshp(),
    "psh_chunk_longer_than_file.psh": header() + pshp(length=1000),
    "psh_chunk_head_cut.psh": header() + b"PSH",
    "psh_record_too_short.psh": header() + short_record(),
    "psh_name_past_chunk.psh": header() + pshp(name="ab", namelen=200),
    "psh_record_version_3.psh": header() + pshp(version=3),
    "psh_shape_type_7.psh": header() + pshp(typ=7),
    "psh_grade_map_type_9.psh": header() + pshp(maptype=9),
    "psh_image_chunk_missing.psh": header() + pshp(typ=1),
    "psh_image_wrong_tag.psh": header() + pshp(typ=1) + b"XXXX" + ltnl()[4:],
    "psh_image_kind_5.psh": header() + pshp(typ=1) + ltnl(kind=5),
    "psh_image_format_3.psh": header() + pshp(typ=1) + ltnl(fmt=3),
    "psh_image_zero_width.psh": header() + pshp(typ=1) + ltnl(w=0),
    "psh_image_side_too_large.psh": header() + pshp(typ=1) + ltnl(w=40000, h=1),
    "psh_image_byte_size_wrong.psh": header() + pshp(typ=1) + ltnl(bsize=999),
    "psh_image_packed_data_damaged.psh": header() + pshp(typ=1) + ltnl(),
    "psh_image_huge_claim.psh": header() + pshp(typ=1) + ltnl(w=30000, h=30000),
    "psh_image_chunk_longer_than_file.psh": header() + pshp(typ=1) + ltnl(length=5000),
    "psh_image_chunk_too_short.psh": header() + pshp(typ=1) + b"LTNL" + struct.pack("<I", 8) + bytes(8),
}

if __name__ == "__main__":
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
