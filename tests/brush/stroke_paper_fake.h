// A paper for the dab tests: one layer image (index 0) and its blend mode.
#pragma once

#include "brush/stroke_target.h"
#include "raster/block_vmtc.h"

// Answers every paper query with a fixed value except the two per-layer lookups, which know only
// index 0; a test sets mode and layer0 before any caller reads them.
struct FakeStrokePaper : IStrokeMngrPaper {
    int32_t mode = 3;  // LM_STD
    CBlockVMTC* layer0 = nullptr;

    // Any index other than 0 gets -1 instead of the mode.
    int32_t getStrokeLayerMode(int32_t idx) const override { return idx == 0 ? mode : -1; }
    bool isDrawProcNew() const override { return true; }
    int32_t ActiveLayer() const override { return 0; }
    int32_t MaxLayer() const override { return 0; }
    void convVramPosToLayerPos(int32_t, float&, float&) const override {}
    void convLayerPosToVramPos(int32_t, TPoint&) const override {}
    bool isEventPlaying() const override { return false; }
    uint8_t eventFileVersion() const override { return 0; }
    CPenShapeObj* GetActivePenShapeObj() const override { return nullptr; }
    // Returns null for every index but 0, and for 0 too until a test sets layer0.
    CBlockVMTC* getLayerImage(int32_t idx) const override { return idx == 0 ? layer0 : nullptr; }
};
