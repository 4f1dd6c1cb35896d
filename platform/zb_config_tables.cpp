/*
 * Maps a file name to its file-type code through a fixed extension table, and transposes a 3 x 3
 * anchor index; neither function keeps state.
 */
#include "platform/zb_config_tables.h"

#include <cctype>

namespace zbConfig {

namespace {
struct ExtEntry {
    const char* ext;  // lower case, point included
    TFileType type;
};
constexpr ExtEntry kExtTable[] = {
    {".qzb", ftQzb}, {".qze", ftQze}, {".zbi", ftZbi}, {".les", ftLes},   {".le3", ftLe3},
    {".kr3", ftLe3}, {".le4", ftLe4}, {".kr4", ftLe4}, {".le5", ftLe5},   {".kne", ftLe5},
    {".bmp", ftBmp}, {".jpg", ftJpeg}, {".jpeg", ftJpeg}, {".jpe", ftJpeg}, {".png", ftPng},
    {".psd", ftPsd},
};
}  // namespace

uint8_t getFileTypeByExt(const std::string& fileName)
{
    // A point inside a folder name is no extension.
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    // Only '/' counts as a folder separator. Example: "a.b/name" has its last point before the
    // last slash, so it yields ftUnknown rather than a type for ".b/name".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return ftUnknown;
    std::string ext = fileName.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& e : kExtTable)
        if (ext == e.ext) return e.type;
    return ftUnknown;
}

uint8_t transposeAnchor(uint8_t idx)
{
    // Example: 1 maps to 3 and 3 back to 1, so applying the table twice gives the index back.
    static constexpr uint8_t kTable[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
    return idx < 9 ? kTable[idx] : idx;
}

}  // namespace zbConfig
