/*
 * Tests the status reader by recording status with a Rig, feeding the bytes to a player manager
 * that has no owner, and comparing what the reader fills in against the recorder's own cache. The
 * cases read a whole stream at once, read the player's own stream packet by packet, bring tone and
 * nib images back pixel for pixel, refuse damaged records without touching player state, parse
 * information and colour-range records, and throw randomly damaged streams at a fuzz entry point.
 * Image records register their serials in the player's tone and pen-shape maps, and records that
 * name an image by serial rely on those maps. Small helpers build a full stream and read or patch
 * unaligned values in payload copies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "brush/color_slot_group.h"
#include "raster/channel.h"
#include "recording/event_mngr.h"
#include "recording/imaging/map_dd.h"
#include "recording/status_reader.h"
#include "status_fakes.h"

using namespace statusfakes;
using namespace evStatusRead;

namespace evStatusRead {
// Lets googletest print a reader error as its integer value in failure messages.
void PrintTo(eStatusReadErr e, std::ostream* os) { *os << int(e); }
}  // namespace evStatusRead

namespace {

// Player built with no owner but the same buffer sizes as the Rig's recorder.
std::unique_ptr<CEventMngr> player() { return std::make_unique<CEventMngr>(nullptr, 1u << 20, 65536); }

// Every record of both engine sets, the tone and nib images, the fonts and
// the system time, as a stream.
std::vector<uint8_t> fullStream(Rig& r)
{
    // Font record with a height and a character set, written after the status so the text packet
    // follows it.
    SLogFontW lf{};
    lf.lfHeight = -30;
    lf.lfCharSet = 128;
    const char16_t face[] = u"Noto Serif";
    // sizeof face includes the terminating zero, so the face name is stored zero-terminated.
    std::memcpy(lf.lfFaceName, face, sizeof face);
    EXPECT_TRUE(r.m->writeAllStatus());
    EXPECT_TRUE(r.m->writeFontAttr(&lf, 2, 5));
    EXPECT_TRUE(r.m->writeFontText(u"縦書き text"));
    EXPECT_TRUE(r.m->writeInfoAll());
    return streamBytes(*r.m);
}

bool sameBytes(const std::vector<uint8_t>& pixels, const TChannel* ch)
{
    // False for a null channel or a size mismatch; otherwise all width x height bytes are
    // compared.
    return ch && size_t(ch->m_dwWidth) * size_t(ch->m_dwHeight) == pixels.size() &&
           std::memcmp(ch->m_pBuffer, pixels.data(), pixels.size()) == 0;
}

std::vector<uint8_t> pixelsOf(const TChannel& ch)
{
    return std::vector<uint8_t>(ch.m_pBuffer, ch.m_pBuffer + size_t(ch.m_dwWidth) * size_t(ch.m_dwHeight));
}

template <class T>
void put(std::vector<uint8_t>& b, size_t at, T v)
{
    // Writes through memcpy so unaligned offsets work; the caller must keep at + sizeof(T) within
    // the buffer.
    std::memcpy(b.data() + at, &v, sizeof v);
}

template <class T>
T get(const std::vector<uint8_t>& b, size_t at)
{
    T v;
    // Unaligned read, with the same bounds rule as put.
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

}  // namespace

TEST(StatusReader, EveryRecordReadsBackIntoAnEqualCache)
{
    Rig r;
    // The first round stores the tone and nib images; the second round below may then name them
    // only by serial.
    fullStream(r);
    // The stored tone and nib again, now named by serial (37, 45, 75).
    r.tone->ofs = TPoint{-6, 2};
    r.paper.nib.zoom = 250;
    // Start of the second round, so only its status codes are checked.
    uint32_t again = r.m->curLength;
    ASSERT_TRUE(r.m->writeAllStatus());
    // After moving the tone and zooming the nib, the second round holds only the target record (8)
    // and the tone and nib records by serial (37, 45, 75).
    EXPECT_EQ(statusCodesFrom(*r.m, again), (std::vector<int>{8, 37, 45, 75}));
    std::vector<uint8_t> bytes = streamBytes(*r.m);
    const CEventMngr& rec = *r.m;
    auto p = player();
    EXPECT_EQ(recorderVersion(*p), 200);
    SEvStatusWalk w = readStatusStream(*p, bytes.data(), bytes.size());
    ASSERT_EQ(w.err, srOK) << "at " << w.stopPos;
    // stopPos is the number of bytes the walk consumed, here the whole stream.
    EXPECT_EQ(w.stopPos, bytes.size());
    EXPECT_EQ(w.packets, packetsFrom(rec, 0).size());
    // Reading the stream changes the version the player reports from 200 to 505.
    EXPECT_EQ(recorderVersion(*p), 505);

// Each cache field is compared byte by byte, padding included, and its name is printed on a
// mismatch.
#define SAME(f) EXPECT_EQ(std::memcmp(&rec.f, &p->f, sizeof rec.f), 0) << #f
    SAME(appStat);
    SAME(paperColor);
    SAME(bgColor);
    SAME(gradPos);
    SAME(gradType);
    SAME(trgtObj);
    SAME(evFlags);
    SAME(penFlags);
    SAME(penAttr);
    SAME(penSize);
    SAME(penEffect);
    SAME(fontAttr);
    SAME(toneCache);
    SAME(pen4Map);
    SAME(pen4Color);
    SAME(pen4Param);
    SAME(pen4Attr);
    SAME(pen4ShapeID);
    SAME(pen4RenderMode);
    SAME(pen4RenderParam);
    SAME(pen4RenderOpt);
    SAME(pen4StrokeParam);
    SAME(pen5Map);
    SAME(pen5Color);
    SAME(pen5Param);
    SAME(pen5Attr);
    SAME(pen5ShapeID);
    SAME(pen5RenderMode);
    SAME(pen5RenderParam);
    SAME(pen5RenderOpt);
    SAME(pen5StrokeParam);
#undef SAME
    EXPECT_EQ(p->fontText, rec.fontText);
    EXPECT_TRUE(p->curGradGroup->compare(*rec.curGradGroup));
    EXPECT_EQ(p->evEnbStat, rec.evEnbStat);
    // v starts at 1, so a lookup that leaves it unchanged fails the check for 0.
    uint32_t v = 1;
    EXPECT_TRUE(p->mapToneObj->lookup(77, v));
    EXPECT_EQ(v, 0u);  // the first tone of the playback set
    EXPECT_TRUE(p->mapPenShapeObj->lookup(501, v));
    EXPECT_EQ(v, 0u);
}

TEST(StatusReader, ReadsPacketsFromTheManagersOwnStream)
{
    Rig r;
    std::vector<uint8_t> bytes = fullStream(r);
    // Reads the whole stream, then the stream less its last 3 bytes, so the final packet is cut.
    for (size_t cut : {size_t(0), size_t(3)}) {
        SCOPED_TRACE(cut);
        auto p = player();
        ASSERT_TRUE(p->start(nullptr, nullptr, 40, 40));
        uint32_t len = uint32_t(bytes.size() - cut);
        // The bytes go into the player's own stream, which readStatusPacket then reads in place.
        ASSERT_EQ(p->writeDataEx(bytes.data(), int32_t(len)), len);
        uint32_t pos = 0, next = 0, packets = 0, objects = 0;
        eStatusReadErr e = srOK;
        while (pos < p->curLength) {
            SEvStatusImage img;
            // On success next is the first byte after the packet, and the loop continues from
            // there.
            e = readStatusPacket(*p, pos, next, &img);
            if (e != srOK) break;
            // The player maps each image's serial to the object it made.
            if (img.code == 36) p->mapToneObj->setAt(img.serial, objects++);
            // One counter serves tones and nibs, so every image gets its own object index.
            if (img.code == 44 || img.code == 74) p->mapPenShapeObj->setAt(img.serial, objects++);
            pos = next;
            ++packets;
        }
        if (cut == 0) {
            EXPECT_EQ(e, srOK);
            EXPECT_EQ(packets, packetsFrom(*r.m, 0).size());
            EXPECT_EQ(std::memcmp(&p->pen5StrokeParam, &r.m->pen5StrokeParam, sizeof(SEvPen5StrokeParam)), 0);
            EXPECT_EQ(p->fontText, r.m->fontText);
        } else {
            EXPECT_EQ(e, srBadLength);  // the last packet runs past the end
            // The failing packet leaves next at its own start, so a caller cannot step past it.
            EXPECT_EQ(next, pos);
        }
    }
}

TEST(StatusReader, ImagesComeBackPixelForPixel)
{
    Rig r;
    // Writes the engine-5 status; the test reads its tone image (36) and nib image (74) payloads
    // one record at a time.
    ASSERT_TRUE(r.m->writeStrokeStatus(evBrush::PAINT_LEVEL_zB5));
    auto p = player();
    uint32_t used = 0;

    SEvStatusImage tone;
    auto t = payloadOf(*r.m, 36);
    // used is the byte count taken from the payload, here all of it.
    ASSERT_EQ(readStatusRecord(*p, 36, t.data(), t.size(), used, &tone), srOK);
    EXPECT_EQ(used, t.size());
    EXPECT_EQ(tone.serial, 77u);
    EXPECT_EQ(tone.name, "dots");
    EXPECT_TRUE(sameBytes(pixelsOf(*r.toneCH), tone.channel.get()));

    SEvStatusImage nib;
    auto n = payloadOf(*r.m, 74);
    ASSERT_EQ(readStatusRecord(*p, 74, n.data(), n.size(), used, &nib), srOK);
    EXPECT_EQ(nib.serial, 501u);
    // Unary plus promotes the narrow fields so googletest prints them as numbers.
    EXPECT_EQ(+nib.penHead.zoomMin, 10);
    EXPECT_EQ(+nib.penHead.zoomMax, 400);
    EXPECT_TRUE(sameBytes(pixelsOf(*r.paper.nib.ch), nib.channel.get()));
    // Reading the nib image also fills the player's engine-5 shape record to match the recorder's.
    EXPECT_EQ(std::memcmp(&p->pen5ShapeID, &r.m->pen5ShapeID, sizeof(SEvPen4ShapeID)), 0);

    // A generated tone has no pixels; its name comes back from the code page.
    Rig g;
    auto gen = generatedTone(12);
    g.tones.cur = gen.get();
    // A fresh Rig, so its recorder stores the generated tone's full image record rather than a
    // serial.
    ASSERT_TRUE(g.m->writeBasicStatus());
    SEvStatusImage gt;
    auto b = payloadOf(*g.m, 36);
    ASSERT_EQ(readStatusRecord(*player(), 36, b.data(), b.size(), used, &gt), srOK);
    EXPECT_EQ(gt.channel, nullptr);
    EXPECT_EQ(gt.name, "網点 60線");
    EXPECT_EQ(float(gt.toneHead.desc.line), 60.0f);
    // With a NaN at that offset the same payload is refused; no image output is passed this time.
    put<float>(b, 12 + 44, std::numeric_limits<float>::quiet_NaN());  // its dpi
    EXPECT_EQ(readStatusRecord(*player(), 36, b.data(), b.size(), used), srBadValue);
}

// A nib image whose three stored sizes are 0 carries no pixels: it reads
// as a record with no channel, so that a stream holding one plays on.
TEST(StatusReader, NibImageWithoutPixelsGivesNoChannel)
{
    Rig r;
    ASSERT_TRUE(r.m->writeStrokeStatus(evBrush::PAINT_LEVEL_zB5));
    // Three consecutive 32-bit sizes start at this offset in the nib image head.
    const size_t nibSizes = offsetof(SEvPenImageHead, unpackedSize);
    // The engine-5 payload is read under both image codes, and each must land in its own engine's
    // shape record.
    for (uint8_t code : {uint8_t(44), uint8_t(74)}) {
        auto n = payloadOf(*r.m, 74);
        for (size_t i = 0; i < 3; ++i) put<uint32_t>(n, nibSizes + 4 * i, 0);
        // Cuts the payload to its 40-byte head, dropping the pixel bytes; used must then be
        // exactly 40.
        n.resize(40);
        auto p = player();
        uint32_t used = 0;
        SEvStatusImage nib;
        ASSERT_EQ(readStatusRecord(*p, code, n.data(), n.size(), used, &nib), srOK) << int(code);
        EXPECT_EQ(used, 40u);
        EXPECT_EQ(nib.serial, 501u);
        EXPECT_EQ(nib.channel, nullptr);
        const SEvPen4ShapeID& id = code == 74 ? p->pen5ShapeID : p->pen4ShapeID;
        EXPECT_EQ(id.serial, 501u) << int(code);
        EXPECT_TRUE(p->evEnbStat.has(code == 74 ? enbPen5ShapeID : enbPen4ShapeID)) << int(code);
    }
}

// Damaged records are refused and change nothing.
TEST(StatusReader, CorruptRecordsAreRefused)
{
    Rig r;
    // A mask index of 1 puts a mask in the target record for the mask range case.
    r.paper.mask = 1;
    fullStream(r);
    r.tone->ofs = TPoint{5, 5};  // the tone again, now by its serial (37)
    // Writes the tone again by serial, so a record 37 exists to damage.
    ASSERT_TRUE(r.m->writeBasicStatus());
    const CEventMngr& rec = *r.m;
    const size_t toneSizes = offsetof(SEvToneImageHead, unpackedSize);
    const size_t nibSizes = offsetof(SEvPenImageHead, unpackedSize);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* what;
        uint8_t code;
        std::function<void(std::vector<uint8_t>&)> mutate;
        eStatusReadErr want;
        // Empty limits unless a case gives them; with {2, 5} the recorded layer 2 is out of range,
        // and with {3, 1} the recorded mask 1 is.
        SEvStatusLimits lim = {};
        std::function<void(CEventMngr&)> setup = nullptr;
    };
    const std::vector<Case> cases = {
        {"target record cut short", 8, [](auto& b) { b.resize(3); }, srBadLength},
        {"empty payload", 2, [](auto& b) { b.clear(); }, srBadLength},
        {"tone stored size past the packet", 36,
         [&](auto& b) { put<uint32_t>(b, toneSizes + 8, get<uint32_t>(b, toneSizes + 8) + 2); }, srBadLength},
        {"tone stored size near 4 GiB", 36, [&](auto& b) { put<uint32_t>(b, toneSizes + 8, 0xFFFFFFFEu); },
         srBadLength},
        {"font text length past the packet", 33, [](auto& b) { put<uint16_t>(b, 0, 200); }, srBadLength},
        {"font text without its terminating zero", 33, [](auto& b) { b[b.size() - 1] = 'x'; }, srBadValue},
        {"font text of odd length", 33,
         [](auto& b) {
             // A 2-byte length of 5 followed by 5 bytes of text: an odd count that no run of
             // 16-bit characters can fill.
             put<uint16_t>(b, 0, 5);
             b.resize(7);
         },
         srBadValue},
        {"font face without a terminating zero", 34,
         [](auto& b) {
             // Fills bytes 28 to 91 with 32 'A' characters, leaving no zero in the face name.
             for (size_t i = 28; i < 92; i += 2) put<char16_t>(b, i, u'A');
         },
         srBadValue},
        {"tone record of an unknown serial", 37, [](auto& b) { put<uint32_t>(b, 0, 999); }, srBadSerial},
        {"tone image stored twice", 36, [](auto&) {}, srDupSerial, {},
         [](CEventMngr& m) { m.mapToneObj->setAt(77, 0); }},
        {"nib image stored twice", 44, [](auto&) {}, srDupSerial, {},
         [](CEventMngr& m) { m.mapPenShapeObj->setAt(501, 3); }},
        {"layer beyond the paper", 8, [](auto&) {}, srBadIndex, {2, 5}},
        {"mask beyond the paper", 8, [](auto&) {}, srBadIndex, {3, 1}},
        {"gradient slot length of 50", 40,
         [](auto& b) {
             // The slot length at offset 6 becomes 50 and the payload is cut to the 12-byte head
             // plus 50, so only the slot length is wrong.
             put<uint16_t>(b, 6, 50);
             b.resize(12 + 50);
         },
         srBadSlotLen},
        {"gradient without slots", 40,
         [](auto& b) {
             // Zero slots, with the payload cut to the head alone.
             put<uint16_t>(b, 6, 0);
             b.resize(12);
         },
         srBadSlotLen},
        {"unpacked size other than width x height", 36,
         [&](auto& b) { put<uint32_t>(b, toneSizes, get<uint32_t>(b, toneSizes) + 1); }, srBadImage},
        {"width x height past 32 bits", 44,
         [&](auto& b) {
             // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so an unpacked size of 0 would
             // pass a 32-bit product check.
             put<uint32_t>(b, 20, 65536);
             put<uint32_t>(b, 24, 65536);
             put<uint32_t>(b, nibSizes, 0);
         },
         srBadImage},
        {"packed pixels damaged", 44, [](auto& b) { b[40 + 12] ^= 0x5A; }, srBadImage},
        {"pattern without pixels", 36,
         [&](auto& b) {
             // All three sizes zeroed and the payload cut to its 160-byte head; a pattern tone
             // must carry pixels.
             for (size_t i = 0; i < 3; ++i) put<uint32_t>(b, toneSizes + 4 * i, 0);
             b.resize(160);
         },
         srBadImage},
        {"nib image without pixels but stored bytes", 44,
         [&](auto& b) {
             // Only the first two sizes are zeroed, so a stored size remains with no pixels to go
             // with it.
             for (size_t i = 0; i < 2; ++i) put<uint32_t>(b, nibSizes + 4 * i, 0);
         },
         srBadImage},
        {"stored size odd", 36,
         [&](auto& b) {
             // The stored size drops by one and the payload is trimmed to match, so only the odd
             // size is left to refuse.
             uint32_t st = get<uint32_t>(b, toneSizes + 8);
             put<uint32_t>(b, toneSizes + 8, st - 1);
             b.resize(160 + st - 1);
         },
         srBadImage},
        {"packed size far too small for the pixels", 44,
         [&](auto& b) {
             // 32000 x 32000 is 1,024,000,000, which fits in 32 bits, but the stored bytes are
             // only those of the 17 x 11 nib.
             put<uint32_t>(b, 20, 32000);
             put<uint32_t>(b, 24, 32000);
             put<uint32_t>(b, nibSizes, 32000u * 32000u);
         },
         srBadImage},
        {"tone of unknown kind", 36, [](auto& b) { put<uint16_t>(b, 12 + 2, 2); }, srBadValue},
        {"tone name longer than 64 bytes", 36, [](auto& b) { put<uint16_t>(b, 12 + 4, 65); }, srBadValue},
        {"application record of another format", 0, [](auto& b) { put<uint16_t>(b, 4, 1); }, srExtFlags},
        {"opacity not a number", 16, [&](auto& b) { put<float>(b, 4, nan); }, srBadValue},
        {"pen size infinite", 17, [](auto& b) { put<float>(b, 0, INFINITY); }, srBadValue},
        {"unknown render mode", 56, [](auto& b) { b[1] = 7; }, srBadValue},
        {"unknown shape mode", 68, [](auto& b) { b[3] = 2; }, srBadValue},
        {"unknown interpolation", 71, [](auto& b) { b[15] = 9; }, srBadValue},
        {"unknown gradient kind", 5, [](auto& b) { b[0] = 3; }, srBadValue},
        {"not a status code", 1, [](auto&) {}, srUnknownCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = player();
        // Known images first, so that the records naming them are taken.
        p->mapToneObj->setAt(77, 0);
        p->mapPenShapeObj->setAt(501, 0);
        // Image cases start with empty maps so the image is new; their setup then adds the serial
        // again for the duplicate cases.
        if (c.code == 36 || c.code == 44) {
            p->mapToneObj->removeAll();
            p->mapPenShapeObj->removeAll();
        }
        if (c.setup) c.setup(*p);
        // Code 1 has no recorded payload, so eight zero bytes stand in.
        std::vector<uint8_t> b = c.code == 1 ? std::vector<uint8_t>(8, 0) : payloadOf(rec, c.code);
        ASSERT_TRUE(c.code == 1 || !b.empty());
        c.mutate(b);
        // Enable flags, target record and slot count are captured here and must be unchanged after
        // the refused read.
        bEvEnbF before = p->evEnbStat;
        SEvTrgtObj trgt = p->trgtObj;
        int32_t slots = p->curGradGroup->slotMaxIdx;
        uint32_t used = 0;
        SEvStatusImage img;
        EXPECT_EQ(readStatusRecord(*p, c.code, b.data(), b.size(), used, &img, c.lim), c.want);
        EXPECT_EQ(p->evEnbStat, before);
        EXPECT_EQ(std::memcmp(&trgt, &p->trgtObj, sizeof trgt), 0);
        EXPECT_EQ(p->curGradGroup->slotMaxIdx, slots);
        EXPECT_EQ(img.channel, nullptr);
    }
}

// A nib record naming a serial no image packet stored is taken (the stroke
// draws with the playback nib), unlike a tone record, which has no other tone.
TEST(StatusReader, NibRecordOfAnUnknownSerialIsTakenWithoutAnImage)
{
    for (uint8_t code : {uint8_t(45), uint8_t(75)}) {
        SCOPED_TRACE(int(code));
        // Nothing in the player's pen-shape map, so serial 999 names no stored image.
        std::vector<uint8_t> b(24, 0);  // serial, flags, zoom, reserved, image size
        put<uint32_t>(b, 0, 999);
        // Zoom of 100 at offset 6.
        put<uint16_t>(b, 6, 100);
        auto p = player();
        uint32_t used = 0;
        ASSERT_EQ(readStatusRecord(*p, code, b.data(), b.size(), used), srOK);
        EXPECT_EQ(used, 24u);
        const bool five = code == 75;
        EXPECT_TRUE(p->evEnbStat.has(five ? enbPen5ShapeID : enbPen4ShapeID));
        EXPECT_EQ((five ? p->pen5ShapeID : p->pen4ShapeID).serial, 999u);
    }
}

TEST(StatusReader, InformationRecordsAndColourRanges)
{
    uint32_t used = 0;
    // An information record is a 4-byte length followed by that many bytes, here room for 16.
    std::vector<uint8_t> info(4 + 16, 0);
    put<uint32_t>(info, 0, 16);
    put<uint16_t>(info, 4, 2026);
    SEvInfoSysTime t{};
    EXPECT_EQ(readInfoRecord(17, info.data(), info.size(), used, &t), srOK);
    EXPECT_EQ(+t.wYear, 2026);
    // A length of 12 is not a system time, while for code 40 it is simply skipped; used is then 4
    // + 12 = 16, the prefix included.
    put<uint32_t>(info, 0, 12);
    EXPECT_EQ(readInfoRecord(17, info.data(), info.size(), used), srBadLength);  // not a system time
    EXPECT_EQ(readInfoRecord(40, info.data(), info.size(), used), srOK);         // skipped by its length
    EXPECT_EQ(used, 16u);
    // 17 exceeds the 16 bytes that follow the prefix.
    put<uint32_t>(info, 0, 17);
    EXPECT_EQ(readInfoRecord(40, info.data(), info.size(), used), srBadLength);

    Rig r;
    SColorMask cm{};
    cm.isVRAM = 1;
    SPicCol cols[2] = {};
    cols[1].range = 30;
    ASSERT_TRUE(r.m->writeColorRange(cm, cols, 2));
    std::vector<uint8_t> cr = payloadOf(*r.m, 136);
    // The layout checked below: length 36 (the 20 + 16 bytes after it), count 2 at 4, the flag
    // byte at 8, and 8 bytes per colour, with the second colour's range at 4 + 20 + 8 + 5.
    ASSERT_EQ(cr.size(), 4u + 20u + 16u);
    EXPECT_EQ(get<uint32_t>(cr, 0), 36u);
    EXPECT_EQ(get<uint32_t>(cr, 4), 2u);
    EXPECT_EQ(cr[8], 1);
    EXPECT_EQ(cr[4 + 20 + 8 + 5], 30);
    auto p = player();
    EXPECT_EQ(readStatusRecord(*p, 136, cr.data(), cr.size(), used), srOK);
    // A count of 3 with room for only 2 colours is refused.
    put<uint32_t>(cr, 4, 3);
    EXPECT_EQ(readStatusRecord(*p, 136, cr.data(), cr.size(), used), srBadValue);
    // A length of 30 in a 34-byte payload gives too few bytes for the header and two colours.
    put<uint32_t>(cr, 0, 30);
    cr.resize(34);
    EXPECT_EQ(readStatusRecord(*p, 136, cr.data(), cr.size(), used), srBadLength);
}

TEST(StatusReader, DamagedStreamsNeverCrashTheReader)
{
    Rig r;
    std::vector<uint8_t> good = fullStream(r);
    // xorshift32 with a fixed seed, so every run damages the stream the same way.
    uint32_t x = 2463534242u;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int i = 0; i < 1500; ++i) {
        std::vector<uint8_t> b = good;
        // Overwrites 1 to 4 random bytes with random values.
        int flips = 1 + int(next() % 4);
        for (int k = 0; k < flips; ++k) b[next() % b.size()] = uint8_t(next());
        // Every fifth copy is also cut to a random shorter length, possibly empty.
        if (i % 5 == 0) b.resize(next() % b.size());
        EXPECT_EQ(lorvaneFuzzStatusRecords(b.data(), b.size()), 0);
    }
}

// Older streams carry the 8-bit font description; it is kept for the text
// packet that follows.
TEST(StatusReader, OlderFontRecordIsKept)
{
    SEvFontAttrA fa{};
    fa.lfont.lfHeight = -16;
    // The 10 bytes include the name's terminating zero.
    std::memcpy(fa.lfont.lfFaceName, "MS Gothic", 10);
    fa.spacing = 1;
    fa.leading = 2;
    std::vector<uint8_t> b(sizeof fa);
    std::memcpy(b.data(), &fa, sizeof fa);
    auto p = player();
    uint32_t used = 0;
    ASSERT_EQ(readStatusRecord(*p, 32, b.data(), b.size(), used), srOK);
    // The whole record, 68 bytes, is taken.
    EXPECT_EQ(used, 68u);
    EXPECT_EQ(std::memcmp(&p->fontAttrA, &fa, sizeof fa), 0);
    EXPECT_TRUE(p->evEnbStat.has(enbFontAttr));
    std::memset(b.data() + 28, 'A', 32);  // no terminating zero in the face name
    EXPECT_EQ(readStatusRecord(*player(), 32, b.data(), b.size(), used), srBadValue);
}
