/*
 * Encodes and decodes the frames two instances of the program exchange: a query, a file name to
 * open, an activation, and a four-byte answer. Each frame is a little-endian kind and payload
 * size, followed by the payload, and frame() writes all of them. TInstanceMessageReader buffers
 * what feed gives it, and next cuts whole frames off the front. Any malformed frame leaves the
 * reader failed for good.
 */
#include "platform/instance_message.h"

#include <algorithm>
#include <cstring>

namespace instanceMsg {

namespace {

constexpr size_t kQueryPayload = kQueryTextLen + 8;
// Unread bytes never exceed one largest frame: a head plus the largest copy-data payload.
constexpr size_t kMaxBuffered = kFrameHeadSize + kMaxCopyDataBytes;

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t getU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The one frame writer.
std::vector<uint8_t> frame(TMessageKind kind, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    out.reserve(kFrameHeadSize + payload.size());
    putU32(out, kind);
    putU32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A name worth opening: an absolute path (the receiver must not resolve it
// against its own folder), no zero inside, surrogates in pairs.
bool wellFormedName(const std::u16string& s)
{
    if (s.empty() || s[0] != u'/') return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == 0 || isLowSurrogate(c)) return false;
        if (isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !isLowSurrogate(s[i + 1])) return false;
            ++i;
        }
    }
    return true;
}

// Whether a frame of this kind and size can be well formed at all.
bool plausibleHead(TInstanceMessageReader::TSide side, uint32_t kind, uint32_t size)
{
    // An answer reader accepts only four-byte answers. The other side accepts a query of exact
    // size, an even-length name of at least one character plus its terminator, or an empty
    // activation.
    if (side == TInstanceMessageReader::ReadsAnswers) return kind == imAnswer && size == 4;
    switch (kind) {
    case imQuery: return size == kQueryPayload;
    case imCopyData: return size >= 4 && size <= kMaxCopyDataBytes && size % 2 == 0;
    case imActivate: return size == 0;
    default: return false;
    }
}

}  // namespace

uint32_t answerInstanceQuery(uint32_t wParam, bool renderMode, bool viewerMode)
{
    // Only a zero wParam gets a real answer; any other value answers 0.
    if (wParam != 0) return 0;
    if (!renderMode) return kAnswerNormal;
    return viewerMode ? kAnswerViewer : kAnswerRender;
}

std::vector<uint8_t> encodeQuery(uint32_t wParam, uint32_t lParam)
{
    std::vector<uint8_t> p(kQueryText, kQueryText + kQueryTextLen);
    putU32(p, wParam);
    putU32(p, lParam);
    return frame(imQuery, p);
}

std::vector<uint8_t> encodeCopyData(const std::u16string& name)
{
    // A name of n units needs 2n + 2 bytes as little-endian UTF-16 plus its terminator. A name
    // that is too long or malformed yields an empty vector.
    if (!wellFormedName(name) || (name.size() + 1) * 2 > kMaxCopyDataBytes) return {};
    std::vector<uint8_t> p;
    p.reserve((name.size() + 1) * 2);
    for (char16_t c : name) {
        p.push_back(uint8_t(c));
        p.push_back(uint8_t(c >> 8));
    }
    p.push_back(0);
    p.push_back(0);
    return frame(imCopyData, p);
}

std::vector<uint8_t> encodeActivate() { return frame(imActivate, {}); }

std::vector<uint8_t> encodeAnswer(uint32_t value)
{
    std::vector<uint8_t> p;
    putU32(p, value);
    return frame(imAnswer, p);
}

size_t TInstanceMessageReader::room() const
{
    // Counts only unread bytes: with 10 of them, room is kMaxBuffered - 10. A failed reader has
    // none.
    return m_bad ? 0 : kMaxBuffered - (m_buf.size() - m_pos);
}

bool TInstanceMessageReader::feed(const uint8_t* data, size_t n)
{
    if (m_bad || n > room()) return false;
    if (n == 0) return true;
    // Consumed bytes are dropped only here, when new data arrives; next only advances m_pos.
    if (m_pos > 0) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + std::ptrdiff_t(m_pos));
        m_pos = 0;
    }
    m_buf.insert(m_buf.end(), data, data + n);
    return true;
}

TReadResult TInstanceMessageReader::fail()
{
    m_bad = true;
    m_buf.clear();
    m_pos = 0;
    return TReadResult::Bad;
}

TReadResult TInstanceMessageReader::next(TInstanceMessage& out)
{
    if (m_bad) return TReadResult::Bad;
    const size_t avail = m_buf.size() - m_pos;
    if (avail < kFrameHeadSize) return TReadResult::Incomplete;
    const uint8_t* head = m_buf.data() + m_pos;
    const uint32_t kind = getU32(head);
    const uint32_t size = getU32(head + 4);
    if (!plausibleHead(m_side, kind, size)) return fail();
    // The head is checked before the payload has arrived, so an implausible kind or size fails at
    // once instead of waiting for more bytes.
    if (avail - kFrameHeadSize < size) return TReadResult::Incomplete;

    const uint8_t* p = head + kFrameHeadSize;
    TInstanceMessage msg;
    msg.kind = TMessageKind(kind);
    switch (kind) {
    case imQuery:
        if (std::memcmp(p, kQueryText, kQueryTextLen) != 0) return fail();
        msg.wParam = getU32(p + kQueryTextLen);
        msg.lParam = getU32(p + kQueryTextLen + 4);
        break;
    case imCopyData: {
        const size_t units = size / 2;
        // units is at least 2 here, since plausibleHead required four bytes. The loop reads every
        // unit except the terminator.
        msg.name.reserve(units - 1);
        for (size_t i = 0; i + 1 < units; ++i) msg.name.push_back(char16_t(p[2 * i] | p[2 * i + 1] << 8));
        if (p[size - 2] != 0 || p[size - 1] != 0 || !wellFormedName(msg.name)) return fail();
        break;
    }
    case imAnswer: msg.answer = getU32(p); break;
    default: break;  // imActivate: nothing more
    }
    // A frame is consumed only once decoded. After Incomplete the same head is read again when
    // more data is fed.
    m_pos += kFrameHeadSize + size;
    out = std::move(msg);
    return TReadResult::Message;
}

}  // namespace instanceMsg
