/*
 * Tests the status writers of CEventMngr using a Rig from the status fakes. Each test notes
 * curLength before a write call. It then reads back with statusCodesFrom, payloadOf and as<> which
 * status records that call added and what bytes they hold. A writer that finds a record unchanged
 * since it was last recorded leaves it out, so the tests put command() between writes and then
 * check that only changed records follow. Undo and redo, a small stream limit, refused values and
 * the packet size table are checked the same way, and each test builds its own Rig so no state
 * passes between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "recording/event_mngr.h"
#include "recording/imaging/map_dd.h"
#include "recording/status_records.h"
#include "status_fakes.h"

using namespace statusfakes;
using V = std::vector<int>;

namespace {

// Records a small command packet after the status records, made from the two 16-bit words of d.
// The tests treat each call as the end of one undo unit, so the next status write is compared
// against a finished unit.
bool command(CEventMngr& m)
{
    uint16_t d[2] = {1, 1};
    // The length 4 is the byte size of d: two words of two bytes.
    return m.writeUnitPacket(4, 1, d, 4);
}

}  // namespace

TEST(StatusWriters, UnchangedSettingsWriteOnlyTheTargetRecord)
{
    Rig r;
    CEventMngr& m = *r.m;
    // Each check starts from curLength taken just before the call, so statusCodesFrom sees only
    // what that call appended.
    uint32_t p = m.curLength;
    ASSERT_TRUE(m.writeBasicStatus());
    // A fresh recorder has nothing stored yet, so the first call writes the full basic set, with
    // code 8 among them.
    EXPECT_EQ(statusCodesFrom(m, p), (V{2, 3, 4, 5, 8, 12, 36, 40}));
    ASSERT_TRUE(command(m));

    p = m.curLength;
    ASSERT_TRUE(m.writeBasicStatus());
    // With no setting changed since the command, code 8 is the only record. It is written on every
    // call, changed or not.
    EXPECT_EQ(statusCodesFrom(m, p), V{8});
    ASSERT_TRUE(command(m));

    // One change writes that record; a tone already stored goes by serial.
    r.paper.canvas = 0xFF000000;
    // Moving the tone's offset changes the tone, but its image went out as code 36 in the first
    // unit. So the expected list has 37, next to 2 for the canvas and the ever-present 8.
    r.tone->ofs = TPoint{9, 9};
    p = m.curLength;
    ASSERT_TRUE(m.writeBasicStatus());
    EXPECT_EQ(statusCodesFrom(m, p), (V{2, 8, 37}));
}

TEST(StatusWriters, EngineSetsStoreTheImageNibOnceAndReadStrokeParamsAtTheirLevel)
{
    Rig r;
    CEventMngr& m = *r.m;
    uint32_t p = m.curLength;
    ASSERT_TRUE(m.writeStrokeStatus(evBrush::PAINT_LEVEL_zB4));
    // At engine 4 the full basic set comes first, then 17 and the engine-4 records 48 to 60, with
    // 44 for the image nib, because none of them were recorded yet.
    EXPECT_EQ(statusCodesFrom(m, p), (V{2, 3, 4, 5, 8, 12, 36, 40, 17, 48, 50, 52, 53, 44, 56, 57, 58, 60}));
    // Switched to engine 4 for the stroke parameters and back.
    EXPECT_EQ(r.paper.level, evBrush::PAINT_LEVEL_zB5);
    // The fake paper logs every level switch. Exactly two entries show the writer went to zB4 once
    // for its parameters and once back to zB5.
    EXPECT_EQ(r.paper.switches, (std::vector<evBrush::ePaintLevel>{evBrush::PAINT_LEVEL_zB4,
                                                                    evBrush::PAINT_LEVEL_zB5}));
    ASSERT_TRUE(command(m));

    p = m.curLength;
    ASSERT_TRUE(m.writeStrokeStatus(evBrush::PAINT_LEVEL_zB4));
    // A second call at the same level finds every engine-4 record equal to what was stored, so
    // only 8 is written.
    EXPECT_EQ(statusCodesFrom(m, p), V{8});
    ASSERT_TRUE(command(m));

    // Engine 5 names the nib stored by engine 4 by its serial.
    size_t switches = r.paper.switches.size();
    p = m.curLength;
    ASSERT_TRUE(m.writeStrokeStatus(evBrush::PAINT_LEVEL_zB5));
    // The engine-5 records 64 to 71 are written for the first time. 75 appears where engine 4
    // wrote 44, so the nib image is not stored a second time.
    EXPECT_EQ(statusCodesFrom(m, p), (V{8, 64, 65, 66, 67, 75, 68, 69, 70, 71}));
    EXPECT_EQ(r.paper.switches.size(), switches);  // already at engine 5
    ASSERT_TRUE(command(m));

    // The first generation's set.
    p = m.curLength;
    ASSERT_TRUE(m.writeStrokeStatus(evBrush::PAINT_LEVEL_zB2));
    // zB2 adds 13, 16 and 18 after the target record. 17 went out with the first engine-4 set and
    // does not come again.
    EXPECT_EQ(statusCodesFrom(m, p), (V{8, 13, 16, 18}));
}

TEST(StatusWriters, StandardNibWritesNoNibRecord)
{
    Rig r;
    // With the standard nib type, none of 44, 45, 74 or 75 may appear anywhere in the full status.
    r.paper.nib.type = evBrush::pstStd;
    uint32_t p = r.m->curLength;
    ASSERT_TRUE(r.m->writeAllStatus());
    V codes = statusCodesFrom(*r.m, p);
    // Each code is counted on its own and streamed on failure, so the report names the code that
    // leaked.
    for (int c : {44, 45, 74, 75}) EXPECT_EQ(std::count(codes.begin(), codes.end(), c), 0) << c;
    // The engine-4 parameter record is still written and carries shape type 0. The unary plus
    // makes gtest print the field as a number rather than a character.
    EXPECT_EQ(+as<SEvPen4Param>(payloadOf(*r.m, 52, p)).shapeType, 0);
}

TEST(StatusWriters, UndoingTheUnitThatStoredAnImageStoresItAgain)
{
    Rig r;
    CEventMngr& m = *r.m;
    ASSERT_TRUE(m.writeBasicStatus());  // unit A: the tone image
    ASSERT_TRUE(command(m));
    ASSERT_TRUE(m.writeBasicStatus());  // unit B
    ASSERT_TRUE(command(m));

    ASSERT_TRUE(m.undoEvent());
    // Two undos remove units B and A, so the serial 77 that unit A mapped for the tone image is
    // gone.
    ASSERT_TRUE(m.undoEvent());
    uint32_t v = 0;
    EXPECT_FALSE(m.mapToneObj->lookup(77, v));
    ASSERT_TRUE(m.redoEvent());
    // Redo maps the serial again but leaves the records to be written anew.
    EXPECT_TRUE(m.mapToneObj->lookup(77, v));
    uint32_t p = m.curLength;
    ASSERT_TRUE(m.writeBasicStatus());
    // Since 77 is mapped again, the tone is named by 37 rather than stored as 36. Code 0 and the
    // other basic records come again because undo dropped what had been recorded.
    EXPECT_EQ(statusCodesFrom(m, p), (V{0, 2, 3, 4, 5, 8, 12, 37, 40}));
    ASSERT_TRUE(command(m));

    ASSERT_TRUE(m.undoEvent());  // the unit of these records
    ASSERT_TRUE(m.undoEvent());  // unit A again
    p = m.curLength;
    ASSERT_TRUE(m.writeBasicStatus());
    // Undoing this unit and unit A removes serial 77 again, so the tone image is stored once more
    // as 36.
    EXPECT_EQ(statusCodesFrom(m, p), (V{0, 2, 3, 4, 5, 8, 12, 36, 40}));
}

TEST(StatusWriters, RecordPayloadsAreByteExact)
{
    Rig r;
    CEventMngr& m = *r.m;
    r.paper.visCanvas = false;
    r.paper.visBG = true;
    ASSERT_TRUE(m.writeBasicStatus());
    // Payloads are compared byte by byte. Multi-byte fields are little-endian, as the gradient
    // head and tone head fields read back below show.
    EXPECT_EQ(payloadOf(m, 0), (std::vector<uint8_t>{5, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(payloadOf(m, 2), (std::vector<uint8_t>{0xD0, 0xE0, 0xF0, 0}));
    EXPECT_EQ(payloadOf(m, 3), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 3}));
    EXPECT_EQ(payloadOf(m, 8), (std::vector<uint8_t>{2, 0, 0xFF, 0xFF}));  // no mask: 65535
    EXPECT_EQ(payloadOf(m, 12), (std::vector<uint8_t>{0x0B, 0}));
    // Three slots: a 12-byte head with slotlen 72, then the slots.
    auto g = payloadOf(m, 40);
    // Three slots of 24 bytes each give slotlen 72, after the 12-byte head.
    ASSERT_EQ(g.size(), 12u + 72u);
    auto head = as<SEvGradType>(g);
    EXPECT_EQ(+head.slotlen, 72);
    EXPECT_EQ(+head.kind, 1);
    EXPECT_EQ(+head.repCnt, 3);
    const void* slots = nullptr;
    int32_t len = 0;
    ASSERT_TRUE(r.grads.group.getSlotImage(slots, len));
    // The slot bytes must be the gradient group's own slot image, copied unchanged.
    EXPECT_EQ(std::memcmp(g.data() + 12, slots, 72), 0);

    // The pattern tone: head, then its packed pixels, stored size even.
    auto t = payloadOf(m, 36);
    auto th = as<SEvToneImageHead>(t);
    EXPECT_EQ(+th.serial, 77u);
    EXPECT_EQ(+th.desc.bpp, 8);
    EXPECT_EQ(+th.desc.kind, 0);
    EXPECT_EQ(+th.desc.format, 2);
    EXPECT_EQ(+th.desc.flags, 256u | 2u);
    EXPECT_EQ(+th.desc.zoom, 150u);
    EXPECT_EQ(+th.desc.width, 12u);
    EXPECT_EQ(+th.desc.height, 9u);
    EXPECT_EQ(+th.desc.nameLen, 4);
    EXPECT_EQ(std::string(th.name, 4), "dots");
    // One byte per pixel at 8 bpp: 12 x 9 = 108.
    EXPECT_EQ(+th.unpackedSize, 108u);
    EXPECT_EQ(th.storedSize % 2u, 0u);
    // An odd packed size gets one pad byte: packed 53 is stored as 54, while packed 54 stays 54.
    EXPECT_EQ(th.storedSize - th.packedSize, th.packedSize % 2u);
    // The head takes 160 bytes, and the stored pixels follow it.
    EXPECT_EQ(t.size(), 160u + uint32_t(th.storedSize));
}

TEST(StatusWriters, GeneratedToneHasAHeadOnlyAndItsNameIsCutWhole)
{
    Rig r;
    auto gen = generatedTone(91);
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "網";  // two bytes each in the code page
    // One ASCII byte plus 40 two-byte characters makes 81 bytes in the code page, too many for the
    // name field.
    gen->Fname = "a" + wide;
    r.tones.cur = gen.get();
    ASSERT_TRUE(r.m->writeBasicStatus());
    auto t = payloadOf(*r.m, 36);
    // A generated tone stores no pixels, so its record is the 160-byte head alone.
    ASSERT_EQ(t.size(), 160u);
    auto th = as<SEvToneImageHead>(t);
    EXPECT_EQ(+th.storedSize, 0u);
    EXPECT_EQ(+th.unpackedSize, 0u);
    EXPECT_EQ(+th.desc.kind, 1);
    EXPECT_EQ(+th.desc.flags, 1u);  // generated name
    EXPECT_EQ(float(th.desc.dpi), 600.0f);
    EXPECT_EQ(float(th.desc.degree), 45.0f);
    EXPECT_EQ(+th.desc.band, 2);
    // 1 + 2 x 31 bytes: the next character would pass 64.
    EXPECT_EQ(+th.desc.nameLen, 63);
    // Each of these characters is three bytes in the UTF-8 string, so the 31 kept characters are
    // substr(0, 93). Converting the stored bytes back gives exactly the cut name.
    EXPECT_EQ(evStatus::toneNameFromCodePage(th.name, th.desc.nameLen), "a" + wide.substr(0, 31 * 3));
    // The conversion alone also stops at 64 bytes: 40 characters would need 80, and 32 fill 64
    // exactly.
    EXPECT_EQ(evStatus::toneNameToCodePage(wide).size(), 64u);
    // Writing a generated tone also fills toneCache from it.
    EXPECT_EQ(float(r.m->toneCache.d), 14.14f);
    EXPECT_EQ(+r.m->toneCache.flags, 2);
}

TEST(StatusWriters, ValuesThatDoNotFitAreRefusedNotWrapped)
{
    {
        Rig r;  // index 65535 would replay as "the active layer"
        r.paper.layer = 65535;
        uint32_t p = r.m->curLength;
        // The write fails at the target record instead of storing a wrapped index.
        EXPECT_FALSE(r.m->writeBasicStatus());
        // Records 2 to 5, written before the refusal, stay in the stream.
        EXPECT_EQ(statusCodesFrom(*r.m, p), (V{2, 3, 4, 5}));
    }
    {
        Rig r;  // a radius of 700 pixels in hundredths
        r.paper.render4.param.radius = 70000;
        // 70000 hundredths do not fit the parameter record, so the engine-4 write fails.
        EXPECT_FALSE(r.m->writeStrokeStatus(evBrush::PAINT_LEVEL_zB4));
        // The enable bit for the engine-4 parameter record stays clear, so a later write does not
        // take the record as stored.
        EXPECT_FALSE(r.m->evEnbStat.has(enbPen4Param));
    }
    {
        Rig r;
        std::u16string text(40000, u'x');
        uint32_t p = r.m->curLength;
        // The text record begins with a two-byte byte count (6 for two characters and the
        // terminator, as checked below). 40000 characters would need 80002 bytes.
        EXPECT_FALSE(r.m->writeFontText(text.c_str()));
        // The refusal comes before any byte is appended.
        EXPECT_EQ(r.m->curLength, p);
    }
}

TEST(StatusWriters, FontRecordsAreWrittenOnEveryCall)
{
    Rig r;
    CEventMngr& m = *r.m;
    SLogFontW lf{};
    lf.lfHeight = -24;
    const char16_t face[] = u"Noto Sans CJK JP";
    // sizeof face includes the terminating zero, so the face name is copied terminated.
    std::memcpy(lf.lfFaceName, face, sizeof face);
    uint32_t p = m.curLength;
    // The same font and text twice: these records are written again even when nothing changed.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(m.writeFontAttr(&lf, 3, 4));
        ASSERT_TRUE(m.writeFontText(u"あい"));
    }
    EXPECT_EQ(statusCodesFrom(m, p), (V{34, 33, 34, 33}));
    // The byte count 6 covers two UTF-16 characters and the terminator, and the characters follow
    // in little-endian order.
    EXPECT_EQ(payloadOf(m, 33, p), (std::vector<uint8_t>{6, 0, 0x42, 0x30, 0x44, 0x30, 0, 0}));
    auto fa = as<SEvFontAttr>(payloadOf(m, 34, p));
    EXPECT_EQ(+fa.spacing, 3);
    EXPECT_EQ(+fa.leading, 4);
    EXPECT_EQ(+fa.lfont.lfHeight, -24);

    p = m.curLength;
    ASSERT_TRUE(m.writeInfoAll());
    // writeInfoAll appends a single packet, group 1 code 17.
    EXPECT_EQ(packetsFrom(m, p), (std::vector<std::pair<int, int>>{{1, 17}}));
    std::vector<uint8_t> b = streamBytes(m, p);
    // Two bytes of packet head, a four-byte size and a 16-byte system time. Byte 2 holds that 16.
    ASSERT_EQ(b.size(), 2u + 4u + 16u);
    EXPECT_EQ(b[2], 16);
    // The system time starts after the six bytes of head and size.
    auto t = as<SEvInfoSysTime>(std::vector<uint8_t>(b.begin() + 6, b.end()));
    EXPECT_GE(+t.wYear, 2024);
    EXPECT_TRUE(+t.wMonth >= 1 && +t.wMonth <= 12);
}

TEST(StatusWriters, AFailedImageWriteLeavesNothingCached)
{
    Rig r;
    CEventMngr& m = *r.m;
    // Pixels that do not pack well: the image needs more than one segment.
    auto big = std::make_unique<TChannel>(300, 300);
    uint32_t x = 12345;
    // A linear congruential step keeps the top byte of each state, so the pixels barely pack yet
    // are the same on every run.
    for (int i = 0; i < 300 * 300; ++i) big->m_pBuffer[i] = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    r.tone->memCH = big.get();
    // With the stream limited to 65536 bytes, the packed 300 x 300 image does not fit, and the
    // write fails.
    m.setMaxLength(65536);
    EXPECT_FALSE(m.writeBasicStatus());
    uint32_t v = 0;
    // A failed write must drop the serial mapping. Otherwise a later write would name by 37 an
    // image that was never stored.
    EXPECT_FALSE(m.mapToneObj->lookup(77, v));
    EXPECT_FALSE(m.evEnbStat.has(enbToneObj));
    m.setMaxLength(CEventMngr::kMaxStreamLen);
    uint32_t p = m.curLength;
    ASSERT_TRUE(m.writeBasicStatus());
    // With the limit restored the image is stored as 36. Records 2 to 5 and 12 went out before the
    // failure and are not written again.
    EXPECT_EQ(statusCodesFrom(m, p), (V{8, 36, 40}));
}

TEST(StatusWriters, NothingIsWrittenWhileNotRecording)
{
    Rig r;
    ASSERT_TRUE(r.m->stopRecording());
    // Each writer reports success while recording is stopped, yet curLength stays 0.
    EXPECT_TRUE(r.m->writeAllStatus());
    EXPECT_TRUE(r.m->writeFontText(u"x"));
    EXPECT_TRUE(r.m->writeInfoAll());
    EXPECT_EQ(r.m->curLength, 0u);
}

// The records and the stream's size table must agree, or a reader would step
// into the middle of the next packet.
TEST(StatusWriters, RecordSizesAgreeWithThePacketSizeTable)
{
    const std::vector<std::pair<int, uint32_t>> sizes = {
        {0, sizeof(SEvAppStat)},          {2, sizeof(SEvPaperColor)},       {3, sizeof(SEvBgColor)},
        {4, sizeof(SEvGradPos)},          {5, sizeof(SEvGradType)},         {8, sizeof(SEvTrgtObj)},
        {12, sizeof(SEvFlags)},           {13, sizeof(SEvPenFlags)},        {16, sizeof(SEvPenAttr)},
        {17, sizeof(SEvPenSize)},         {18, sizeof(SEvPenEffect)},       {32, sizeof(SEvFontAttrA)},
        {34, sizeof(SEvFontAttr)},        {36, sizeof(SEvToneImageHead)},   {37, sizeof(SEvToneID)},
        {40, sizeof(SEvGradType)},        {44, sizeof(SEvPenImageHead)},    {45, sizeof(SEvPen4ShapeID)},
        {48, sizeof(SEvPen4Map)},          {50, sizeof(SEvPen4Color)},        {52, sizeof(SEvPen4Param)},
        {53, sizeof(SEvPen4Attr)},        {56, sizeof(SEvPen4RenderMode)},   {57, sizeof(SEvPen4RenderParam)},
        {58, sizeof(SEvPen4RenderOpt)},    {60, sizeof(SEvPen4StrokeParam)}, {64, sizeof(SEvPen4Map)},
        {65, sizeof(SEvPen4Color)},        {66, sizeof(SEvPen4Param)},        {67, sizeof(SEvPen4Attr)},
        {68, sizeof(SEvPen4RenderMode)},   {69, sizeof(SEvPen4RenderParam)},  {70, sizeof(SEvPen4RenderOpt)},
        {71, sizeof(SEvPen5StrokeParam)}, {74, sizeof(SEvPenImageHead)},    {75, sizeof(SEvPen4ShapeID)},
    };
    // Codes 5 and 40 share SEvGradType, and the engine-4 and engine-5 sets share most structs, so
    // changing one struct moves several rows at once.
    for (auto [code, size] : sizes) {
        SEvPacketRule rule{};
        ASSERT_TRUE(evPacket::getPacketRule(0, uint8_t(code), rule)) << code;
        EXPECT_EQ(rule.fixed, size) << code;
    }
}
