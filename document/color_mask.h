// Colour-range selection: a soft coverage from the closeness of each pixel
// to a list of picked colours (each adding to or taking from the result)
// replaces the active mask. The command records the parameters, the colour
// list and the resulting coverage; the replay puts the recorded coverage
// back without computing it again.
#pragma once

#include <cstdint>

#include "recording/status_records.h"

class TChannel;
class TFlowImage;
class TMTC;
class TPaper;

namespace ColorMask {

// The soft weight 0..255 of a squared colour distance against a threshold
// of 2 x range x range: 255 up to the threshold, falling linearly to 0 at
// one and a half times it.
int32_t colorRangeWeight(int32_t dist2, int32_t threshold);

// The preview's renderer: the cnt entries of col over every pixel of src
// (no selection limits it) on top of dest's values; dest at least as large.
void renderColorRange(const TMTC& src, TChannel& dest, const SPicCol* col, uint32_t cnt);

// Renders the cnt entries of col into dest (at least source-sized; its old
// values are kept where nothing is computed) from layer idx (or, with
// isVRAM, the composed picture), limited by mask m when it holds a
// selection; answers the count of selected pixels, or -1 on failure.
int64_t computeColorRange(TPaper& paper, int32_t idx, int32_t m, TChannel& dest, const SColorMask& param,
                          const SPicCol* col);

// The full run on the work image's alpha: computed, then the mask replaced
// by it (nothing changes when no pixel is selected); record writes the
// event and the undo record. m below 0: the active mask.
bool runColorRange(TPaper& paper, TFlowImage* flow, int32_t idx, int32_t m, const SColorMask& param,
                   const SPicCol* col, bool record);

// The mask m replaced by ch: for the composed source at the paper's size
// and place, for a layer at the layer image's size and view position. The
// player calls it with the recorded coverage and record false.
bool replaceMaskByColorRange(TPaper& paper, const TChannel& ch, int32_t idx, int32_t m, const SColorMask& param,
                             const SPicCol* col, bool record);

}  // namespace ColorMask
