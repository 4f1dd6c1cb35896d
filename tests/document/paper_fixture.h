// Headless windows and services for paper tests: a document window whose
// screen is a plain image, a main window with a real current stroke, a
// palette that counts its refreshes and a profile of fixed values.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/paper.h"
#include "document/paper_services.h"

namespace papertest {

class HeadlessWindow : public IDrawWindow {
public:
    // The screen image is sized to the client area, so blits always have a target; the default
    // area is 64 x 48.
    explicit HeadlessWindow(sSize client = sSize{64, 48}) : client(client) { screen.Resize(client.x, client.y); }

    TFlowImage* flowImage() override { return flow; }
    bool eventPlaying() const override { return playing; }
    bool smoothZoom() const override { return smooth; }
    sSize clientSize() const override { return client; }
    bool isModified() const override { return modified; }
    // Returns the flag as it was before the call, so a caller can restore it later.
    bool setModified(bool sw) override
    {
        const bool old = modified;
        modified = sw;
        return old;
    }
    // Repaint requests are only counted, so tests can check how many were asked for; the argument
    // is ignored.
    void invalidate(bool) override { ++invalidates; }
    void updateWindow() override { ++updates; }
    void blitToWindow(const TMTC& src, const sBox& box, TPoint dst) override
    {
        // Copies the box pixel for pixel to dst; pixels that land outside the client area are
        // skipped. For example, with dst.x = -2 and box.w = 4, only box columns 2 and 3 are
        // written, to window columns 0 and 1.
        for (int32_t y = 0; y < box.h; ++y)
            for (int32_t x = 0; x < box.w; ++x) {
                const int32_t wx = dst.x + x, wy = dst.y + y;
                if (wx < 0 || wy < 0 || wx >= client.x || wy >= client.y) continue;
                screen.seekBGRA(wx, wy)->all = src.getColor(box.x + x, box.y + y);
            }
    }
    void stretchToWindow(const TMTC& src, const sBox& box, TPoint dst, int32_t k) override
    {
        // Each source pixel becomes a k x k block. With k = 2, window columns 0 and 1 read box.x
        // and columns 2 and 3 read box.x + 1. With k = 0 the loops never run, so nothing is drawn.
        for (int32_t y = 0; y < box.h * k; ++y)
            for (int32_t x = 0; x < box.w * k; ++x) {
                const int32_t wx = dst.x + x, wy = dst.y + y;
                if (wx < 0 || wy < 0 || wx >= client.x || wy >= client.y) continue;
                screen.seekBGRA(wx, wy)->all = src.getColor(box.x + x / k, box.y + y / k);
            }
    }
    uint32_t marginColor() const override { return 0x404040; }
    void resetScrollBars() override {}
    void updateCaption(bool) override {}
    void EraseBrushGhost() override {}
    void showGrid(const sBox&) override {}
    void showGrid() override {}
    TStroke* playStroke() override { return nullptr; }
    int32_t playKind() const override { return 0; }

    sSize client;
    TMTC screen;
    // Stays null until makePaper installs the flow image of a new paper.
    TFlowImage* flow = nullptr;
    bool playing = false;
    bool smooth = false;
    bool modified = false;
    int invalidates = 0;
    int updates = 0;
};

class HeadlessMain : public IMainWindow {
public:
    TStroke* GetStroke() override { return &stroke; }
    IPenRender* FpenRender() override { return nullptr; }
    IPenRender5* FPenRender5() override { return nullptr; }
    uint8_t paintLevel() const override { return PAINT_LEVEL_zB2; }
    IToneMngr* getToneMngr() override { return nullptr; }
    IGradMngr* getGradMngr() override { return nullptr; }
    TStroke stroke;
};

class HeadlessPalette : public IToolPalette {
public:
    void UpdateLayerView() override { ++layerViews; }
    void UpdateLayerView(int32_t) override { ++layerViews; }
    void UpdateMaskView() override { ++maskViews; }
    void UpdateMaskView(int32_t) override { ++maskViews; }
    IPenShapeObj* GetPenNibObj() override { return nullptr; }
    CColorSlotGroup* GetGradientSlots() override { return nullptr; }
    void getGradAttr(SGradAttr& attr) const override { attr = grad; }
    // getGradAttr copies this whole value out, so a test can change it before the paper reads it.
    SGradAttr grad{0, gtLinear, gmNormal, grTimes, 1};
    int layerViews = 0;
    int maskViews = 0;
};

class FixedProfile : public IAppProfile {
public:
    int32_t undoMax() const override { return undo; }
    sSize gridSize() const override { return grid; }
    bool titleFullpath() const override { return fullpath; }
    int32_t undo = 16;
    sSize grid{10, 12};
    bool fullpath = false;
};

// Installs the headless services for the test's lifetime.
class PaperEnvTest : public ::testing::Test {
protected:
    // Copies the global environment before replacing it, so TearDown can put it back for later
    // tests.
    void SetUp() override
    {
        saved = paperServices::paperEnv();
        // The environment points at this fixture's members, so it is valid only until TearDown
        // runs.
        paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
    }
    void TearDown() override { paperServices::paperEnv() = saved; }

    // A created paper of w x h with its first layer; its window's work image set.
    std::unique_ptr<TPaper> makePaper(int32_t w, int32_t h, bool ctp = false, bool ltp = false)
    {
        // If creation fails, the null pointer is returned as it is and no flow image is built.
        auto p = TPaper::Create(&window);
        if (!p) return p;
        flow = std::make_unique<TFlowImage>(p.get());
        // The window hands out this flow image before eventEditCreate is called.
        window.flow = flow.get();
        // If creation fails, the paper is freed and null is returned, but the new flow image stays
        // installed in the window.
        if (!p->eventEditCreate("/tmp/doc/picture.lvn", flow.get(), w, h, w, h, 72, ctp, ltp)) p.reset();
        return p;
    }

    SPaperEnv saved;
    HeadlessMain main;
    HeadlessPalette palette;
    FixedProfile profile;
    HeadlessWindow window;
    // Each makePaper call replaces it, and the old one is freed. The paper itself belongs to the
    // caller.
    std::unique_ptr<TFlowImage> flow;
};

}  // namespace papertest
