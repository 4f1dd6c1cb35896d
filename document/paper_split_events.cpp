// Splitting a layer by the selection into a new layer, cutting the selected
// part out of a layer (through the clipboard), and the masked layer copy the
// cut puts on the clipboard.
#include <cstring>
#include <memory>
#include <vector>

#include "document/layer_transform.h"
#include "document/paper.h"
#include "platform/clipboard.h"
#include "raster/bmp_file.h"
#include "raster/ex_utils.h"
#include "raster/byte_rect.h"
#include "recording/chunk_file.h"
#include "recording/oly_header.h"

namespace {

// Answers the mask at midx, where a negative midx means the manager's current mask. It answers
// nullptr when there is no mask manager, no mask at that index, or a mask with nothing in it, and
// every caller below reads nullptr as "no selection" and stops.
const CMaskData* selectionOf(const TPaper& p, int32_t midx)
{
    if (!p.maskMngr) return nullptr;
    const CMaskData* md = p.maskMngr->getMask(midx < 0 ? p.maskMngr->curIndex : midx);
    return md && md->hasMask() ? md : nullptr;
}

// A 32-bit device-independent bitmap with alpha: info header, then rows.
platform::ClipBlock dibOf(const TMTC& tc)
{
    BITMAPINFOHEADER info{};
    std::unique_ptr<uint8_t[]> rows;
    // The whole image goes into the bitmap. If makeBMP32 fails, an empty block comes back, and the
    // caller treats that as a failed copy.
    if (!bmpFile::makeBMP32(tc, 0, sBox{.x = 0, .y = 0, .w = tc.m_dwWidth, .h = tc.m_dwHeight}, info, rows)) return {};
    // The block is sized as the header plus biSizeImage, so the pixel rows follow the info header
    // directly.
    platform::ClipBlock b(sizeof info + size_t(info.biSizeImage));
    std::memcpy(b.data(), &info, sizeof info);
    std::memcpy(b.data() + sizeof info, rows.get(), info.biSizeImage);
    return b;
}

// "LLYR", the chunk length, the layer's header and its UTF-16LE title.
platform::ClipBlock layerAttrOf(const CLayerData& ld)
{
    std::u16string name = zbFile::utf8ToUtf16(ld.title);
    // The terminator is counted in the name, so nameLength below includes its two bytes.
    name.push_back(u'\0');
    // nameLength is 16-bit. A name over 0xFFFF bytes is cut to 0x7FFF units, 65534 bytes, and its
    // last unit is set back to a terminator. For example, 40000 characters plus the terminator
    // give 80002 bytes, which become 32767 units.
    if (name.size() * 2 > 0xFFFF) name.resize(0x7FFF), name.back() = u'\0';
    SOlyHeader hdr{};
    hdr.index = ld.index;
    // The dither-valid flag is always set, beside whatever the layer's dither bit is.
    hdr.flags = uint16_t((ld.visible ? kOlyFlagVisible : 0) | (ld.maskProtected ? kOlyFlagProtected : 0) |
                         kOlyFlagDitherValid | (ld.ditherEnable ? kOlyFlagDither : 0));
    hdr.mode = uint8_t(ld.mode);
    hdr.trans = ld.trans;
    hdr.imgSize = ld.imageTC ? ld.imageTC->imageSize : sSize{0, 0};
    hdr.viewPos = ld.viewPos;
    hdr.viewSize = ld.viewSize;
    hdr.nameLength = uint16_t(name.size() * 2);
    hdr.version = ld.mode >= 4 ? 1 : 0;
    hdr.dither = ld.dither;
    hdr.groupLevel = uint8_t(ld.groupLevel);
    hdr.underLyrClip = ld.underLyrClip ? 1 : 0;
    // The chunk length leaves out the 8 bytes of tag and length. A one-letter title gives sizeof
    // hdr + 4.
    const uint32_t chunk = uint32_t(sizeof hdr + name.size() * 2);
    platform::ClipBlock b(8 + chunk);
    std::memcpy(b.data(), "LLYR", 4);
    std::memcpy(b.data() + 4, &chunk, 4);
    std::memcpy(b.data() + 8, &hdr, sizeof hdr);
    uint8_t* p = b.data() + 8 + sizeof hdr;
    // Each unit is written low byte first, so the title is UTF-16LE whatever the host's byte
    // order.
    for (const char16_t c : name) {
        *p++ = uint8_t(c);
        *p++ = uint8_t(c >> 8);
    }
    return b;
}

}  // namespace

bool TPaper::copyLayerToClipboardWithMask(int32_t idx, int32_t midx)
{
    const CMaskData* md = selectionOf(*this, midx);
    CLayerData* ld = getLayerData(idx < 0 ? ActiveLayer() : idx);
    if (!md || !ld || !ld->imageTC) return false;
    std::unique_ptr<CLayerData> cut = layer2::makeSplitLayer(*ld, *md);
    if (!cut) return false;
    TMTC img;
    // The split layer's pixels are drawn into a fresh image of its own size, which the DIB is made
    // from.
    if (!img.Resize(cut->imageTC->imageSize.x, cut->imageTC->imageSize.y) || !cut->copyTo(&img)) return false;
    platform::IClipboard& cb = platform::clipboard();
    const platform::TWindowHandle owner = m_ownerDW;
    const bool cleared = cb.clear(owner);
    cb.setData(owner, platform::registerClipboardFormat("zbLayerAttr"), layerAttrOf(*ld));
    sRect sel{};
    sBox clip{.x = 0, .y = 0, .w = 0, .h = 0};
    // The box is the selection's enabled rectangle clipped to the layer. It stays zero-sized when
    // there is no enabled rectangle or it misses the layer.
    if (md->getMaskEnbRect(sel) && exUtils::clipRect(sel, ld->getLayerRect())) clip = exUtils::rectToBox(sel);
    // A zero box is still written when clear failed, so a box left from an earlier copy is
    // replaced.
    if (clip.w > 0 || !cleared) {
        platform::ClipBlock box(sizeof clip);
        std::memcpy(box.data(), &clip, sizeof clip);
        cb.setData(owner, platform::registerClipboardFormat("zbClipBox"), box);
    }
    const platform::ClipBlock dib = dibOf(img);
    // The result reflects only whether the DIB was made and set. The attribute and box writes do
    // not change it.
    return !dib.empty() && cb.setData(owner, platform::CF_DIB, dib);
}

bool TPaper::canSplitLayerWithMask() const
{
    const CLayerData* ld = getActiveLayerData();
    return !eventPlaying() && bEnbMask && ld && ld->visible && selectionOf(*this, -1);
}

// Moves the selected part of layer idx into a new layer at idx + 1, or copies it there when copy
// is set. With undo it records the event and an undo step. Only ver 0 or 1 is accepted.
bool TPaper::eventSelectSplitLayer(TFlowImage* flow, int32_t idx, int32_t midx, int32_t ver, bool copy, bool undo)
{
    // A negative midx is resolved here, so the recorded event and the undo step carry a concrete
    // mask index.
    const int32_t m = maskMngr && midx < 0 ? maskMngr->curIndex : midx;
    const CMaskData* md = selectionOf(*this, m);
    CLayerData* ld = getLayerData(idx);
    if (!md || !bEnbMask || !ld || !ld->visible || !ld->imageTC || (ver != 0 && ver != 1) || !CanLayerAdd(-1))
        return false;
    // Once beginWait has run, SWait ends the wait cursor on every return, failures included.
    struct SWait {
        IDrawWindow* w;
        ~SWait()
        {
            if (w) w->endWait();
        }
    } wait{m_ownerDW};
    if (m_ownerDW) m_ownerDW->beginWait();
    // The source's alpha as it was: the undo record exchanges it back.
    SByteRect saved;
    exUtils2::initByteRect(saved);
    const sSize is = ld->imageTC->imageSize;
    if (!exUtils2::allocByteRect(saved, is.x, is.y) ||
        !vtc::copyAlphaToByteRect(saved, ld->imageTC, sBox{.x = 0, .y = 0, .w = is.x, .h = is.y})) {
        exUtils2::freeByteRect(saved);
        return false;
    }
    std::unique_ptr<CLayerData> nl = layer2::makeSplitLayer(*ld, *md);
    if (!nl) {
        exUtils2::freeByteRect(saved);
        return false;
    }
    // Puts the source's saved alpha back, refreshes its preview and frees the copy. Each failure
    // after the source may have been cut goes through it.
    auto takeBack = [&] {
        vtc::copyByteRectToAlpha(saved, ld->imageTC, TPoint{0, 0});
        ld->updatePreview();
        exUtils2::freeByteRect(saved);
    };
    // A copy leaves the source as it is; only a move cuts it.
    if (!copy && !layer2::cutLayerBySelection(*ld, *md, ver)) {
        takeBack();
        return false;
    }
    CLayerData* split = nl.get();
    // If the insert fails, nl still owns the new layer and frees it. It is released only once the
    // manager holds it.
    if (layerMngr->insertLayer(idx + 1, nl.get()) < 0) {
        takeBack();
        return false;
    }
    nl.release();
    layerMngr->renumberIndex();
    chgGroupLevelOnInsertLayer(idx + 1);
    layerMngr->makeGroupAry();
    ld->updatePreview();
    if (undo) {
        // Code 11 replays as a cut: a copy goes as code 24, which carries it.
        const bool rec = ver == 0 && !copy
                             ? eventMngr->pushEventSelectCmd(idx, m, 11)
                             : eventMngr->pushEventSelectCmdData2(idx, m, ver + (copy ? 65536 : 0), 0, 24);
        // When the event cannot be recorded, the inserted layer is removed and deleted and the
        // source's alpha restored, so the paper is left as before.
        if (!recorded(rec)) {
            delete layerMngr->removeAt(idx + 1);
            layerMngr->makeGroupAry();
            takeBack();
            return false;
        }
        // Once the undo record holds the saved alpha buffer, it is detached so the freeByteRect
        // below does not release it.
        if (pushStackUndo(split, udcnComplexSplitWithMask, idx, ld->uniqueID, m, UDATA::fromPtr(saved.buffer)))
            exUtils2::detachByteRect(saved);
    }
    exUtils2::freeByteRect(saved);
    setModified();
    TFlowImage* f = flow ? flow : getActiveFlow();
    if (f) f->m_layerIdx = -1;
    EventLayerActive(f, idx + 1);
    dispatchView(idx + 1);
    return true;
}

bool TPaper::eventEditCutLayer(TFlowImage* flow, int32_t idx, int32_t midx, bool undo)
{
    const int32_t m = maskMngr && midx < 0 ? maskMngr->curIndex : midx;
    const CMaskData* md = selectionOf(*this, m);
    CLayerData* ld = getLayerData(idx);
    sRect sel{};
    // The selection's enabled rectangle must overlap the layer; otherwise nothing is cut.
    if (!md || !bEnbMask || !ld || !ld->imageTC || !md->getMaskEnbRect(sel) || !exUtils::clipRect(sel, ld->getLayerRect()))
        return false;
    // Only the live command goes through the clipboard; a replay does not.
    if (undo && eventMngr && eventMngr->isRecording() && !copyLayerToClipboardWithMask(idx, m)) return false;
    // alphaEvent gets the recording step (layer command 9) and the cut with ver 0.
    if (!alphaEvent(
            flow, idx, udcnAlphaFill, [&] { return eventMngr->pushEventLayerCmd(idx, m, 9); },
            [&](CLayerData& l) { return layer2::cutLayerBySelection(l, *md, 0); }, undo))
        return false;
    setModified();
    EventLayerActive(flow ? flow : getActiveFlow(), idx);
    return true;
}
