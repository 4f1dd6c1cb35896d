// Checks a paper's undo history against the document it records: a snapshot
// of everything an undo step must give back (every layer's pixels and
// attributes, the stack's order and active index, the masks' offsets, the
// canvas colour; on request the masks' pixels and titles) as bytes, and a seeded random run of live commands, undo
// and redo that compares the document after every undo and redo with the
// state it must return to, and the recorder's unit count with the document
// history's.
//
// Later event issues add their commands with addCommand; a command answers
// whether it ran (a refused command must leave the document as it was).
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/paper.h"

namespace paperhistory {

// The document as undo must restore it, as bytes. The dither generators and
// the caption counter are left out: neither is part of a step's promise.
struct Snapshot {
    std::vector<uint8_t> bytes;
    std::string summary;  // one line per layer, for failure messages
    bool operator==(const Snapshot& o) const { return bytes == o.bytes; }
};

inline void putBytes(std::vector<uint8_t>& b, const void* p, size_t n)
{
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
}

template <class T>
void put(std::vector<uint8_t>& b, T v)
{
    putBytes(b, &v, sizeof v);
}

// withIds false leaves the unique ids out, to compare two papers;
// withMaskPixels adds the masks' titles and pixels.
inline Snapshot snapshot(const TPaper& p, bool withIds = true, bool withMaskPixels = false)
{
    Snapshot s;
    auto& b = s.bytes;
    std::ostringstream sum;
    put(b, p.getLayerCount());
    put(b, p.ActiveLayer());
    put(b, p.m_canvascolor);
    put(b, p.m_paperSize.x);
    put(b, p.m_paperSize.y);
    for (int32_t i = 0; i < p.getLayerCount(); ++i) {
        const CLayerData* ld = p.getLayerData(i);
        put(b, ld->index);
        if (withIds) put(b, ld->uniqueID);
        put(b, uint32_t(ld->title.size()));
        putBytes(b, ld->title.data(), ld->title.size());
        put(b, ld->maskProtected);
        put(b, ld->trans);
        put(b, int32_t(ld->mode));
        put(b, ld->ditherEnable);
        put(b, ld->dither);
        put(b, ld->visible);
        put(b, ld->groupLevel);
        put(b, ld->underLyrClip);
        put(b, ld->viewPos.x);
        put(b, ld->viewPos.y);
        put(b, ld->viewSize.x);
        put(b, ld->viewSize.y);
        const sSize is = ld->imageTC ? ld->imageTC->imageSize : sSize{0, 0};
        put(b, is.x);
        put(b, is.y);
        uint32_t hash = 2166136261u;
        for (int32_t y = 0; y < is.y; ++y)
            for (int32_t x = 0; x < is.x; ++x) {
                const uint32_t c = ld->imageTC->getColor(x, y);
                put(b, c);
                hash = (hash ^ c) * 16777619u;
            }
        sum << "  layer " << i << " id " << ld->uniqueID << " '" << ld->title << "' vis " << ld->visible << " mode "
            << int(ld->mode) << " trans " << int(ld->trans) << " view (" << ld->viewPos.x << "," << ld->viewPos.y
            << ") image " << is.x << "x" << is.y << " pixels #" << std::hex << hash << std::dec << "\n";
    }
    const CMaskMngr* mm = p.maskMngr.get();
    put(b, mm ? mm->getMaskCount() : -1);
    put(b, mm ? mm->curIndex : -1);
    for (int32_t i = 0; mm && i < mm->getMaskCount(); ++i) {
        const CMaskData* md = mm->getMask(i);
        if (withIds) put(b, md->uniqueID);
        put(b, md->viewPos.x);
        put(b, md->viewPos.y);
        if (!withMaskPixels) continue;
        sum << "  mask " << i << " '" << md->title << "' view (" << md->viewPos.x << "," << md->viewPos.y << ")"
            << (md->hasMask() ? " with pixels" : "") << "\n";
        put(b, uint32_t(md->title.size()));
        putBytes(b, md->title.data(), md->title.size());
        const bool has = md->hasMask();
        put(b, has);
        if (!has) continue;
        const sSize ms = md->maskTC->imageSize;
        put(b, ms.x);
        put(b, ms.y);
        for (int32_t y = 0; y < ms.y; ++y)
            for (int32_t x = 0; x < ms.x; ++x) put(b, uint8_t(md->maskTC->getColor(x, y)));
    }
    sum << "  active " << p.ActiveLayer() << ", mask " << (mm ? mm->curIndex : -1) << ", colour " << std::hex
        << p.m_canvascolor << std::dec;
    s.summary = sum.str();
    return s;
}

// A command of the random run: rng chooses its arguments.
struct SCommand {
    std::string name;
    std::function<bool(TPaper& paper, TFlowImage* flow, std::mt19937& rng)> run;
};

class RandomHistory {
public:
    void addCommand(std::string name, std::function<bool(TPaper&, TFlowImage*, std::mt19937&)> run)
    {
        commands.push_back(SCommand{std::move(name), std::move(run)});
    }

    // steps operations: about one in four an undo, one in four a redo (when
    // there is one), the rest a command chosen at random. Stops at the first
    // mismatch; in the end everything kept is undone.
    void run(TPaper& paper, TFlowImage* flow, uint32_t seed, int steps)
    {
        std::mt19937 rng(seed);
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            const uint32_t pick = rng() % 8;
            if (pick < 2) {
                undoOnce(paper, flow, step);
            } else if (pick < 4) {
                redoOnce(paper, flow, step);
            } else {
                const SCommand& c = commands[rng() % commands.size()];
                liveOnce(paper, flow, rng, c, step);
            }
        }
        while (!::testing::Test::HasFailure() && paper.CanLayerUndo(paper.ActiveLayer())) undoOnce(paper, flow, -1);
    }

    int undos = 0, redos = 0, commandsRun = 0;
    // Compare the masks' pixels and titles too.
    bool maskPixels = false;

private:
    Snapshot snap(const TPaper& paper) const { return snapshot(paper, true, maskPixels); }

    void syncDepth(TPaper& paper)
    {
        // The manager trims its oldest records under its limits.
        const size_t n = size_t(paper.undoMngrEx->getUndoCnt());
        if (before.size() > n) before.erase(before.begin(), before.begin() + ptrdiff_t(before.size() - n));
        const size_t r = size_t(paper.undoMngrEx->getRedoCnt());
        if (after.size() > r) after.erase(after.begin(), after.begin() + ptrdiff_t(after.size() - r));
    }

    void liveOnce(TPaper& paper, TFlowImage* flow, std::mt19937& rng, const SCommand& c, int step)
    {
        const Snapshot s = snap(paper);
        const int32_t docBefore = paper.undoMngrEx->getUndoCnt(), recBefore = paper.eventMngr->getUndoCnt();
        const uint32_t streamBefore = paper.eventMngr->curLength;
        const int32_t docRedo = paper.undoMngrEx->getRedoCnt(), recRedo = paper.eventMngr->getRedoCnt();
        const bool ran = c.run(paper, flow, rng);
        const int32_t docAfter = paper.undoMngrEx->getUndoCnt(), recAfter = paper.eventMngr->getUndoCnt();
        if (!ran) {
            EXPECT_EQ(snap(paper).bytes, s.bytes) << "step " << step << ": refused " << c.name << " changed the document";
            EXPECT_EQ(paper.eventMngr->curLength, streamBefore) << "step " << step << ": refused " << c.name
                                                                 << " left bytes in the stream";
            // Both redo lists as they were, so that the next redo redoes in both.
            EXPECT_EQ(paper.undoMngrEx->getRedoCnt(), docRedo) << "step " << step << ": refused " << c.name;
            EXPECT_EQ(paper.eventMngr->getRedoCnt(), recRedo) << "step " << step << ": refused " << c.name;
            return;
        }
        ++commandsRun;
        // A command that ran is one record on top (the manager may trim
        // its oldest ones under the limit) and one unit in the stream.
        EXPECT_TRUE(docAfter >= 1 && paper.undoMngrEx->getRedoCnt() == 0 && (docAfter > docBefore || docBefore >= paper.undoMngrEx->undoMaxCnt))
            << "step " << step << ": " << c.name << " ran but the history went " << docBefore << " -> " << docAfter;
        before.push_back(s);
        after.clear();
        syncDepth(paper);
        const int32_t recMax = paper.eventMngr->evTopTable.backMax;
        EXPECT_EQ(recAfter, std::min(recBefore + 1, recMax))
            << "step " << step << ": " << c.name << " recorded " << recAfter - recBefore << " units";
    }

    void undoOnce(TPaper& paper, TFlowImage* flow, int step)
    {
        if (!paper.CanLayerUndo(paper.ActiveLayer()) || before.empty()) return;
        const Snapshot now = snap(paper);
        const int32_t rec = paper.eventMngr->getUndoCnt();
        sRect r{};
        EXPECT_TRUE(paper.eventLayerUndo(flow, paper.ActiveLayer(), r)) << "step " << step;
        const Snapshot got = snap(paper);
        EXPECT_TRUE(got == before.back()) << "step " << step << ": undo does not give back the earlier document\nwant\n"
                                          << before.back().summary << "\ngot\n"
                                          << got.summary;
        // (A full ring spends its oldest entry on the end mark of the first undo.)
        const int32_t units = paper.eventMngr->getUndoCnt();
        EXPECT_TRUE(units == rec - 1 || (rec >= paper.eventMngr->evTopTable.backMax && units == rec - 2))
            << "step " << step << ": the recorder went " << rec << " -> " << units;
        before.pop_back();
        after.push_back(now);
        ++undos;
    }

    void redoOnce(TPaper& paper, TFlowImage* flow, int step)
    {
        if (!paper.canLayerRedo(paper.ActiveLayer()) || after.empty()) return;
        const Snapshot now = snap(paper);
        const int32_t rec = paper.eventMngr->getUndoCnt();
        sRect r{};
        EXPECT_TRUE(paper.eventLayerRedo(flow, paper.ActiveLayer(), r)) << "step " << step;
        const Snapshot got = snap(paper);
        EXPECT_TRUE(got == after.back()) << "step " << step << ": redo does not give back the later document\nwant\n"
                                         << after.back().summary << "\ngot\n"
                                         << got.summary;
        EXPECT_EQ(paper.eventMngr->getUndoCnt(), rec + 1) << "step " << step;
        after.pop_back();
        before.push_back(now);
        ++redos;
    }

    std::vector<SCommand> commands;
    std::vector<Snapshot> before;  // the document before each record on the undo list
    std::vector<Snapshot> after;   // the document after each record on the redo list
};

// ---- layer groups, clipping groups, split and cut ----
// Each acts on the active layer (a group's head, a clipping group's base),
// whose index the undo step makes active again. select: puts a selection in
// the current mask without recording, as a tool's preview would.
inline void addGroupCommands(RandomHistory& h, const std::function<void(TPaper&, std::mt19937&)>& select)
{
    auto act = [](TPaper& p) { return p.ActiveLayer(); };
    h.addCommand("group in or out", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerGroup(f, act(p), rng() % 3 != 0, true);
    });
    h.addCommand("group visibility", [act](TPaper& p, TFlowImage*, std::mt19937&) {
        return p.doLayerVisible(act(p), !p.getLayerData(act(p))->visible, true);
    });
    h.addCommand("group to another place", [act](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventLayerGroupInsert(f, act(p), p.getLayerGroupCount(act(p)),
                                       int32_t(rng() % uint32_t(p.getLayerCount() + 1)), true);
    });
    h.addCommand("delete with the group", [act](TPaper& p, TFlowImage* f, std::mt19937&) {
        return p.doLayerDelete(f, act(p), true);
    });
    h.addCommand("merge a group", [act](TPaper& p, TFlowImage* f, std::mt19937&) {
        return p.eventLayerGroupBind(f, act(p), p.getLayerGroupCount(act(p)), true);
    });
    h.addCommand("delete a group's layers", [act](TPaper& p, TFlowImage* f, std::mt19937&) {
        return p.eventGroupDelLayers(f, act(p), p.getLayerGroupCount(act(p)), true);
    });
    h.addCommand("move a group", [act, select](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const TPoint ofs{int32_t(rng() % 15) - 7, int32_t(rng() % 15) - 7};
        if (rng() % 2) return p.eventLayerGroupMove(f, act(p), p.getLayerGroupCount(act(p)), ofs, true);
        select(p, rng);
        return p.eventLayerGroupSelectMove(f, act(p), -1, p.getLayerGroupCount(act(p)), ofs, true);
    });
    h.addCommand("clipping", [act](TPaper& p, TFlowImage*, std::mt19937&) { return p.eventLayerClipping(act(p), true); });
    h.addCommand("release or merge clipping", [act](TPaper& p, TFlowImage*, std::mt19937& rng) {
        if (p.layerMngr->getClipParent(act(p)) != act(p)) return false;
        return rng() % 2 ? p.eventReleaseClippingGroup(act(p), true) : p.eventBindClippingGroup(act(p), true);
    });
    h.addCommand("split by the selection", [act, select](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        select(p, rng);
        return p.eventSelectSplitLayer(f, act(p), -1, int32_t(rng() % 2), rng() % 2 == 0, true);
    });
    h.addCommand("cut", [act, select](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        select(p, rng);
        return p.eventEditCutLayer(f, act(p), -1, true);
    });
}

// ---- selection, mask list and fill commands ----
// Each acts on the active layer and the current mask; the mask list is kept
// at four masks or fewer. (Undoing a reorder or a merge makes the moved or
// target mask current, so those start from the current mask.)
// A point on the paper or up to 5 pixels beyond its edges.
inline sFPos randomPoint(const TPaper& p, std::mt19937& rng)
{
    return sFPos{float(int32_t(rng() % uint32_t(p.m_paperSize.x + 10)) - 5),
                 float(int32_t(rng() % uint32_t(p.m_paperSize.y + 10)) - 5)};
}

inline void addSelectionCommands(RandomHistory& h)
{
    auto pt = randomPoint;
    auto mat = [](std::mt19937& rng) { return int32_t(rng() % 4); };
    h.addCommand("select rectangle", [pt, mat](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventSelectRect(f, p.ActiveLayer(), pt(p, rng), pt(p, rng), mat(rng), true);
    });
    h.addCommand("select ellipse", [pt, mat](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventSelectEllipse(f, p.ActiveLayer(), 1, pt(p, rng), pt(p, rng), mat(rng), true);
    });
    h.addCommand("select polygon", [pt, mat](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const sFPos tri[] = {pt(p, rng), pt(p, rng), pt(p, rng), pt(p, rng)};
        return p.eventSelectPolygon(f, p.ActiveLayer(), tri, 3 + int32_t(rng() % 2), mat(rng), true);
    });
    h.addCommand("select all, none, invert", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        switch (rng() % 3) {
        case 0: return p.eventSelectAll(f, p.ActiveLayer(), true);
        case 1: return p.eventSelectDelete(f, p.ActiveLayer(), true);
        default: return p.eventSelectInvert(f, p.ActiveLayer(), true);
        }
    });
    h.addCommand("grow or shrink", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const bool grow = rng() % 2 == 0;
        return rng() % 2 ? p.eventSelectInflate(f, p.ActiveLayer(), -1, grow, true)
                         : p.eventSelectInflate2(f, p.ActiveLayer(), -1, grow, true);
    });
    h.addCommand("move the selection", [](TPaper& p, TFlowImage*, std::mt19937& rng) {
        return p.eventMoveActiveMask(TPoint{int32_t(rng() % 9) - 4, int32_t(rng() % 9) - 4}, true);
    });
    h.addCommand("mask list", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const int32_t idx = p.ActiveLayer(), n = p.maskMngr->getMaskCount(), cur = p.maskMngr->curIndex;
        const int32_t other = int32_t(rng() % uint32_t(n));
        switch (rng() % 7) {
        case 0: return n < 4 && p.eventSelectInsert(f, idx, -1, true);
        case 1: return n < 4 && p.eventSelectDuplicate(f, idx, -1, true);
        case 2: return p.eventSelectRemove(f, idx, other, true);
        case 3: return other != cur && p.eventSelectActivate(f, idx, other, true);
        case 4: return other != cur && p.eventSelectMove(f, idx, other, cur, true);
        case 5: return other != cur && p.eventSelectBind(f, idx, cur, other, int32_t(rng() % 4), true);
        default: return p.eventSelectCutOutside(f, idx, -1, true);
        }
    });
    h.addCommand("mask name", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.eventSelectName(f, p.ActiveLayer(), -1, rng() % 2 ? u"髪" : u"肌", true);
    });
    h.addCommand("mask from the layer", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        return p.maskMngr->getMaskCount() < 4 &&
               p.eventSelectFromLayer(f, p.ActiveLayer(), -1, int32_t(rng() % 2), int32_t(rng() % 4), true);
    });
    h.addCommand("layer transparency", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        switch (rng() % 3) {
        case 0: return p.eventSelectCopyLayerMask(f, p.ActiveLayer(), -1, true);
        case 1: return p.eventLayerMaskFill(f, p.ActiveLayer(), rng() % 256, true);
        default: return p.eventLayerMaskNega(f, p.ActiveLayer(), true);
        }
    });
}

// The fills record every engine's pen status: the paper needs the newer
// levels' engines and the main window its renderers.
inline void addFillCommands(RandomHistory& h)
{
    auto pt = randomPoint;
    h.addCommand("fill shape", [pt](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const int32_t idx = p.ActiveLayer();
        const sFPos a = pt(p, rng), b = pt(p, rng), c = pt(p, rng);
        switch (rng() % 4) {
        case 0: return p.eventFillAll(f, idx, rng() & 0xFFFFFF, true, true);
        case 1: return p.eventFillRect(f, idx, a, b, true, true);
        case 2: return p.eventFillEllipse(f, idx, int32_t(rng() % 2), a, b, true);
        default: {
            const sFPos tri[] = {a, b, c};
            return p.eventFillPolygon(f, idx, tri, 3, true);
        }
        }
    });
    h.addCommand("wand or seed fill", [](TPaper& p, TFlowImage* f, std::mt19937& rng) {
        const int32_t idx = p.ActiveLayer();
        const TPoint at{int32_t(rng() % uint32_t(p.m_paperSize.x)), int32_t(rng() % uint32_t(p.m_paperSize.y))};
        const TPoint pos{at.x + p.getLayerData(idx)->viewPos.x, at.y + p.getLayerData(idx)->viewPos.y};
        switch (rng() % 3) {
        case 0: return p.eventMagicWand(f, idx, pos, int32_t(rng() % 4), rng() % 2 == 0, true);
        case 1: return p.eventSeedFill(f, idx, pos, rng() % 2 == 0, false, true);
        default: return p.eventSeedFill(f, idx, pos, rng() % 2 == 0, true, true);
        }
    });
}

}  // namespace paperhistory
