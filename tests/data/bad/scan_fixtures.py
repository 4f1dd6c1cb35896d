#!/usr/bin/env python3
"""Broken scanner frame sets for the scan_frames reader (and its fuzz target).

Each frame: seven little-endian int32 (format, last frame, bytes per line,
pixels per line, lines, depth, data length), then the data.
Run from this folder to write the scan_*.bin files.
"""
import struct


def blob(frames):
    out = b''
    for (fmt, last, bpl, ppl, lines, depth, data) in frames:
        out += struct.pack('<7i', fmt, last, bpl, ppl, lines, depth, len(data)) + data
    return out


FIXTURES = {
    # Three RGB pixels need 9 bytes; the line states 8.
    'scan_line_shorter_than_pixels.bin': blob([(1, 1, 8, 3, 2, 8, bytes(16))]),
    # Two 16-bit grey pixels need 4 bytes; the line states 3.
    'scan_depth_16_bytes_per_line_odd.bin': blob([(0, 1, 3, 2, 1, 16, bytes(3))]),
    # A three-pass scan that ends after red and green.
    'scan_two_of_three_passes.bin': blob([(2, 0, 2, 2, 1, 8, bytes(2)), (3, 1, 2, 2, 1, 8, bytes(2))]),
    # Two thousand million lines stated, one row sent.
    'scan_lines_2e9_data_one_row.bin': blob([(0, 1, 4, 4, 2000000000, 8, bytes(4))]),
    'scan_bytes_per_line_negative.bin': blob([(0, 1, -4, 4, 1, 8, bytes(4))]),
    'scan_format_9.bin': blob([(9, 1, 1, 1, 1, 8, bytes(1))]),
    # The data length runs past the end of the input.
    'scan_data_length_past_end.bin': struct.pack('<7i', 0, 1, 2, 2, 2, 8, 1000) + bytes(3),
}

if __name__ == '__main__':
    for name, data in FIXTURES.items():
        with open(name, 'wb') as f:
            f.write(data)
