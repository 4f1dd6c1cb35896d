// The thumbnail edges of the layer list and the mask list. The list views own
// them (they follow the item height) and set them here when it changes; the
// layer stack and the masks read them to size new thumbnails.
#pragma once

#include <cstdint>

namespace listPreview {

// Until a list view sets it.
constexpr int32_t kDefaultPreviewSize = 40;

// TLayerListView.GetPreviewSize: at least 1.
int32_t getLayerPreviewSize();
void setLayerPreviewSize(int32_t edge);
// TMaskListView.GetPreviewSize: at least 1.
int32_t getMaskPreviewSize();
void setMaskPreviewSize(int32_t edge);

}  // namespace listPreview
