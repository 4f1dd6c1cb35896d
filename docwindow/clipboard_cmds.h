// The document window's clipboard commands: the composed picture, one layer
// (whole, or cut by the selection) and a paste into the active layer. The
// formats are the clipboard unit's (recording/clipboard_exchange.h); the Qt
// clipboard offers every bitmap as "image/png" too, and a paste takes a PNG
// from another program.
#pragma once

#include <cstdint>
#include <memory>

class CLayerData;
class TDrawWindow;

namespace drawClip {

// Masks are enabled and mask midx (the active one when negative) holds a
// selection.
bool isMaskEnable(const TDrawWindow& w, int32_t midx);
// The composed picture: a 24-bit bitmap of the canvas, or with a selection
// a 32-bit one transparent outside it and the selection's rectangle as the
// clip box. Answers whether the picture went on the clipboard.
bool copyVramToClipboard(TDrawWindow& w);
// Layer idx (the active one when negative) with its attributes; with a
// selection the masked copy.
bool copyLayerToClipboard(TDrawWindow& w, int32_t idx);
// Layer idx cut by mask midx (negative: the active ones); newld, when given,
// receives the cut-out layer.
bool copyLayerToClipboardWithMask(TDrawWindow& w, int32_t idx, int32_t midx,
                                  std::unique_ptr<CLayerData>* newld = nullptr);
// The clipboard's picture pasted into the active layer at the canvas origin,
// recorded; warns and answers false without one.
bool pasteStd(TDrawWindow& w);

}  // namespace drawClip
