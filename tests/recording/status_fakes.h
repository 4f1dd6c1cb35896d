// Fakes of the paper, the stroke, the engine and the preset sets that the
// status records read, and a recorder wired to them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "brush/color_slot_group.h"
#include "raster/channel.h"
#include "recording/brush_services.h"
#include "recording/event_mngr.h"

namespace statusfakes {

// Stroke fake preset with opacity 0.75 and pen spacing 0.1; Rig fills in the colours, widths and
// tone and gradient switches before recording starts.
struct FakeStroke : TStroke {
    FakeStroke()
    {
        m_opaque = 0.75f;
        m_penSpacing = 0.1f;
    }
};

// Engine-4 pen render whose getters copy out public members, so a test changes what the recorder
// reads by assigning a member before writing status.
struct FakeRender4 : IPenRender {
    evBrush::SGradeMapParam map{3, 100, 20};
    evBrush::SPenColor color{};
    evBrush::SPenParam param{1000, 1000, 0, 1000};
    evBrush::SPenAttr attr{0};
    evBrush::SPenRenderAttr render{};
    void getGradeParam(evBrush::SGradeMapParam& p) const override { p = map; }
    void getPenColor(evBrush::SPenColor& p) const override { p = color; }
    void getPenParam(evBrush::SPenParam& p) const override { p = param; }
    void getPenAttr(evBrush::SPenAttr& p) const override { p = attr; }
    void getRenderAttr(evBrush::SPenRenderAttr& p) const override { p = render; }
};

// Engine-5 counterpart of FakeRender4; its grade map, pen parameters and attribute differ from the
// engine-4 values, so records from the two engine sets carry different bytes.
struct FakeRender5 : IPenRender5 {
    evBrush::SGradeMapParam map{1, 300, 0};
    evBrush::SPenColor color{};
    evBrush::SPenParam param{2550, 800, 450, 500};
    evBrush::SPenAttr attr{1};
    evBrush::SPenRenderAttr render{};
    void getGradeParam(evBrush::SGradeMapParam& p) const override { p = map; }
    void getPenColor(evBrush::SPenColor& p) const override { p = color; }
    void getPenParam(evBrush::SPenParam& p) const override { p = param; }
    void getPenAttr(evBrush::SPenAttr& p) const override { p = attr; }
    void getRenderAttr(evBrush::SPenRenderAttr& p) const override { p = render; }
};

// Both stroke manager fakes start from this one set of values; it is returned by value, so each
// manager holds and may change its own copy.
inline evBrush::SStrokeParam defaultStrokeParam()
{
    return evBrush::SStrokeParam{0, 1, 1000, 100, 100, 0, 0, 1, 1, 10, 10, 0};
}

// Stroke manager that FakePaper hands out only while the paint level is engine 4.
struct FakeStrokeMngr4 : IStrokeMngr {
    evBrush::SStrokeParam param = defaultStrokeParam();
    void getParam(evBrush::SStrokeParam& p) const override { p = param; }
};

// Stroke manager that FakePaper hands out only while the paint level is engine 5.
struct FakeStrokeMngr5 : IStrokeMngr5 {
    evBrush::SStrokeParam param = defaultStrokeParam();
    void getParam(evBrush::SStrokeParam& p) const override { p = param; }
};

// Active pen shape; hasImage follows ch, so it is true only once a channel is assigned, which Rig
// does with a 17 x 11 pattern.
struct FakeNib : IPenShapeObj {
    bool enable = true;
    evBrush::ePenShapeType type = evBrush::pstImage;
    int32_t id = 501;
    int32_t zoom = 100;
    sRange rng{10, 400};
    std::unique_ptr<TChannel> ch;
    bool isEnable() const override { return enable; }
    evBrush::ePenShapeType getShapeType() const override { return type; }
    int32_t getId() const override { return id; }
    int32_t getZoomRate() const override { return zoom; }
    sRange getZoomRng() const override { return rng; }
    const TChannel* getShapeCH() const override { return ch.get(); }
    bool hasImage() const override { return ch != nullptr; }
};

// A channel of w x h whose bytes follow a simple pattern.
inline std::unique_ptr<TChannel> patternChannel(int32_t w, int32_t h, uint8_t seed)
{
    auto ch = std::make_unique<TChannel>(w, h);
    // Byte i is seed + 7i + 13 * row, cut to 8 bits; for w = 12 and seed 5, i = 0 gives 5, i = 1
    // gives 12 and i = 12 (row 1) gives 5 + 84 + 13 = 102.
    for (int32_t i = 0; i < w * h; ++i) ch->m_pBuffer[i] = uint8_t(seed + i * 7 + (i / w) * 13);
    return ch;
}

// Tone manager whose current tone is whatever cur points at; it owns nothing, and a null cur means
// no current tone.
struct FakeToneMngr : IToneMngr {
    IPatObj* cur = nullptr;
    IPatObj* getCurPat() override { return cur; }
};

// Gradient manager exposing its own slot group (built with 16) and attributes; Rig sets three
// slots and the rotation type on them.
struct FakeGradMngr : IGradMngr {
    CColorSlotGroup group{16};
    evBrush::SGradAttr attr{};
    const CColorSlotGroup* getCurSlotGroup() const override { return &group; }
    void getCurGradAttr(evBrush::SGradAttr& a) const override { a = attr; }
};

// Owner fake the recorder queries for paper state; every getter returns a public member, so each
// test sets up the paper by plain assignment.
struct FakePaper : IEventMngrOwner {
    FakeRender4 render4;
    FakeRender5 render5;
    FakeStrokeMngr4 strokeMngr4;
    FakeStrokeMngr5 strokeMngr5;
    FakeNib nib;
    bool hasNib = true;
    TColor32 canvas = 0xFFF0E0D0;
    bool visCanvas = true, visBG = false, enbMask = true;
    TPoint grad0{10, 20}, grad1{300, -40};
    evBrush::SGradAttr gradAttr{};
    int32_t layer = 2, mask = -1;
    evBrush::ePaintLevel level = evBrush::PAINT_LEVEL_zB5;
    std::vector<evBrush::ePaintLevel> switches;

    // The pointer is first cast to the interface of the current level and only then to void*, so a
    // caller must cast it back to that same interface; any level other than engine 4 or 5 yields
    // null.
    void* getStrokeMngr() override
    {
        if (level == evBrush::PAINT_LEVEL_zB4) return static_cast<IStrokeMngr*>(&strokeMngr4);
        if (level == evBrush::PAINT_LEVEL_zB5) return static_cast<IStrokeMngr5*>(&strokeMngr5);
        return nullptr;
    }
    IPenRender* getActivePenRender() override { return &render4; }
    IPenRender5* getActivePenRender5() override { return &render5; }
    TColor32 getCanvasColor() const override { return canvas; }
    bool getVisCanvasCol() const override { return visCanvas; }
    bool getVisBGPat() const override { return visBG; }
    bool getEnbMask() const override { return enbMask; }
    void getGradationFX(TPoint& p0, TPoint& p1) const override
    {
        p0 = grad0;
        p1 = grad1;
    }
    void getGradType(evBrush::SGradAttr& a) const override { a = gradAttr; }
    int32_t ActiveLayer() const override { return layer; }
    int32_t getActiveMaskIndex() const override { return mask; }
    // Clearing hasNib makes the paper report no active pen shape at all.
    IPenShapeObj* GetActivePenShapeObj() override { return hasNib ? &nib : nullptr; }
    evBrush::ePaintLevel getActPaintLevel() const override { return level; }
    // Every requested level is appended to switches before being applied, so a test can check how
    // often and in what order the recorder switched; the switch never fails.
    bool switchPaintLevel(evBrush::ePaintLevel l) override
    {
        switches.push_back(l);
        level = l;
        return true;
    }

    // The layer stack as the packet writers read it: index -> attributes and
    // image size.
    std::vector<SLayerAttr> layers = std::vector<SLayerAttr>(4);
    sSize layerSize{640, 480};
    // Index below 0 or past the end gives null; with the default four layers, only indices 0 to 3
    // (the active layer 2 among them) resolve.
    const SLayerAttr* getLayerAttr(int32_t index) const override
    {
        return index >= 0 && size_t(index) < layers.size() ? &layers[size_t(index)] : nullptr;
    }
    // Size is given only for a layer that exists, and every layer reports the same 640 x 480.
    bool getLayerImageSize(int32_t index, sSize& size) const override
    {
        if (!getLayerAttr(index)) return false;
        size = layerSize;
        return true;
    }
};

// Builds an sRGBA one field at a time, for the gradient slots set in Rig.
inline sRGBA rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    sRGBA c;
    c.R = r;
    c.G = g;
    c.B = b;
    c.A = a;
    return c;
}

// A bitmap-pattern tone and a generated tone.
inline std::unique_ptr<IPatObj> patternTone(int32_t id, const TChannel* ch)
{
    // memCH only borrows ch, so the channel must outlive the tone; Rig declares toneCH before
    // tone, so the channel is built first and destroyed last.
    auto t = std::make_unique<IPatObj>();
    t->Fid = id;
    t->objType = evBrush::potStd;
    t->ofs = TPoint{3, 4};
    // Size comes from the channel itself so the recorded tone dimensions always match its pixel
    // buffer.
    t->size = sSize{ch->m_dwWidth, ch->m_dwHeight};
    t->zoom = 150;
    t->Fname = "dots";
    t->Fnega = true;
    t->memCH = ch;
    return t;
}

// A tone with no memCH and potTone kind carries no pixels; the reader tests expect its image
// record to come back without a channel.
inline std::unique_ptr<IPatObj> generatedTone(int32_t id)
{
    auto t = std::make_unique<IPatObj>();
    t->Fid = id;
    t->objType = evBrush::potTone;
    t->ofs = TPoint{-1, 7};
    t->size = sSize{100, 100};
    t->zoom = 100;
    t->Fname = "網点 60線";
    // The tone attribute repeats the tone's name, which the reader test later expects back
    // unchanged.
    t->toneAttr = evBrush::SToneAttr{0, 600.0f, 60.0f, 20.0f, 45.0f, 2, true, "網点 60線"};
    t->toneMakerD = 14.14f;
    return t;
}

// Everything a recorder reads, wired up; recording started.
struct Rig {
    FakePaper paper;
    FakeStroke stroke;
    FakeToneMngr tones;
    FakeGradMngr grads;
    // Declared before tone, since patternTone reads toneCH while tone is initialised.
    std::unique_ptr<TChannel> toneCH = patternChannel(12, 9, 5);
    std::unique_ptr<IPatObj> tone = patternTone(77, toneCH.get());
    std::unique_ptr<CEventMngr> m;

    Rig()
    {
        paper.nib.ch = patternChannel(17, 11, 40);
        tones.cur = tone.get();
        // Three slots are set and then refresh is called, so the group's derived state is current
        // before the recorder copies it.
        grads.group.setColor(0, rgba(255, 0, 0, 2), 100, 255);
        grads.group.setColor(1, rgba(0, 255, 0, 2), 50, 128);
        grads.group.setColor(2, rgba(0, 0, 255, 2), 10, 255);
        grads.group.refresh();
        grads.attr.gradType = gtRot;
        grads.attr.gradRepCnt = 3;
        stroke.m_drawColor = 0x00102030;
        stroke.m_bgCol = 0x00FFFFFF;
        stroke.m_penWidth = 12.5f;
        stroke.m_penMin = 0.25f;
        stroke.m_bUseTone = true;
        stroke.m_bUseGradation = true;
        // The recorder is built only after stroke, nib, tone and gradient state are in place,
        // because startRecording reads them.
        m = std::make_unique<CEventMngr>(&paper, 1u << 20, 65536);
        m->ownerGradMngr = &grads;
        // EXPECT rather than ASSERT, since a constructor cannot return early; a failed start is
        // reported and the Rig is still built.
        EXPECT_TRUE(m->startRecording(&stroke, &tones, 40, 40));
    }
};

// The (group, code) of every packet from pos to the stream's end.
inline std::vector<std::pair<int, int>> packetsFrom(const CEventMngr& m, uint32_t pos)
{
    std::vector<std::pair<int, int>> out;
    // Walks packets by reading the 2-byte header, asking the manager for the payload size at the
    // byte after it, then stepping over header and payload.
    while (pos < m.curLength) {
        SEventHdr h{};
        // A header that cannot be read in full ends the walk quietly, while a negative size ends
        // it with a failed expectation.
        if (m.readAt(pos, &h, 2) != 2) break;
        int32_t size = m.getPacketSize(h, pos + 2);
        EXPECT_GE(size, 0);
        if (size < 0) break;
        out.emplace_back(h.group, h.code);
        pos += 2 + uint32_t(size);
    }
    return out;
}

// Status codes only, for short expectations.
inline std::vector<int> statusCodesFrom(const CEventMngr& m, uint32_t pos)
{
    std::vector<int> out;
    for (auto [g, c] : packetsFrom(m, pos))
        if (g == 0) out.push_back(c);
    return out;
}

inline std::vector<uint8_t> streamBytes(const CEventMngr& m, uint32_t from = 0)
{
    // from must be at most curLength; the buffer then holds every byte from from to the stream's
    // end.
    std::vector<uint8_t> b(m.curLength - from);
    EXPECT_EQ(m.readDataEx(from, b.data(), uint32_t(b.size())), b.size());
    return b;
}

// The payload of the first packet with this status code from pos on.
inline std::vector<uint8_t> payloadOf(const CEventMngr& m, int code, uint32_t pos = 0)
{
    // Only status packets (group 0) match; an unknown code or a negative size gives an empty
    // vector, which callers check.
    while (pos < m.curLength) {
        SEventHdr h{};
        m.readAt(pos, &h, 2);
        int32_t size = m.getPacketSize(h, pos + 2);
        if (size < 0) break;
        if (h.group == 0 && h.code == code) {
            std::vector<uint8_t> b(static_cast<size_t>(size));
            m.readDataEx(pos + 2, b.data(), uint32_t(size));
            return b;
        }
        pos += 2 + uint32_t(size);
    }
    return {};
}

// Every packet from pos on with its payload.
struct SPacket {
    int group, code;
    std::vector<uint8_t> payload;
};

inline std::vector<SPacket> packetListFrom(const CEventMngr& m, uint32_t pos)
{
    std::vector<SPacket> out;
    while (pos < m.curLength) {
        SEventHdr h{};
        if (m.readAt(pos, &h, 2) != 2) break;
        int32_t size = m.getPacketSize(h, pos + 2);
        EXPECT_GE(size, 0);
        if (size < 0) break;
        // The payload is sized up front and read only when non-empty.
        SPacket p{h.group, h.code, std::vector<uint8_t>(size_t(size))};
        if (size > 0) m.readDataEx(pos + 2, p.payload.data(), uint32_t(size));
        out.push_back(std::move(p));
        pos += 2 + uint32_t(size);
    }
    return out;
}

// The last packet outside groups 0 and 1 from pos on, or group -1.
inline SPacket lastCommandFrom(const CEventMngr& m, uint32_t pos)
{
    // Group -1 marks that nothing beyond groups 0 and 1 was found; when there are several, the
    // last one wins.
    SPacket last{-1, -1, {}};
    for (SPacket& p : packetListFrom(m, pos))
        if (p.group > 1) last = std::move(p);
    return last;
}

template <class T>
T as(const std::vector<uint8_t>& b)
{
    // A buffer shorter than T fails the expectation and returns a zero-initialised T; a longer one
    // is read only for its first sizeof(T) bytes.
    T t{};
    EXPECT_GE(b.size(), sizeof t);
    if (b.size() >= sizeof t) std::memcpy(&t, b.data(), sizeof t);
    return t;
}

}  // namespace statusfakes
