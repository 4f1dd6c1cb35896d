// The palette and profile a benchmark's papers see: no views, fixed settings.
#pragma once

#include "document/paint_procs.h"
#include "document/paper.h"
#include "document/paper_services.h"
#include "tests/document/paint_main.h"

class BenchPalette : public IToolPalette {
public:
    void UpdateLayerView() override {}
    void UpdateLayerView(int32_t) override {}
    void UpdateMaskView() override {}
    void UpdateMaskView(int32_t) override {}
    IPenShapeObj* GetPenNibObj() override { return nullptr; }
    CColorSlotGroup* GetGradientSlots() override { return nullptr; }
    void getGradAttr(SGradAttr& attr) const override { attr = SGradAttr{0, gtLinear, gmNormal, grTimes, 1}; }
};

class BenchProfile : public IAppProfile {
public:
    int32_t undoMax() const override { return 16; }
    sSize gridSize() const override { return sSize{25, 25}; }
    bool titleFullpath() const override { return false; }
};

// Those services installed for the program's life, with a main window whose
// stroke paints: what a benchmark's papers are made under.
struct BenchEnv {
    papertest::PaintMain main;
    BenchPalette palette;
    BenchProfile profile;
    BenchEnv()
    {
        Paper::initPixelProcs();
        paperServices::paperEnv() = SPaperEnv{&main, &palette, &profile};
    }
};

inline BenchEnv& benchEnv()
{
    static BenchEnv e;
    return e;
}
