// The status records (group 0) and information records (group 1) of the event
// stream: their stored layouts and the builders that make them from the paper,
// the stroke and the engine.
//
// Every record is packed little-endian and written byte for byte. Indices go
// out as their low 16 bits (-1 as 65535, "the active one"); a value that does
// not fit its field makes the builder answer false rather than wrap, so that
// the stream never replays something other than what was drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "raster/colour.h"
#include "raster/geometry.h"
#include "recording/brush_services.h"
#include "recording/event_records.h"

#pragma pack(push, 1)

struct SEvPaperColor {  // code 2
    uint8_t color[3];   // B, G, R
    uint8_t pad;
};

struct SEvBgColor {  // code 3
    uint8_t color[3];
    uint8_t flags;   // bit 0 paper colour hidden, bit 1 background pattern shown
};

struct SEvGradPos {  // code 4
    TPoint fxpos0, fxpos1;
};

struct SEvTrgtObj {  // code 8
    uint16_t layer;
    uint16_t select;
};

struct SEvFlags {  // code 12
    uint16_t flags;
};

struct SEvPenFlags {  // code 13
    uint16_t flags;
};

struct SEvPenAttr {  // code 16
    uint8_t color[3];
    uint8_t mode;
    float opaque;
};

struct SEvPenSize {  // code 17
    float size;
    float min;
};

struct SEvPenEffect {  // code 18
    float effect, env, speed, gamma, space;
    uint8_t gradmap;
    uint8_t pad1;
};

// The 8-bit and the wide font description of the platform this format began on.
struct SLogFontA {
    int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
    uint8_t lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
    char lfFaceName[32];
};

struct SLogFontW {
    int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
    uint8_t lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
    char16_t lfFaceName[32];
};

struct SEvFontAttrA {  // code 32, read only
    SLogFontA lfont;
    uint16_t spacing, leading, resv0, resv1;
};

struct SEvFontAttr {  // code 34
    SLogFontW lfont;
    uint16_t spacing, leading, resv0, resv1;
};

struct SEvToneID {  // code 37
    uint32_t serial;
    uint8_t objType;
    uint8_t flags;  // bit 0 negative, bit 1 generated tone
    float d;
    uint16_t zoom;
    TPoint ofs;
};

// The tone description record of the tone-set file, inside the tone image head.
struct SToneDescRecord {
    uint16_t bpp;      // 8
    uint16_t kind;     // 0 pattern, 1 generated tone
    uint16_t nameLen;  // bytes of the name at head offset 84
    uint16_t format;   // 2
    uint32_t flags;    // 256 pattern; bit 1 negative; tone: bit 0 generated name
    uint32_t zoom;
    int32_t ofsX, ofsY;
    uint32_t width, height;
    uint32_t resv0[2];
    int32_t pattern;
    float dpi, line, percent, degree;
    int32_t band;
    uint32_t resv1[2];
};

struct SEvToneImageHead {  // code 36, followed by storedSize bytes
    uint32_t serial;
    uint32_t resv[2];
    SToneDescRecord desc;
    char name[64];
    uint32_t unpackedSize;
    uint32_t packedSize;
    uint32_t storedSize;
};

struct SEvPen4ShapeID {  // codes 45, 75
    uint32_t serial;
    uint16_t flags;
    uint16_t zoom;
    uint16_t resv0, resv1;
    uint32_t resv2;
    uint32_t imgWidth, imgHeight;
};

struct SEvPenImageHead {  // codes 44, 74, followed by storedSize bytes
    uint32_t serial;
    uint16_t zoom;
    uint16_t resv0;
    uint16_t zoomMin, zoomMax;
    uint32_t resv1[2];
    uint32_t width, height;
    uint32_t unpackedSize;
    uint32_t packedSize;
    uint32_t storedSize;
};

struct SEvPen4Map {  // codes 48, 64
    uint16_t mapType, flatRate, addRate, resv;
};

struct SEvPen4Color {  // codes 50, 65
    sBGRA fgCol, bgCol;
};

struct SEvPen4Param {  // codes 52, 66
    uint16_t radius, radiusMin, flatRate, degree;
    uint8_t shapeType;
    uint8_t resv0;
    uint16_t resv1;
};

struct SEvPen4Attr {  // codes 53, 67
    int32_t antiOff;
    uint16_t resv[4];
};

struct SEvPen4RenderMode {  // codes 56, 68
    uint8_t flags;  // the render type
    uint8_t renderMode, subRenderMode, shapeMode;
    uint16_t resv1, resv2;
};

struct SEvPen4RenderParam {  // codes 57, 69
    LDATA param1, param2, param3;
    uint32_t resv0;
};

struct SEvPen4RenderOpt {  // codes 58, 70
    uint16_t flags;  // bit 0 gradation, bit 1 screen tone
    uint16_t resv;
};

struct SEvPen4StrokeParam {  // code 60
    uint16_t flags;  // bit 0 pressure radius, bit 1 pressure opacity
    uint16_t opaque, resv0, prsGamma, spacing, everyFreqR, highDensityR;
    uint16_t resv1;
};

// Engine 5 records the same layouts under its own codes.
typedef SEvPen4Map SEvPen5Map;
typedef SEvPen4Color SEvPen5Color;
typedef SEvPen4Param SEvPen5Param;
typedef SEvPen4Attr SEvPen5Attr;
typedef SEvPen4RenderMode SEvPen5RenderMode;
typedef SEvPen4RenderParam SEvPen5RenderParam;
typedef SEvPen4RenderOpt SEvPen5RenderOpt;
typedef SEvPen4ShapeID SEvPen5ShapeID;

struct SEvPen5StrokeParam {  // code 71
    uint16_t flags, opaque, version, prsGamma, spacing, everyFreqR, highDensityR;
    uint8_t smooth;
    uint8_t interpolateType;
    uint32_t resv[4];
};

// Code 136: the colour-range selection's parameters, after the 32-bit length.
struct SColorMask {
    uint32_t cnt;
    uint8_t isVRAM;
    uint8_t resv0;
    uint16_t resv1;
    uint32_t mode;
    uint32_t resv2, resv3;
};

struct SPicCol {
    sBGRA col;
    uint8_t sign;
    uint8_t range;
    uint16_t resv2;
};

struct SEvColorRangeHead {  // code 136, followed by cm.cnt SPicCol entries
    uint32_t n;             // 20 + 8 x cnt
    SColorMask cm;
};

// Information record 17: the time of writing, in UTC.
struct SEvInfoSysTime {
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

#pragma pack(pop)

static_assert(sizeof(SEvPaperColor) == 4);
static_assert(sizeof(SEvBgColor) == 4);
static_assert(sizeof(SEvGradPos) == 16);
static_assert(sizeof(SEvTrgtObj) == 4);
static_assert(sizeof(SEvFlags) == 2);
static_assert(sizeof(SEvPenFlags) == 2);
static_assert(sizeof(SEvPenAttr) == 8);
static_assert(sizeof(SEvPenSize) == 8);
static_assert(sizeof(SEvPenEffect) == 22);
static_assert(sizeof(SLogFontA) == 60);
static_assert(sizeof(SLogFontW) == 92);
static_assert(sizeof(SEvFontAttrA) == 68);
static_assert(sizeof(SEvFontAttr) == 100);
static_assert(sizeof(SEvToneID) == 20);
static_assert(sizeof(SToneDescRecord) == 72);
static_assert(sizeof(SEvToneImageHead) == 160);
static_assert(offsetof(SEvToneImageHead, name) == 84 && offsetof(SEvToneImageHead, unpackedSize) == 148);
static_assert(sizeof(SEvPen4ShapeID) == 24);
static_assert(sizeof(SEvPenImageHead) == 40);
static_assert(sizeof(SEvPen4Map) == 8);
static_assert(sizeof(SEvPen4Color) == 8);
static_assert(sizeof(SEvPen4Param) == 12);
static_assert(sizeof(SEvPen4Attr) == 12);
static_assert(sizeof(SEvPen4RenderMode) == 8);
static_assert(sizeof(SEvPen4RenderParam) == 16);
static_assert(sizeof(SEvPen4RenderOpt) == 4);
static_assert(sizeof(SEvPen4StrokeParam) == 16);
static_assert(sizeof(SEvPen5StrokeParam) == 32);
static_assert(sizeof(SColorMask) == 20);
static_assert(sizeof(SPicCol) == 8);
static_assert(sizeof(SEvColorRangeHead) == 24);
static_assert(sizeof(SEvInfoSysTime) == 16);

// The status codes of group 0 and the information codes of group 1.
namespace evStatus {

enum : uint8_t {
    scAppStat = 0,
    scPaperColor = 2,
    scBgColor = 3,
    scGradPos = 4,
    scGradType = 5,
    scTrgtObj = 8,
    scEvFlags = 12,
    scPenFlags = 13,
    scPenAttr = 16,
    scPenSize = 17,
    scPenEffect = 18,
    scFontAttrA = 32,
    scFontText = 33,
    scFontAttr = 34,
    scToneImage = 36,
    scToneID = 37,
    scGradGroup = 40,
    scPen4Image = 44,
    scPen4ShapeID = 45,
    scPen4Map = 48,
    scPen4Color = 50,
    scPen4Param = 52,
    scPen4Attr = 53,
    scPen4RenderMode = 56,
    scPen4RenderParam = 57,
    scPen4RenderOpt = 58,
    scPen4StrokeParam = 60,
    scPen5Map = 64,
    scPen5Color = 65,
    scPen5Param = 66,
    scPen5Attr = 67,
    scPen5RenderMode = 68,
    scPen5RenderParam = 69,
    scPen5RenderOpt = 70,
    scPen5StrokeParam = 71,
    scPen5Image = 74,
    scPen5ShapeID = 75,
    scFloorTex0 = 128,
    scFloorTex1 = 129,
    scColorRange = 136,
};

constexpr uint8_t kGroupStatus = 0;
constexpr uint8_t kGroupInfo = 1;
constexpr uint8_t kGroupPaper = 2;
constexpr uint8_t kInfoSysTime = 17;

// SEvFlags bits.
constexpr uint16_t kEvFlagMask = 0x0001;
constexpr uint16_t kEvFlagTone = 0x0002;
constexpr uint16_t kEvFlagProtectOld = 0x0004;
constexpr uint16_t kEvFlagGradation = 0x0008;
constexpr uint16_t kEvFlagGuard = 0x8000;

// The longest tone name the tone image holds, in bytes.
constexpr uint32_t kToneNameMax = 64;

// A layer or mask index as it travels: its low 16 bits, -1 as 65535. Indices
// from 65535 up would read back as "the active one": false for them.
bool indexToWord(int32_t index, uint16_t& w);
// A non-negative value into a 16-bit field; false when it does not fit.
bool toWord(int32_t v, uint16_t& w);

// The record builders: each clears rec and fills it; false when a value does
// not fit its field.
void makePaperColor(SEvPaperColor& rec, TColor32 canvasColor);
void makeBgColor(SEvBgColor& rec, sBGRA bg, bool visCanvasCol, bool visBGPat);
void makeGradPos(SEvGradPos& rec, TPoint p0, TPoint p1);
bool makeTrgtObj(SEvTrgtObj& rec, int32_t layer, int32_t mask);
void makeEvFlags(SEvFlags& rec, bool enbMask, bool useTone, bool useGradation);
void makePenFlags(SEvPenFlags& rec, const TStroke& s);
void makePenAttr(SEvPenAttr& rec, const TStroke& s);
void makePenSize(SEvPenSize& rec, const TStroke& s);
void makePenEffect(SEvPenEffect& rec, const TStroke& s);
void makeFontAttr(SEvFontAttr& rec, const SLogFontW& lf, uint16_t spacing, uint16_t leading);
bool makeToneID(SEvToneID& rec, const IPatObj& tone);
bool makePenMap(SEvPen4Map& rec, const evBrush::SGradeMapParam& p);
void makePenColor(SEvPen4Color& rec, const evBrush::SPenColor& p);
bool makePenParam(SEvPen4Param& rec, const evBrush::SPenParam& p, uint8_t shapeType);
void makePenAttr4(SEvPen4Attr& rec, const evBrush::SPenAttr& p);
void makePenRenderMode(SEvPen4RenderMode& rec, const evBrush::SPenRenderAttr& a);
void makePenRenderParam(SEvPen4RenderParam& rec, const evBrush::SPenRenderAttr& a);
void makePenRenderOpt(SEvPen4RenderOpt& rec, bool useGradation, bool useTone);
bool makePen4StrokeParam(SEvPen4StrokeParam& rec, const evBrush::SStrokeParam& p);
bool makePen5StrokeParam(SEvPen5StrokeParam& rec, const evBrush::SStrokeParam& p);
bool makePenShapeID(SEvPen4ShapeID& rec, const IPenShapeObj& nib);

// The tone image head without its size fields; false for a tone of unknown
// kind, a pattern without pixels, or a value that does not fit.
bool makeToneImageHead(SEvToneImageHead& head, const IPatObj& tone);
// A channel holding pixels: enabled, with a buffer and a size, packed as one
// run of width x height bytes.
bool channelHasPixels(const TChannel* ch);

// The nib image head without its size fields; false for a nib without pixels.
bool makePenImageHead(SEvPenImageHead& head, const IPenShapeObj& nib);

// The time now in UTC.
SEvInfoSysTime makeSysTime();

// A tone name in the 8-bit code page of the format (Shift_JIS), cut at a
// character boundary to at most kToneNameMax bytes; and back to UTF-8.
std::string toneNameToCodePage(const std::string& utf8);
std::string toneNameFromCodePage(const char* bytes, uint32_t len);

// The font text as it is stored: UTF-16LE with its terminating zero. False
// when it does not fit the 16-bit byte count.
bool makeFontText(const std::u16string& text, std::u16string& stored);

}  // namespace evStatus
