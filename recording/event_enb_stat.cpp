/*
 * Translates the code byte of a status record into a record kind (the esk value) and the enb
 * identifier of the setting it carries, through one stateless switch; codes it does not list come
 * back as eskUnknown.
 */
#include "recording/event_enb_stat.h"

namespace evStatus {

// Several codes share an identifier and differ only in kind: 44 and 45 both give enbPen4ShapeID,
// 44 as eskNibImage and 45 as eskRecord, and the pairs 36/37 and 74/75 follow the same pattern,
// while 32 and 34 both give enbFontAttr as eskRecord.
SEvStatusCode statusCodeInfo(uint8_t code)
{
    switch (code) {
    case 0: return {eskRecord, enbAppStat};
    case 2: return {eskRecord, enbPaperColor};
    case 3: return {eskRecord, enbBgColor};
    case 4: return {eskRecord, enbGradPos};
    case 5: return {eskRecord, enbGradType};
    case 8: return {eskRecord, enbTrgtObj};
    case 12: return {eskRecord, enbEvFlags};
    case 13: return {eskRecord, enbPenFlags};
    case 16: return {eskRecord, enbPenAttr};
    case 17: return {eskRecord, enbPenSize};
    case 18: return {eskRecord, enbPenEffect};
    case 32: return {eskRecord, enbFontAttr};  // the 8-bit form of older streams
    case 33: return {eskRecord, enbFontText};
    case 34: return {eskRecord, enbFontAttr};
    case 36: return {eskToneImage, enbToneObj};
    case 37: return {eskRecord, enbToneObj};
    case 40: return {eskRecord, enbGradGroup};
    case 44: return {eskNibImage, enbPen4ShapeID};
    case 45: return {eskRecord, enbPen4ShapeID};
    case 48: return {eskRecord, enbPen4Map};
    case 50: return {eskRecord, enbPen4Color};
    case 52: return {eskRecord, enbPen4Param};
    case 53: return {eskRecord, enbPen4Attr};
    case 56: return {eskRecord, enbPen4RenderMode};
    case 57: return {eskRecord, enbPen4RenderParam};
    case 58: return {eskRecord, enbPen4RenderOpt};
    case 60: return {eskRecord, enbPen4StrokeParam};
    case 64: return {eskRecord, enbPen5Map};
    case 65: return {eskRecord, enbPen5Color};
    case 66: return {eskRecord, enbPen5Param};
    case 67: return {eskRecord, enbPen5Attr};
    case 68: return {eskRecord, enbPen5RenderMode};
    case 69: return {eskRecord, enbPen5RenderParam};
    case 70: return {eskRecord, enbPen5RenderOpt};
    case 71: return {eskRecord, enbPen5StrokeParam};
    case 74: return {eskNibImage, enbPen5ShapeID};
    case 75: return {eskRecord, enbPen5ShapeID};
    // Codes 128, 129 and 136 carry enbAppStat just as code 0 and the default do, so a caller must
    // tell these cases apart by the kind, not by the identifier.
    case 128:
    case 129:
    case 136: return {eskNoCache, enbAppStat};
    default: return {eskUnknown, enbAppStat};
    }
}

}  // namespace evStatus
