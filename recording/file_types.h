// The file types of the program's open and save dialogs: for each, the
// dialog kind, the filter list, the default extension, the extensions that
// belong to it and, for saving, the extension each filter gives the name.
// Event files are written as version 5 (.le5), and every event type accepts
// .le5 besides the older extensions.
//
// The preview loader of the dialogs lives here too: it picks the reader by
// the name's extension and never fails other than by answering false.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "raster/geometry.h"

class TMTC;

enum TOpenFilterType : int32_t {
    ofAllImagesR = 0,
    ofGeneralImagesR,
    ofEventsR,
    ofPenMethodsR,
    ofPenShapesR,
    ofColorPalettesR,
    ofGradientsR,
    ofScreenTonesR,
    ofAllImagesW,
    ofGeneralImagesW,
    ofEventsW,
    ofPenMethodsW,
    ofPenShapesW,
    ofColorPalettesW,
    ofGradientsW,
    ofScreenTonesW,
    ofDefaultPaletteR,
    ofLayerImagesW,
    ofCursorR,
    ofTypeCount
};

namespace fileTypes {

enum TDialogKind { dkOpenPreview, dkSavePreview, dkOpen, dkSave };
TDialogKind dialogKind(TOpenFilterType t);
// Save types: 8 .. 15 and 17.
bool isSaveType(TOpenFilterType t);

// The extension (with its point, any case) belongs to the type.
bool IsFilterExtension(const std::string& ext, TOpenFilterType t);
// The default extension without its point; empty for an unknown type.
void getDefaultExt(TOpenFilterType t, std::string& ext);
// "description|pattern|..." ; empty for an unknown type.
void MakeFileFilter(TOpenFilterType t, std::string& filter);
// The extension (with its point) that a save type's filter (1-based) gives
// the file name; empty for any other index or type.
std::string DefaultExtensionForFilter(TOpenFilterType t, int32_t filterIndex);
// name with its extension replaced by that of the filter (left as it is
// when the filter gives none).
std::string nameForFilter(const std::string& name, TOpenFilterType t, int32_t filterIndex);

// The preview of a file for the dialogs: the thumbnail of a native document
// or event file with the document size stored with it, or the picture of a
// BMP, JPEG, PNG or PSD file (PSD tried first) with its own size. False for
// any other type or a file that cannot be read.
bool loadPreview(const std::string& path, std::unique_ptr<TMTC>& image, sSize& size);

}  // namespace fileTypes
