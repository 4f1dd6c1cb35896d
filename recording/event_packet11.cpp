/*
 * Sizes, validates, saves and reads back an event stream of 16-bit opcodes. The opcode table gives
 * each opcode's payload layout, and instructionLength uses it to size one instruction.
 * LoadFromMemory walks a stream with it, checking lengths, the first opcode, the guard markers and
 * the drawing extent before copying the stream into m_event. saveToBytes walks m_event the same
 * way to copy it out, inserting shuffled guard markers. After PopInstruction takes an opcode, the
 * matching Pop reader consumes its payload from the same read position; m_ifStroking and
 * m_strokeCount carry a stroke from PopEventStrokeBegin through its PopEventStroke calls.
 */
#include "recording/event_packet11.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

#include "brush/stroke.h"

namespace ev11 {

namespace {

using P = ePayload;

// Payload bytes after the opcode word. Stroke payloads: pen block and first
// point (23) before the u16 count; 297: the layer before the i16 count; 304:
// layer and colour before it.
constexpr SOpcode kOpcodes[] = {
    {0, P::stroke, kPenBlockBytes + kPointBytes, false},
    {1, P::stroke, kPenBlockBytes + kPointBytes, false},
    {2, P::stroke, kPenBlockBytes + kPointBytes, false},
    {3, P::stroke, kPenBlockBytes + kPointBytes, false},
    {4, P::stroke, kPenBlockBytes + kPointBytes, false},
    {256, P::fixed, 1, true},
    {257, P::fixed, 1, true},
    {258, P::fixed, 0, true},
    {259, P::fixed, 1, true},
    {260, P::fixed, 2, true},
    {261, P::fixed, 1, true},
    {272, P::fixed, 1, true},
    {273, P::fixed, 1, false},
    {274, P::fixed, 2, false},
    {275, P::fixed, 2, false},
    {276, P::fixed, 2, false},
    {277, P::fixed, 1, false},
    {288, P::fixed, 1, true},
    {289, P::fixed, 1, true},
    {290, P::fixed, 1, true},
    {291, P::fixed, 1, true},
    {292, P::fixed, 1, true},
    {293, P::fixed, 4, true},
    {294, P::fixed, 5, true},
    {295, P::fixed, 9, true},
    {296, P::fixed, 12, true},
    {297, P::polyCut, 1, true},
    {304, P::polyFill, 4, true},
    {305, P::fixed, kPenBlockBytes + 2 + 8, true},
    {512, P::fixed, 4, true},
    {513, P::fixed, 3, true},
    {514, P::fixed, 5, true},
    {515, P::fixed, 4, true},
    {516, P::fixed, 0, true},
    {517, P::fixed, 0, true},
    {518, P::fixed, 0, false},
    {519, P::fixed, 1, false},
    {520, P::fixed, 4, true},
    {528, P::fixed, 0, true},
    {529, P::fixed, 0, true},
    {530, P::fixed, 0, true},
    {531, P::fixed, 0, true},
    {kOpEnd, P::fixed, 0, true},
};

// Reads a little-endian word: bytes 0x00 0x02 give 512.
uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// A linear search over the table; kOpEnd is in it with an empty payload, so the end opcode is
// sized like any other.
const SOpcode* findOpcode(uint16_t op)
{
    for (const SOpcode& o : kOpcodes)
        if (o.op == op) return &o;
    return nullptr;
}

int64_t instructionLength(const uint8_t* p, int64_t remain, int64_t* need)
{
    // need is optional; without it the writes go to dummy, so every path can set n the same way.
    int64_t dummy = 0;
    int64_t& n = need ? *need : dummy;
    n = 2;
    if (remain < 2) return 0;
    const SOpcode* o = findOpcode(word(p));
    if (!o) return 0;
    // For a stroke opcode n is 2 + 23 here; the count word and the points are added below.
    n = 2 + o->fixedBytes;
    if (o->kind != P::fixed) {
        // The count follows the fixed part; the polygon counts are read
        // unsigned, so no count is negative and at most 65535 points follow.
        n += 2;
        if (remain < n) return 0;
        const int64_t count = word(p + 2 + o->fixedBytes);
        // Worked case: a stroke with count 3 needs 2 + 23 + 2 + 3 * 6 = 45 bytes, and a polyFill
        // with count 5 needs 2 + 4 + 2 + 5 * 4 = 28.
        n += count * (o->kind == P::stroke ? kPointBytes : 4);
    }
    // A short instruction still leaves its full size in need, so a caller can tell how many bytes
    // to wait for.
    return remain < n ? 0 : n;
}

}  // namespace ev11

TEventPacket::TEventPacket() : m_event(kGrowth) {}

bool TEventPacket::LoadFromMemory(TMyMemory& memory, TEventChecker& check, bool& protect)
{
    // check and protect are reset first; a refused stream still leaves check partly filled, but
    // m_event is not touched until every test has passed.
    check = TEventChecker{};
    protect = false;
    int32_t events = 0;
    std::array<bool, ev11::kMarkerCount> seen{};
    // Clamping keeps a bad read position from indexing outside the written bytes.
    int32_t pos = std::clamp(memory.m_position, 0, memory.m_writed);
    const uint8_t* base = memory.BeginBuffer();
    bool first = true;
    for (;;) {
        // Each pass adds one, and a non-critical opcode takes it back below.
        ++check.m_criticalEvent;
        const int64_t remain = int64_t(memory.m_writed) - pos;
        // Running out of bytes before kOpEnd refuses the stream, so every accepted stream ends
        // with the end opcode.
        if (remain < 2) return false;
        const uint16_t op = uint16_t(base[pos] | base[pos + 1] << 8);
        // Markers carry no payload, are not in the opcode table, and are skipped before
        // instructionLength would refuse them as unknown.
        if (ev11::isMarker(op)) {
            // Each value once: a repeat stands for a missing one.
            if (seen[op - ev11::kMarkerFirst]) return false;
            seen[op - ev11::kMarkerFirst] = true;
            pos += 2;
            continue;
        }
        const int64_t len = ev11::instructionLength(base + pos, remain);
        if (len == 0) return false;
        // The first real instruction, after any markers, must be 512 or 520.
        if (first && op != 512 && op != 520) return false;
        first = false;
        if (op == 512 || op == 514 || op == 515 || op == 520) {
            // For these opcodes the payload starts with two words, taken as x and y; check keeps
            // the largest of each across the stream.
            check.m_maxX = std::max<int32_t>(check.m_maxX, base[pos + 2] | base[pos + 3] << 8);
            check.m_maxY = std::max<int32_t>(check.m_maxY, base[pos + 4] | base[pos + 5] << 8);
        }
        // findOpcode cannot return null here, because instructionLength already returned a nonzero
        // length for op.
        if (!ev11::findOpcode(op)->critical) --check.m_criticalEvent;
        ++events;
        pos += int32_t(len);
        if (op == ev11::kOpEnd) break;
    }
    const auto met = std::count(seen.begin(), seen.end(), true);
    // A stream has either no markers or all 16; any count in between refuses it.
    if (met != 0 && met != ev11::kMarkerCount) return false;
    m_event.Clear();
    // The whole buffer is copied from its start, including bytes before the read position and
    // after kOpEnd.
    m_event.WriteFromBuffer(base, memory.m_writed);
    m_event.First();
    m_eventNum = events;
    m_ifStroking = false;
    m_strokeCount = 0;
    protect = met == ev11::kMarkerCount;
    return true;
}

bool TEventPacket::LoadFromFile(const std::string& filename, TEventChecker& check, bool& protect)
{
    // The buffer starts at 0x10000 bytes; First rewinds the read position so validation begins at
    // the file's first byte.
    TMyMemory memory(0x10000);
    if (!memory.LoadFromFile(filename)) return false;
    memory.First();
    return LoadFromMemory(memory, check, protect);
}

bool TEventPacket::saveToBytes(std::vector<uint8_t>& out, bool ifLock, uint32_t shuffleSeed)
{
    out.clear();
    // With at least 48 events, interval below is at least 2: 48 / 18 = 2, so a marker goes before
    // instructions 2, 4, ... 32 and all 16 are placed.
    if (ifLock && m_eventNum < kLockMinEvents) return false;
    const int32_t interval = m_eventNum / 18;
    std::array<uint16_t, ev11::kMarkerCount> markers{};
    for (int32_t i = 0; i < ev11::kMarkerCount; ++i) markers[i] = uint16_t(ev11::kMarkerFirst + i);
    if (ifLock) {
        std::mt19937 rnd(shuffleSeed);
        std::uniform_int_distribution<int> pick(0, ev11::kMarkerCount - 1);
        // 65536 random swaps among the 16 values; the same seed gives the same marker order.
        for (int i = 0; i < 65536; ++i) std::swap(markers[pick(rnd)], markers[pick(rnd)]);
    }
    const uint8_t* base = m_event.BeginBuffer();
    const int64_t size = m_event.m_writed;
    int64_t pos = 0;
    int32_t countdown = interval, written = 0;
    while (pos < size) {
        const int64_t len = ev11::instructionLength(base + pos, size - pos);
        // Unknown opcodes, guard markers of a loaded stream among them, and a
        // stream cut short end the save.
        if (len == 0) return false;
        // Only the first 16 countdowns place a marker; after that instructions are copied plain.
        if (ifLock && --countdown == 0 && written < ev11::kMarkerCount) {
            // Low byte first, matching how LoadFromMemory reads opcodes.
            out.push_back(uint8_t(markers[written]));
            out.push_back(uint8_t(markers[written] >> 8));
            ++written;
            countdown = interval;
        }
        out.insert(out.end(), base + pos, base + pos + len);
        // Copying stops at the end opcode, so anything stored after it is not saved; a stream with
        // no end opcode returns false.
        if ((base[pos] | base[pos + 1] << 8) == ev11::kOpEnd) return true;
        pos += len;
    }
    return false;
}

bool TEventPacket::SaveToFile(const std::string& filename, bool ifLock)
{
    std::vector<uint8_t> bytes;
    // The clock gives each save a different seed and so a different marker order.
    const auto seed = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    if (!saveToBytes(bytes, ifLock, seed)) return false;
    TMyMemory file(0);
    file.WriteFromBuffer(bytes.data(), int32_t(bytes.size()));
    return file.SaveToFile(filename);
}

void TEventPacket::EventClear()
{
    m_event.Clear();
    m_eventNum = 0;
    m_ifStroking = false;
    m_strokeCount = 0;
}

// Rewinds the read position for replay; the written bytes and m_eventNum stay.
void TEventPacket::EventReset()
{
    m_event.First();
    m_ifStroking = false;
    m_strokeCount = 0;
}

void TEventPacket::PushEventFin()
{
    // Counts as one event, like any other instruction.
    m_event.WriteWORD(ev11::kOpEnd);
    ++m_eventNum;
}

void TEventPacket::AddModeProcedure()
{
    // Drops the last word written, such as the end opcode from PushEventFin, so more can be
    // written after it; the read position is pulled back if it pointed past the new end.
    if (m_event.m_writed >= 2) m_event.m_writed -= 2;
    m_event.m_position = std::min(m_event.m_position, m_event.m_writed);
}

uint16_t TEventPacket::PopInstruction() { return m_event.ReadWORD(); }

uint32_t TEventPacket::readRGB()
{
    const uint32_t r = m_event.ReadBYTE();
    const uint32_t g = m_event.ReadBYTE();
    const uint32_t b = m_event.ReadBYTE();
    // Packs the three bytes as 0xRRGGBB.
    return r << 16 | g << 8 | b;
}

void TEventPacket::readPenBlock(TStroke* stroke)
{
    const uint8_t layer = m_event.ReadBYTE();
    const uint32_t color = readRGB();
    const uint8_t flags = m_event.ReadBYTE();
    float v[6];
    // Each word has eight fraction bits: 384 gives 1.5.
    for (float& f : v) f = float(m_event.ReadWORD()) / 256.0f;
    // The 17 bytes are read even without a stroke, so the read position stays at the next field.
    if (!stroke) return;
    stroke->SetDrawLayer(layer);
    stroke->SetDrawColor(color);
    stroke->SetPenIfSize(flags & 1);
    stroke->SetPenIfTrans(flags & 2);
    stroke->SetPenIfEdge(flags & 4);
    stroke->SetPenMin(v[0]);
    stroke->SetPenWidth(v[1]);
    stroke->SetPenGamma(v[2]);
    stroke->SetPenEffect(v[3]);
    stroke->SetPenEnv(v[4]);
    stroke->SetPenSpeed(v[5]);
}

void TEventPacket::readPoint(float& x, float& y, float& p)
{
    x = float(m_event.ReadSmall());
    y = float(m_event.ReadSmall());
    // Pressure has ten fraction bits: 512 gives 0.5.
    p = float(m_event.ReadSmall()) / 1024.0f;
}

void TEventPacket::PopEventStrokeBegin(TStroke* stroke, float& x, float& y, float& p)
{
    readPenBlock(stroke);
    readPoint(x, y, p);
    m_strokeCount = m_event.ReadWORD();
    // A stroke of no further points is whole with its first one.
    m_ifStroking = m_strokeCount > 0;
}

bool TEventPacket::PopEventStroke(float& x, float& y, float& p)
{
    readPoint(x, y, p);
    // Returns true once the last counted point is read; called with no count left, the count drops
    // to -1 and is put back to 0, so the call still ends the stroke.
    if (--m_strokeCount > 0) return false;
    m_strokeCount = 0;
    m_ifStroking = false;
    return true;
}

// Consumes the 305 layout: pen block, draw mode word, then four coordinates.
void TEventPacket::PopEventLayerLine(TStroke* stroke, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    readPenBlock(stroke);
    const uint16_t dm = m_event.ReadWORD();
    // A mode above 4 is consumed but not applied.
    if (stroke && dm <= 4) stroke->SetDrawMode(TDrawMode(dm));
    x1 = m_event.ReadSmall();
    y1 = m_event.ReadSmall();
    x2 = m_event.ReadSmall();
    y2 = m_event.ReadSmall();
}

void TEventPacket::PopEventLayerAdd(int& lm)
{
    const uint8_t b = m_event.ReadBYTE();
    // A value above 3 leaves lm as it was.
    if (b <= 3) lm = b;
}

void TEventPacket::PopEventLayerInsert(uint8_t& src, uint8_t& dst)
{
    src = m_event.ReadBYTE();
    dst = m_event.ReadBYTE();
}

void TEventPacket::PopEventLayerVisible(uint8_t& layer, bool& visible)
{
    layer = m_event.ReadBYTE();
    // Only the exact byte 1 means visible; any other value reads as hidden.
    visible = m_event.ReadBYTE() == 1;
}

void TEventPacket::PopEventLayerTrans(uint8_t& layer, uint8_t& trans)
{
    layer = m_event.ReadBYTE();
    trans = m_event.ReadBYTE();
}

void TEventPacket::PopEventLayerMode(uint8_t& layer, uint8_t& mode)
{
    layer = m_event.ReadBYTE();
    mode = m_event.ReadBYTE();
}

void TEventPacket::PopEventLayerFill(uint8_t& layer, uint32_t& color)
{
    layer = m_event.ReadBYTE();
    color = readRGB();
}

void TEventPacket::PopEventLayerMove(uint8_t& layer, int32_t& x, int32_t& y)
{
    layer = m_event.ReadBYTE();
    x = m_event.ReadSmall();
    y = m_event.ReadSmall();
}

void TEventPacket::PopEventLayerRectCut(uint8_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    layer = m_event.ReadBYTE();
    x = m_event.ReadSmall();
    y = m_event.ReadSmall();
    w = m_event.ReadSmall();
    h = m_event.ReadSmall();
}

void TEventPacket::PopEventLayerRectFill(uint8_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h,
                                         uint32_t& color)
{
    PopEventLayerRectCut(layer, x, y, w, h);
    color = readRGB();
}

void TEventPacket::readPoints(std::vector<TPoint>& points)
{
    // The count is read as an unsigned word, so it is never negative.
    const int32_t n = m_event.ReadWORD();
    // Never more points than the stream holds.
    const int32_t have = std::max(0, m_event.ReadRemain()) / 4;
    // Four bytes are taken per point, so a count larger than the remaining bytes is cut to what is
    // there; resize also drops any points the caller passed in.
    points.resize(size_t(std::min(n, have)));
    for (TPoint& pt : points) {
        pt.x = m_event.ReadSmall();
        pt.y = m_event.ReadSmall();
    }
}

void TEventPacket::PopEventLayerPolyCut(uint8_t& layer, std::vector<TPoint>& points)
{
    layer = m_event.ReadBYTE();
    readPoints(points);
}

void TEventPacket::PopEventLayerPolyFill(uint8_t& layer, uint32_t& color, std::vector<TPoint>& points)
{
    layer = m_event.ReadBYTE();
    color = readRGB();
    readPoints(points);
}

void TEventPacket::PopEventEditCreate(int32_t& w, int32_t& h)
{
    w = m_event.ReadWORD();
    h = m_event.ReadWORD();
}

void TEventPacket::PopEventEditResize(int32_t& w, int32_t& h, int32_t& anchor)
{
    PopEventEditCreate(w, h);
    // The anchor byte follows the two size words, giving the five-byte payload of 514.
    anchor = m_event.ReadBYTE();
}
