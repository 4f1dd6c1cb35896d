#!/usr/bin/env python3
# Writes the broken tone set files next to this script and the derived good
# ones in ../tone, all cut from ../tone/three_patterns.lts (a set the program
# wrote: a plain pattern, a generated tone, a negative plain pattern).
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TONE = os.path.join(HERE, "..", "tone")

data = open(os.path.join(TONE, "three_patterns.lts"), "rb").read()
hdr = bytearray(data[:32])
rest = data[32:]
chunks = []
i = 0
while i < len(rest):
    n = struct.unpack("<I", rest[i + 4:i + 8])[0]
    chunks.append(bytearray(rest[i:i + 8 + n]))
    i += 8 + n
assert [c[:4] for c in chunks] == [b"LPAT", b"LTNL"] * 3
lpat, ltnl = chunks[0], chunks[1]
every = b"".join(chunks)


def write(folder, name, payload):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes(payload))


def header(count=None, cur=None, word=None, version=None, tag=None, length=None):
    h = bytearray(hdr)
    if count is not None: h[12:14] = struct.pack("<H", count)
    if cur is not None: h[14:16] = struct.pack("<H", cur)
    if word is not None: h[8:10] = struct.pack("<H", word)
    if version is not None: h[10:12] = struct.pack("<H", version)
    if tag is not None: h[0:4] = tag
    if length is not None: h[4:8] = struct.pack("<I", length)
    return h


def patched(chunk, at, fmt, value):
    c = bytearray(chunk)
    c[at:at + struct.calcsize(fmt)] = struct.pack(fmt, value)
    return c


one = header(count=1, cur=0)

# Good variants.
write(TONE, "five_announced_three_present.lts", header(count=5) + every)
write(TONE, "unknown_chunk_between.lts",
      hdr + b"".join(chunks[:2]) + b"XTRA" + struct.pack("<I", 12) + b"\x01" * 12 + b"".join(chunks[2:]))
# An old record: its name "網点" as 8-bit text in the Japanese code page.
sjis = "網点".encode("cp932")
ansi = bytearray(lpat[:80]) + sjis
ansi[12:14] = struct.pack("<H", len(sjis))
ansi[14:16] = struct.pack("<H", 1)
ansi[4:8] = struct.pack("<I", 72 + len(sjis))
write(TONE, "ansi_name.lts", one + ansi + ltnl)

# Broken files.
write(HERE, "tone_truncated_header.lts", hdr[:20])
write(HERE, "tone_wrong_tag.lts", header(tag=b"PTSX") + every)
write(HERE, "tone_wrong_header_length.lts", header(length=28) + every)
write(HERE, "tone_header_word_not_zero.lts", header(word=1) + every)
write(HERE, "tone_version_too_new.lts", header(version=2) + every)
write(HERE, "tone_count_zero.lts", header(count=0) + every)
write(HERE, "tone_chunk_head_truncated.lts", one + lpat[:5])
write(HERE, "tone_chunk_longer_than_file.lts", one + patched(lpat, 4, "<I", 0x7FFFFFF0) + ltnl)
short = patched(lpat[:48], 4, "<I", 40)
write(HERE, "tone_record_shorter_than_72.lts", one + short + ltnl)
write(HERE, "tone_name_longer_than_chunk.lts", one + patched(lpat, 12, "<H", 200) + ltnl)
write(HERE, "tone_record_version_9.lts", one + patched(lpat, 8, "<H", 9) + ltnl)
write(HERE, "tone_pattern_kind_2.lts", one + patched(lpat, 10, "<H", 2) + ltnl)
write(HERE, "tone_name_format_3.lts", one + patched(lpat, 14, "<H", 3) + ltnl)
write(HERE, "tone_image_missing.lts", one + lpat)
write(HERE, "tone_image_truncated.lts", one + lpat + ltnl[:30])
write(HERE, "tone_image_wrong_tag.lts", one + lpat + b"LTNX" + ltnl[4:])
write(HERE, "tone_image_kind_3.lts", one + lpat + patched(ltnl, 8, "<H", 3))
write(HERE, "tone_image_32bit_format.lts", one + lpat + patched(ltnl, 10, "<H", 0))
huge = patched(patched(ltnl, 24, "<I", 100000), 28, "<I", 100000)
write(HERE, "tone_image_huge_size.lts", one + lpat + huge)
write(HERE, "tone_image_unpacked_size_huge.lts", one + lpat + patched(ltnl, 36, "<I", 0x7FFFFFFF))
write(HERE, "tone_image_stored_size_past_chunk.lts", one + lpat + patched(ltnl, 32, "<I", 0xFFFFFFF0))
damaged = bytearray(ltnl)
for k in range(48, len(damaged) - 4):
    damaged[k] ^= 0x5C
write(HERE, "tone_image_damaged_data.lts", one + lpat + damaged)

# Three patterns whose middle one is unreadable: the other two load.
lpat2, ltnl2 = chunks[2], chunks[3]
damaged2 = bytearray(ltnl2)
for k in range(48, len(damaged2) - 4):
    damaged2[k] ^= 0x5C
middle = {
    "record_version_9": (patched(lpat2, 8, "<H", 9), ltnl2),
    "pattern_kind_2": (patched(lpat2, 10, "<H", 2), ltnl2),
    "name_format_3": (patched(lpat2, 14, "<H", 3), ltnl2),
    "image_kind_3": (lpat2, patched(ltnl2, 8, "<H", 3)),
    "image_damaged_data": (lpat2, damaged2),
}
for fault, (rec, img) in middle.items():
    write(HERE, "tone_middle_of_three_" + fault + ".lts",
          hdr + b"".join(chunks[:2]) + rec + img + b"".join(chunks[4:]))
