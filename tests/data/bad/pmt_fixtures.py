#!/usr/bin/env python3
"""Writes the broken brush set files beside this script; each is named for its fault."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(count=1, version=1, tag=b"PMST", hlen=24, cur=0, flags=0):
    return tag + struct.pack("<IHHHHIH5s5x", hlen, version, 0, count, cur, flags, 0, bytes(5))


def pmtd(name="", flags=0, version=3, length=None, namelen=None, render_mode=0, interp=1):
    nb = name.encode("utf-16-le")
    pad = (4 - len(nb) % 4) % 4
    f = bytearray(72)
    struct.pack_into("<HHHHI", f, 0, 0, len(nb) if namelen is None else namelen, version, 0, flags)
    f[16] = render_mode
    struct.pack_into("<HHHHHBB", f, 40, 1000, 100, 100, 0, 0, 2, interp)
    body = bytes(f) + nb + bytes(pad)
    return b"PMTD" + struct.pack("<I", len(body) if length is None else length) + body


def ltnl(kind=2, fmt=3, w=2, h=2, length=None):
    d = bytearray(40)
    struct.pack_into("<HH4sIIII", d, 0, kind, fmt, b"\x3c\x96\xe1\x27", w, h, w, h)
    struct.pack_into("<I", d, 28, w * h * 4)
    body = bytes(d) + bytes(8)
    return b"LTNL" + struct.pack("<I", len(body) if length is None else length) + body


def short_record():
    b = bytearray(pmtd()[:8 + 60])
    struct.pack_into("<I", b, 4, 60)
    return bytes(b)


FILES = {
    "pmt_header_short.pmt": header()[:20],
    "pmt_wrong_tag.pmt": header(tag=b"PSST") + pmtd(),
    "pmt_wrong_header_length.pmt": header(hlen=28) + pmtd(),
    "pmt_header_version_2.pmt": header(version=2) + pmtd(),
    "pmt_count_zero.pmt": header(count=0) + pmtd(),
    "pmt_chunk_longer_than_file.pmt": header() + pmtd(length=1000),
    "pmt_chunk_head_cut.pmt": header() + b"PMT",
    "pmt_record_too_short.pmt": header() + short_record(),
    "pmt_name_past_chunk.pmt": header() + pmtd(name="ab", namelen=300),
    "pmt_record_version_4.pmt": header() + pmtd(version=4),
    "pmt_render_mode_200.pmt": header() + pmtd(render_mode=200),
    "pmt_interpolate_type_9.pmt": header() + pmtd(interp=9),
    "pmt_nib_chunk_missing.pmt": header() + pmtd(flags=1),
    "pmt_nib_chunk_wrong_tag.pmt": header() + pmtd(flags=1) + b"XXXX" + struct.pack("<I", 0),
    "pmt_nib_chunk_longer_than_file.pmt": header() + pmtd(flags=1) + b"PSHP" + struct.pack("<I", 5000),
    "pmt_icon_kind_5_and_nib.pmt": header() + pmtd(flags=3) + ltnl(kind=5),
    "pmt_icon_huge_claim.pmt": header() + pmtd(flags=2) + ltnl(w=30000, h=30000),
    "pmt_icon_chunk_longer_than_file.pmt": header() + pmtd(flags=2) + ltnl(length=9000),
}

if __name__ == "__main__":
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
