#!/usr/bin/env python3
"""Writes the broken PSD files beside this script; each is named for its fault."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def header(channels=3, h=2, w=2, depth=8, mode=3, sig=b"8BPS", version=1):
    return sig + struct.pack(">H6xHIIHH", version, channels, h, w, depth, mode)


def section(body):
    return struct.pack(">I", len(body)) + body


def raw_channel(data):
    return struct.pack(">H", 0) + data


def rle_channel(rows):
    """rows: encoded rows as bytes."""
    return struct.pack(">H", 1) + b"".join(struct.pack(">H", len(r)) for r in rows) + b"".join(rows)


def layer(bounds=(0, 0, 2, 2), channels=(), name=b"L", key=b"norm", name_len=None, nch=None, flags=8):
    t, l, b, r = bounds
    rec = struct.pack(">iiiiH", t, l, b, r, len(channels) if nch is None else nch)
    for cid, data in channels:
        rec += struct.pack(">hI", cid, len(data))
    rec += b"8BIM" + key + bytes([255, 0, flags, 0])
    n = len(name) if name_len is None else name_len
    pas = bytes([n]) + name
    pas += bytes((4 - len(pas) % 4) % 4)
    extra = struct.pack(">II", 0, 0) + pas
    rec += section(extra)
    return rec, b"".join(d for _, d in channels)


def layers(recs, count=None):
    body = struct.pack(">h", len(recs) if count is None else count)
    body += b"".join(r for r, _ in recs) + b"".join(d for _, d in recs)
    if len(body) % 2:
        body += b"\0"
    return section(section(body) + struct.pack(">I", 0))


def merged_raw(channels=3, w=2, h=2):
    return struct.pack(">H", 0) + bytes(channels * w * h)


def psd(hdr=None, resources=b"", lm=None, merged=None):
    hdr = header() if hdr is None else hdr
    lm = section(b"") if lm is None else lm
    merged = merged_raw() if merged is None else merged
    return hdr + section(b"") + section(resources) + lm + merged


def zip_channel(data, predicted=False):
    """data: the zlib stream (compression 3 when predicted)."""
    return struct.pack(">H", 3 if predicted else 2) + data


def columns(count):
    return psd(
        header(h=10000, w=10000),
        lm=layers([layer(bounds=(0, i * 100, 10000, i * 100 + 1),
                         channels=[(c, zip_channel(zlib.compress(bytes([0, 255]) * 5000, 9))) for c in (-1, 0, 1, 2)])
                   for i in range(count)]),
        merged=struct.pack(">H", 0))


red = raw_channel(bytes([200] * 4))
zipped = zlib.compress(bytes([200] * 4))

FILES = {
    "psd_wrong_signature.psd": psd(header(sig=b"8BPX")),
    "psd_version_2.psd": psd(header(version=2)),
    "psd_header_cut.psd": header()[:20],
    "psd_zero_channels.psd": psd(header(channels=0)),
    "psd_channels_57.psd": psd(header(channels=57)),
    "psd_width_zero.psd": psd(header(w=0)),
    "psd_width_40000.psd": psd(header(w=40000)),
    "psd_cmyk.psd": psd(header(channels=4, mode=4)),
    "psd_indexed.psd": psd(header(channels=1, mode=2)),
    "psd_depth_16.psd": psd(header(depth=16)),
    "psd_resources_longer_than_file.psd": header() + section(b"") + struct.pack(">I", 5000),
    "psd_resource_past_section.psd": psd(resources=b"8BIM" + struct.pack(">HHI", 1005, 0, 400) + bytes(16)),
    "psd_layer_section_longer_than_file.psd": header() + section(b"") + section(b"") + struct.pack(">I", 99999),
    "psd_layer_count_20000.psd": psd(lm=layers([layer(channels=[(0, red)])], count=20000)),
    "psd_layer_channels_57.psd": psd(lm=layers([layer(channels=[(0, red)], nch=57)])),
    "psd_layer_name_cut_short.psd": psd(lm=layers([layer(channels=[(0, red)], name=b"ab", name_len=200)])),
    "psd_layer_bounds_overflow_32_bits.psd": psd(
        lm=layers([layer(bounds=(-(2**31), 0, 2**31 - 1, 2), channels=[(0, red)])])),
    "psd_layer_bounds_too_large.psd": psd(lm=layers([layer(bounds=(0, 0, 40000, 40000), channels=[(0, red)])])),
    "psd_layer_run_past_row.psd": psd(
        lm=layers([layer(channels=[(0, rle_channel([bytes([9]) + bytes(10), bytes([1, 0, 0])]))])])),
    "psd_layer_row_count_short.psd": psd(
        lm=layers([layer(channels=[(0, rle_channel([bytes([0]), bytes([1, 0, 0])]))])])),
    "psd_layer_channel_compression_3.psd": psd(
        lm=layers([layer(channels=[(0, struct.pack(">H", 3) + bytes(4))])])),
    "psd_layer_zip_stream_cut.psd": psd(lm=layers([layer(channels=[(0, zip_channel(zipped[:5]))])])),
    "psd_layer_zip_not_zlib.psd": psd(lm=layers([layer(channels=[(0, zip_channel(bytes([0x78, 0x9C, 0xFF, 0xFF, 1, 2])))])])),
    "psd_layer_zip_rows_short.psd": psd(
        lm=layers([layer(channels=[(0, zip_channel(zlib.compress(bytes([200] * 3)), predicted=True))])])),
    # A layer of 20000 x 20000 claimed by a few bytes that cannot fill it.
    "psd_layer_zip_20000_square_from_few_bytes.psd": psd(
        lm=layers([layer(bounds=(0, 0, 20000, 20000), channels=[(0, zip_channel(zlib.compress(bytes(40000))))])])),
    "psd_merged_zip_cut.psd": psd(merged=struct.pack(">H", 3) + zlib.compress(bytes(12))[:6]),
    "psd_merged_run_past_row.psd": psd(
        merged=struct.pack(">H", 1) + struct.pack(">" + "H" * 6, *([3] * 6)) + bytes([0x81, 0, 0]) * 6),
    "psd_merged_cut.psd": psd(merged=struct.pack(">H", 0) + bytes(3)),
    # Foreign files that open: a layer with inverted empty bounds, and a
    # shape layer (flags 0x18) that is visible.
    "psd_layer_bounds_inverted_empty.psd": psd(
        lm=layers([layer(bounds=(0, 0, -1, 0), channels=[(c, raw_channel(b"")) for c in (-1, 0, 1, 2)])])),
    "psd_layer_flags_0x18_shape.psd": psd(lm=layers([layer(channels=[(0, red)], flags=0x18)])),
    # A canvas beyond the paper's limits declared in a few bytes.
    "psd_23000_square_in_a_tiny_file.psd": psd(header(h=23000, w=23000)),
    # 300 layers whose one channel cannot be decoded (19 KB): one warning.
    "psd_300_layers_undecodable.psd": psd(lm=layers(
        [layer(bounds=(0, 0, 1, 1), channels=[(0, rle_channel([b""]))], name=b"broken %d" % i) for i in range(300)])),
    # The largest paper with 100 layers one pixel wide and 10000 high, their
    # rows alternating, in 21 KB: every block row of each layer must be had.
    "psd_10000_square_100_zip_columns.psd": columns(100),
    # The same with 12 layers (3 KB): past the smallest budget by a little.
    "psd_10000_square_12_zip_columns.psd": columns(12),
}

if __name__ == "__main__":
    for name, data in FILES.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
