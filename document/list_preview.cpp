/*
 * Keeps the thumbnail edge sizes of the layer list and the mask list in two file-level values;
 * each setter raises any value below 1 to 1.
 */
#include "document/list_preview.h"

#include <algorithm>

namespace listPreview {

namespace {
int32_t g_layerEdge = kDefaultPreviewSize;
int32_t g_maskEdge = kDefaultPreviewSize;
}  // namespace

int32_t getLayerPreviewSize() { return g_layerEdge; }
void setLayerPreviewSize(int32_t edge) { g_layerEdge = std::max(1, edge); }
int32_t getMaskPreviewSize() { return g_maskEdge; }
void setMaskPreviewSize(int32_t edge) { g_maskEdge = std::max(1, edge); }

}  // namespace listPreview
