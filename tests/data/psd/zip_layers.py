#!/usr/bin/python3
"""Writes the ZIP-compressed PSD samples beside this script with psd-tools
(Debian's python3-psd-tools), a peer writer of the format, so the reader is
checked against files it did not write itself. Every pixel follows pixel()
below; the tests compute the same values.

zip_layers.psd: RGB, 8 bits, 24 x 16, three layers, bottom first:
  "zip"      bounds left 3, top 2, right 20, bottom 14; every channel ZIP (2)
  "predict"  the whole canvas; every channel ZIP with prediction (3)
  "mixed"    bounds left 5, top 4, right 13, bottom 9; alpha raw, red ZIP,
             green ZIP with prediction, blue run-length
zip_gray.psd: greyscale, 8 bits, 10 x 6, one layer "gray" over the whole
  canvas, grey and alpha ZIP with prediction.
zip_merged.psd: RGB, 8 bits, 9 x 5, no layers; the merged image ZIP with
  prediction (one stream of every channel's rows).
"""
import os

from psd_tools.constants import ChannelID, ColorMode, Compression
from psd_tools.psd import PSD
from psd_tools.psd.header import FileHeader
from psd_tools.psd.image_data import ImageData
from psd_tools.psd.layer_and_mask import (ChannelData, ChannelDataList, ChannelImageData, ChannelInfo,
                                          LayerAndMaskInformation, LayerInfo, LayerRecord, LayerRecords)

HERE = os.path.dirname(os.path.abspath(__file__))


def pixel(layer, plane, x, y):
    """Canvas position x, y; plane 0 red, 1 green, 2 blue, 3 alpha."""
    if plane == 0:
        return (x * 7 + y * 13 + layer * 50) & 255
    if plane == 1:
        return (x * x + y * 3 + layer) & 255
    if plane == 2:
        return (255 - x * 5 - y + layer * 9) & 255
    return (x * 9 + y * 11 + 40 * layer + 60) & 255


def plane_bytes(layer, plane, left, top, right, bottom):
    return bytes(pixel(layer, plane, x, y) for y in range(top, bottom) for x in range(left, right))


PLANE_OF = {ChannelID.TRANSPARENCY_MASK: 3, ChannelID.CHANNEL_0: 0, ChannelID.CHANNEL_1: 1, ChannelID.CHANNEL_2: 2}


def layer(index, name, bounds, compressions, gray=False):
    left, top, right, bottom = bounds
    infos, datas = [], []
    for cid, comp in compressions:
        # A grey layer's one colour channel holds the red values.
        raw = plane_bytes(index, PLANE_OF[cid], left, top, right, bottom)
        d = ChannelData(compression=comp)
        d.set_data(raw, right - left, bottom - top, 8)
        infos.append(ChannelInfo(id=cid, length=2 + len(d.data)))
        datas.append(d)
    rec = LayerRecord(top=top, left=left, bottom=bottom, right=right, channel_info=infos, name=name)
    return rec, ChannelDataList(datas)


def write(name, mode, channels, w, h, layers, merged_compression=Compression.RLE):
    header = FileHeader(channels=channels, height=h, width=w, depth=8, color_mode=mode)
    recs = [r for r, _ in layers]
    data = [d for _, d in layers]
    info = LayerInfo(layer_count=len(recs), layer_records=LayerRecords(recs), channel_image_data=ChannelImageData(data))
    image = ImageData(compression=merged_compression)
    image.set_data([plane_bytes(0, p, 0, 0, w, h) for p in range(channels)], header)
    psd = PSD(header=header, layer_and_mask_information=LayerAndMaskInformation(layer_info=info), image_data=image)
    with open(os.path.join(HERE, name), "wb") as f:
        psd.write(f)


ZIP, PRED, RLE, RAW = Compression.ZIP, Compression.ZIP_WITH_PREDICTION, Compression.RLE, Compression.RAW
A, R, G, B = ChannelID.TRANSPARENCY_MASK, ChannelID.CHANNEL_0, ChannelID.CHANNEL_1, ChannelID.CHANNEL_2

write("zip_layers.psd", ColorMode.RGB, 3, 24, 16, [
    layer(0, "zip", (3, 2, 20, 14), [(A, ZIP), (R, ZIP), (G, ZIP), (B, ZIP)]),
    layer(1, "predict", (0, 0, 24, 16), [(A, PRED), (R, PRED), (G, PRED), (B, PRED)]),
    layer(2, "mixed", (5, 4, 13, 9), [(A, RAW), (R, ZIP), (G, PRED), (B, RLE)]),
])
write("zip_gray.psd", ColorMode.GRAYSCALE, 1, 10, 6, [layer(0, "gray", (0, 0, 10, 6), [(A, PRED), (R, PRED)])])
write("zip_merged.psd", ColorMode.RGB, 3, 9, 5, [], merged_compression=PRED)
