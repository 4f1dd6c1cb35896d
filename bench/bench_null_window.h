// A document window that shows nothing, for benchmarks that time only the
// paper's own work.
#pragma once

#include "document/flow_image.h"
#include "document/paper_services.h"

// Answers a paper's draw-window calls without a screen, so the paper's own work can be timed with
// nothing shown. Its drawing, blitting, scroll, caption and grid calls do nothing, and its reports
// are fixed: a 1600 x 1000 client, no event playback or play stroke, never modified, margin colour
// 0x404040. The caller sets both fields: flow stays null for flowImage until it is pointed at the
// work image, and smooth is what smoothZoom answers.
class NullWindow : public IDrawWindow {
public:
    TFlowImage* flow = nullptr;
    bool smooth = true;

    TFlowImage* flowImage() override { return flow; }
    bool eventPlaying() const override { return false; }
    bool smoothZoom() const override { return smooth; }
    sSize clientSize() const override { return sSize{1600, 1000}; }
    bool isModified() const override { return false; }
    bool setModified(bool) override { return false; }
    void invalidate(bool) override {}
    void updateWindow() override {}
    void blitToWindow(const TMTC&, const sBox&, TPoint) override {}
    void stretchToWindow(const TMTC&, const sBox&, TPoint, int32_t) override {}
    uint32_t marginColor() const override { return 0x404040; }
    void resetScrollBars() override {}
    void updateCaption(bool) override {}
    void EraseBrushGhost() override {}
    void showGrid(const sBox&) override {}
    void showGrid() override {}
    TStroke* playStroke() override { return nullptr; }
    int32_t playKind() const override { return 0; }
};
