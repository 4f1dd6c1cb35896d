// A free transformer of the tests' own, standing in for the document
// window's: it applies a whole-pixel move by the top-left corner to the
// layer's pixels and the selection's view position, recorded and pushed as
// the window's transform does, and replays the same move from a recorded
// frame.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "document/mask_data.h"
#include "document/paper.h"
#include "document/select_transform.h"
#include "tests/document/paper_fixture.h"

namespace transformtest {

// What the test's transformer was asked to do.
struct SLog {
    std::vector<const char*> calls;
    int applied = 0;
    int cancelled = 0;
    bool maskTaken = false, imageTaken = false;
};

// Applies a whole-pixel move by the top-left corner: the layer's pixels
// (shifted through its view position) and the selection (its view
// position), recorded and pushed as the window's transform does.
class MoveTransform : public TSelectTransform {
public:
    MoveTransform(TPaper& p, SLog& log) : paper(p), log(log) {}

    bool setTransMask() override
    {
        log.calls.push_back("mask");
        const CMaskData* md = paper.maskMngr->getActiveMask();
        FIsTransformSelect = md && md->hasMask();
        log.maskTaken = FIsTransformSelect;
        return FIsTransformSelect;
    }
    bool setTransImage() override
    {
        log.calls.push_back("image");
        sRect r{};
        FIsTransformImage = paper.getActiveLayerData()->imageTC->findVisibleRect(r);
        log.imageTaken = FIsTransformImage;
        return FIsTransformImage;
    }
    void initOptionFormValue() override { log.calls.push_back("option"); }
    void initParam() override { log.calls.push_back("param"); }
    void setMarkerTypeInPos(const sFPos& pos) override { FMarkerTypeNow = int32_t(pos.x); }
    void dragStart(const sFPos&) override { log.calls.push_back("dragStart"); }
    void transform(const sFPos& pos, float, float) override { ofs = TPoint{int32_t(pos.x), int32_t(pos.y)}; }
    void transformMask() override { FModify = true; }
    void transformImage(bool) override { FModify = true; }
    sBox getUpdateBox() const override { return sBox{.x = -5, .y = -5, .w = 100, .h = 100}; }
    void dragEnd() override { log.calls.push_back("dragEnd"); }
    void saveTransStartPoints() override {}
    void setTransformOfs(const TPoint& o) override { ofs = o; }
    void setOptionFormValue(int32_t, int32_t) override { typeAtOption = FTransformType; }
    void setTransformPoints(const sFPos& tl, const sFPos&, const sFPos&, const sFPos&) override
    {
        ofs = TPoint{int32_t(tl.x), int32_t(tl.y)};
    }
    bool setLastUdtBox() override { return true; }
    void transformCancel() override { ++log.cancelled; }

    void transformApply(bool undo) override
    {
        ++log.applied;
        const int32_t L = paper.ActiveLayer(), M = paper.maskMngr->curIndex;
        CLayerData* ld = paper.getActiveLayerData();
        CMaskData* was = paper.maskMngr->getMask(M);
        std::unique_ptr<CMaskData> n;
        if (FIsTransformSelect) {
            n = std::make_unique<CMaskData>(was);
            n->viewPos = TPoint{n->viewPos.x - ofs.x, n->viewPos.y - ofs.y};
        }
        const sFPos c{float(ofs.x), float(ofs.y)};
        bool kept = false;
        // As the window's transform: what the stream does not take is not applied.
        const auto refused = [&](bool pushed) {
            if (paper.recorded(pushed)) return false;
            FIsTransformSelect = FIsTransformImage = false;
            return true;
        };
        if (FIsTransformSelect && !FIsTransformImage) {
            if (undo) {
                if (refused(paper.eventMngr->pushEventSelectFreeTransform(c, c, c, c, FIsSimpleMove, 32))) return;
                kept = paper.pushUndoFreeMaskTrans(was, L, M, n->uniqueID);
            }
        } else if (FIsTransformImage && !FIsTransformSelect) {
            if (undo) {
                if (refused(paper.eventMngr->pushEventLayerFreeTransform(c, c, c, c, FIsSimpleMove, 56))) return;
                const sSize s = ld->imageTC->imageSize;
                paper.pushUndoFreeLyrTrans(L, sBox{.x = 0, .y = 0, .w = s.x, .h = s.y});
            }
        } else if (FIsTransformImage) {
            if (undo) {
                if (refused(paper.eventMngr->pushEventLayerFreeTransform(c, c, c, c, FIsSimpleMove, 57))) return;
                kept = paper.pushUndoFreeLyrAndMaskTrans(L, M);
            }
        }
        if (FIsTransformImage) {
            // The new state: the pixels shifted inside the same image.
            CBlockVMTC* img = ld->imageTC;
            const sSize s = img->imageSize;
            std::vector<uint32_t> px(size_t(s.x) * size_t(s.y));
            for (int32_t y = 0; y < s.y; ++y)
                for (int32_t x = 0; x < s.x; ++x) px[size_t(y) * size_t(s.x) + size_t(x)] = img->getColor(x, y);
            for (int32_t y = 0; y < s.y; ++y)
                for (int32_t x = 0; x < s.x; ++x) {
                    const int32_t sx = x - ofs.x, sy = y - ofs.y;
                    const bool in = sx >= 0 && sy >= 0 && sx < s.x && sy < s.y;
                    img->setPixel(x, y, in ? px[size_t(sy) * size_t(s.x) + size_t(sx)] : 0u);
                }
            ld->updatePreview();
        }
        if (n) {
            CMaskData* nm = n.release();
            paper.maskMngr->replaceMask(M, nm);  // nm now holds the old entry
            if (!kept) delete nm;
        }
        FIsTransformSelect = FIsTransformImage = false;
    }

    TPaper& paper;
    SLog& log;
    TPoint ofs{0, 0};
    int32_t typeAtOption = -1;
};

class TransformWindow : public papertest::HeadlessWindow {
public:
    TSelectTransform* createSelectTransform() override
    {
        if (!paper || refuse) return nullptr;
        if (make) return make(*paper);
        auto* t = new MoveTransform(*paper, log);
        last = t;
        return t;
    }
    TPaper* paper = nullptr;
    bool refuse = false;
    // Another transformer in place of the test's own (the window's, say).
    std::function<TSelectTransform*(TPaper&)> make;
    SLog log;
    MoveTransform* last = nullptr;
};

}  // namespace transformtest
