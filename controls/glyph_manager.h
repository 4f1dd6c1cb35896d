// The store of the 96 tool and option glyphs (24 x 24, in three states),
// tinted from one picture strip built into the program with the current
// system colours, and the same glyphs drawn at twice the resolution for
// screens of device pixel ratio 2 (48 x 48, from their own strip); the maps
// from a paint mode and a tool to its glyph; and the glyph label, which shows
// a glyph and turns a horizontal drag into a number.
#pragma once

#include <array>
#include <functional>

#include <QImage>
#include <QWidget>

#include "brush/tool_vocab.h"
#include "controls/appearance_manager.h"
#include "resources/glyph_type.h"

class TzBGlyphManager {
public:
    // Reads the strip; each glyph is tinted the first time it is asked for.
    TzBGlyphManager();
    // The shared image; callers draw it, never free it.
    TMemoryGraphic& GetGlyphs(TzBGlyphType AIndex, Appearance::TGlyphState AState)
    {
        return GetGlyphSet(AIndex)[size_t(AState)];
    }
    Appearance::TGraphicGlyphSet& GetGlyphSet(TzBGlyphType AIndex) { return glyphSet(FLow, size_t(AIndex)); }
    // The glyph for a device pixel ratio: the 48-pixel image from 1.5 on.
    TMemoryGraphic& GetGlyphs(TzBGlyphType AIndex, Appearance::TGlyphState AState, qreal ratio)
    {
        return ratio >= 1.5 && hiRes() ? glyphSet(FHigh, size_t(AIndex))[size_t(AState)] : GetGlyphs(AIndex, AState);
    }
    // The glyph as an image of that ratio (a 24-unit picture either way);
    // valid while the store lives and is not tinted anew.
    QImage GlyphImage(TzBGlyphType AIndex, Appearance::TGlyphState AState, qreal ratio);
    // (Re)tints the glyphs from the strip; false (images left as they were)
    // when the strip cannot be read or has the wrong size.
    bool SetGlyphs();

private:
    // One resolution: its strip and the glyphs tinted from it so far. A
    // program shows few of the 96 glyphs and seldom both resolutions.
    struct Store {
        int cell = 0;
        QImage strip;
        std::array<Appearance::TGraphicGlyphSet, zbGlyphTypeCount> sets;
        std::array<bool, zbGlyphTypeCount> made{};
    };
    Appearance::TGraphicGlyphSet& glyphSet(Store& s, size_t k);
    bool hiRes();
    static bool loadStrip(Store& s, const QString& path);

    Store FLow, FHigh;
    int FHiRes = -1;  // unknown until a screen of ratio 1.5 asks
};

// The singleton, between initGlyphManager and finalGlyphManager.
extern TzBGlyphManager* zBGlyphManager;
void initGlyphManager();
void finalGlyphManager();

namespace zBGlyph {
TzBGlyphType paintModeToGlyph(TPaintMode mode);
TzBGlyphType toolDetailToGlyph(TToolDetail tool);
}  // namespace zBGlyph

class TzBGlyphLabel : public QWidget {
    Q_OBJECT
public:
    using TBeginDrag = std::function<void(TzBGlyphLabel* Sender, float& APosition)>;
    using TDrag = std::function<void(TzBGlyphLabel* Sender, float APosition)>;

    explicit TzBGlyphLabel(QWidget* parent = nullptr);
    TzBGlyphType GlyphType() const { return FType; }
    void SetGlyphType(TzBGlyphType t);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on);
    const TMemoryGraphic* ImageRef() const { return FImageRef; }

    TBeginDrag OnBeginDrag;
    TDrag OnDrag;
    TDrag OnEndDrag;
    std::function<void(TzBGlyphLabel* Sender)> OnDblClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void takeImage();

    TzBGlyphType FType = zgPencil4;
    TMemoryGraphic* FImageRef = nullptr;
    bool FDragging = false;
    int FLastX = 0;
    float FStartPosition = 0;
    float FPosition = 0;
    bool FReadOnly = false;
};
