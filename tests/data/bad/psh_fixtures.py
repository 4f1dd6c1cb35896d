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


PRM = b"\x5a\xc3\x17\x8e"


def frame(data):
    """A packed block: one zstd frame of a single raw block, its size stated."""
    return (b"\x28\xb5\x2f\xfd" + bytes([0x20, len(data)]) +
            struct.pack("<I", 1 | len(data) << 3)[:3] + data)


def scramble(data, prm=PRM):
    """The image chunk's kind-2 step: 16 KB pieces, groups reversed, every
    (stride + 1)-th byte inverted against the key, then the tail bytes."""
    g, key, stride, tail = prm
    out = bytearray(data)
    for at in range(0, len(out), 16384):
        n = min(16384, len(out) - at)
        if 2 <= g <= n:
            for i in range(at, at + n - g + 1, g):
                out[i:i + g] = out[i:i + g][::-1]
        if key:
            for i in range(at, at + n, stride + 1):
                out[i] ^= ~key & 0xFF
    last = (len(out) - 1) // 16384 * 16384 if out else 0
    return bytes(out) + bytes(out[last:last + tail]).ljust(tail, b"\0")


def ltnl(kind=2, fmt=4, w=4, h=4, bsize=None, packed=None, length=None):
    if packed is None:
        packed = scramble(frame(bytes(range(w * h))) if w * h < 256 else b"")
    d = bytearray(40)
    struct.pack_into("<HH4sIIIII", d, 0, kind, fmt, PRM, w, h, w, h, len(packed))
    struct.pack_into("<I", d, 28, w * h if bsize is None else bsize)
    body = bytes(d) + packed + bytes((4 - len(packed) % 4) % 4)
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
    "psh_image_chunk_missing.psh": header() + pshp(typ=1),
    "psh_image_wrong_tag.psh": header() + pshp(typ=1) + b"XXXX" + ltnl()[4:],
    "psh_image_kind_5.psh": header() + pshp(typ=1) + ltnl(kind=5),
    "psh_image_format_3.psh": header() + pshp(typ=1) + ltnl(fmt=3),
    "psh_image_zero_width.psh": header() + pshp(typ=1) + ltnl(w=0),
    "psh_image_side_too_large.psh": header() + pshp(typ=1) + ltnl(w=40000, h=1),
    "psh_image_byte_size_wrong.psh": header() + pshp(typ=1) + ltnl(bsize=999),
    "psh_image_packed_data_damaged.psh": header() + pshp(typ=1) + ltnl(packed=bytes(range(40, 80))),
    "psh_image_huge_claim.psh": header() + pshp(typ=1) + ltnl(w=30000, h=30000),
    "psh_image_chunk_longer_than_file.psh": header() + pshp(typ=1) + ltnl(length=5000),
    "psh_image_chunk_too_short.psh": header() + pshp(typ=1) + b"LTNL" + struct.pack("<I", 8) + bytes(8),
}

# A whole nib with a 4 x 4 picture, for checking the form above.
GOOD = header() + pshp(typ=1) + ltnl()

if __name__ == "__main__":
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
