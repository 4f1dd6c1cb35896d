#!/usr/bin/env python3
"""Writes the broken native documents (zbi_*) and event files (evf_*) beside
this script, each named for its fault. They are built field by field from
the file layout: a 40 x 30 paper, one layer of 2 x 1 blocks in one fill run."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body


def lpim(w=40, h=30, version=2, flags=0x0101, length=48):
    body = struct.pack("<iiIHHIIhhHHhhhh", w, h, version, 5, 5, flags, 0xFFFFFF, 0, 0, 72, 0, 1, 1, 0, 0)
    body += bytes(8)
    return b"LPIM" + struct.pack("<I", length) + body


def llyr(w=40, h=30, version=0, mode=3, length=None, rep=(2, 1), blk=32):
    hdr = struct.pack("<iHBB", 0, 0x11, mode, 255)
    hdr += struct.pack("<iiiiiiiiii", blk, blk, rep[0], rep[1], w, h, 0, 0, w, h)
    hdr += struct.pack("<IHHBBBBIII", 0x00FFFFFF, 1, version, 255, 0, 0, 0, 0, 0, 0)
    body = hdr + bytes(4)
    return b"LLYR" + struct.pack("<I", len(body) if length is None else length) + body


def lbim(kind=2, count=2, packed=0, unpacked=None, blk=32, data=None, tag=b"LBIM"):
    if unpacked is None:
        unpacked = count * 4 if kind == 2 else count * 4096
    if data is None:
        data = struct.pack("<I", 0xFFFFFFFF) * min(count, 2)
    head = struct.pack("<IIIIII", blk, blk, kind, count, packed, unpacked) + bytes(8)
    return chunk(tag, head + data)


def levp(units=1, size=16, blocks=1, seg=65536, version=0x31):
    body = struct.pack("<iiHHHHII", 40, 30, version, 0, 5, 5, units, size) + bytes(8)
    body += struct.pack("<II", blocks, seg) + bytes(8)
    return chunk(b"LEVP", body)


def lbev(pos=0, count=16, packed=4, data=b"\x01\x02\x03\x04"):
    return chunk(b"LBEV", struct.pack("<III", pos, count, packed) + bytes(8) + data)


def levs(size=8, flags=0, length=None, data=None):
    data = bytes(size) if data is None else data
    body = struct.pack("<iiBBHHHII", 40, 30, 0x31, 0, flags, 5, 5, 1, size) + bytes(8) + data
    return b"LEVS" + struct.pack("<I", len(body) if length is None else length) + body


def ltnl():
    return chunk(b"LTNL", struct.pack("<HH", 1, 0) + bytes(36))


GOOD_LAYER = llyr() + lbim()

FIXTURES = {
    "zbi_truncated_header.zbi": lpim()[:30],
    "zbi_width_0.zbi": lpim(w=0) + GOOD_LAYER,
    "zbi_height_10001.zbi": lpim(h=10001) + GOOD_LAYER,
    "zbi_version_3.zbi": lpim(version=3) + GOOD_LAYER,
    "zbi_header_length_47.zbi": lpim(length=47) + GOOD_LAYER,
    "zbi_layer_length_wraps.zbi": lpim() + llyr(length=0xFFFFFFF8) + lbim(),
    "zbi_layer_version_2.zbi": lpim() + llyr(version=2) + lbim(),
    "zbi_layer_mode_200.zbi": lpim() + llyr(mode=200) + lbim(),
    "zbi_layer_40000_wide.zbi": lpim() + llyr(w=40000, rep=(1250, 1)) + lbim(),
    "zbi_layer_without_runs.zbi": lpim() + llyr(),
    "zbi_layer_grid_not_its_size.zbi": lpim() + llyr(rep=(7, 7)) + lbim(),
    "zbi_run_count_huge.zbi": lpim() + llyr() + lbim(count=0x7FFFFFFF, unpacked=8),
    "zbi_run_count_0.zbi": lpim() + llyr() + lbim(count=0),
    "zbi_run_kind_3.zbi": lpim() + llyr() + lbim(kind=3),
    "zbi_run_16x16_blocks.zbi": lpim() + llyr() + lbim(blk=16),
    "zbi_run_unpacked_not_count_x_4096.zbi": lpim() + llyr() + lbim(kind=1, packed=4, unpacked=100, data=bytes(4)),
    "zbi_run_packed_garbage.zbi": lpim() + llyr() + lbim(kind=1, packed=8, data=b"\x28\xb5\x2f\xfd\x00\x00\x00\x00"),
    "zbi_run_packed_past_chunk.zbi": lpim() + llyr() + lbim(kind=1, packed=400, data=bytes(8)),
    "zbi_run_cut_short.zbi": (lpim() + llyr() + lbim())[:-4],
    "zbi_run_outside_layer.zbi": lpim() + GOOD_LAYER + lbim(),
    "zbi_levp_segment_32768.zbi": lpim() + GOOD_LAYER + levp(seg=32768) + lbev(),
    "zbi_levp_stream_huge.zbi": lpim() + GOOD_LAYER + levp(size=0xFFFFFFF0) + lbev(),
    "zbi_lbev_garbage.zbi": lpim() + GOOD_LAYER + levp() + lbev(),
    "zbi_mask_version_1.zbi": lpim(flags=0x0303) + GOOD_LAYER
    + chunk(b"LMSK", struct.pack("<iHH", 0, 0, 1) + bytes(44) + struct.pack("<HH", 1, 1) + bytes(16) + bytes(4)),
    "zbi_unknown_chunk.zbi": lpim() + GOOD_LAYER + chunk(b"QQQQ", bytes(4)),
    "evf_two_thumbnails.le5": ltnl() + ltnl() + levp() + lbev(),
    "evf_wrong_tag.le5": chunk(b"LEVX", bytes(48)),
    "evf_levs_flags.le5": levs(flags=1),
    "evf_levs_length_short.le5": levs(size=64, length=40, data=bytes(8)),
    "evf_levs_past_end.le5": levs(size=4096, data=bytes(8), length=32 + 4096),
    "evf_levp_no_blocks.le5": levp(blocks=0) + lbev(),
    "evf_lbev_count_huge.le5": levp() + lbev(count=0x40000),
    "evf_lbev_garbage.le5": levp() + lbev(),
    "evf_truncated.le5": (levp() + lbev())[:60],
}


if __name__ == "__main__":
    for name, data in FIXTURES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
