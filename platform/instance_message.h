// The messages between a starting instance and the running one over the
// per-user local socket: the query (is this a running instance, and of which
// kind), its answer, one message per file name to open, and the request to
// come to the front.
//
// Every message is one frame, little-endian:
//   u32 kind, u32 size, then size bytes of payload.
//   imQuery     "zB2 query" (9 bytes), u32 wParam, u32 lParam: 17 bytes
//   imCopyData  an absolute file name as UTF-16 with its terminating zero:
//               (characters + 1) * 2 bytes, at most kMaxCopyDataBytes
//   imActivate  no payload
//   imAnswer    u32 value
// The running instance reads imQuery, imCopyData and imActivate; the starting
// one reads imAnswer. The reader takes the bytes as they arrive and refuses
// a frame as soon as its head shows it cannot be well formed, before its
// payload is waited for; after a refusal it reads nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace instanceMsg {

enum TMessageKind : uint32_t { imQuery = 1, imCopyData = 2, imActivate = 3, imAnswer = 4 };

// The text of the query message.
inline constexpr char kQueryText[] = "zB2 query";
inline constexpr size_t kQueryTextLen = 9;
inline constexpr size_t kFrameHeadSize = 8;
// A file name of up to 4095 UTF-16 units (the system's path limit) and its zero.
inline constexpr uint32_t kMaxCopyDataBytes = 8192;

// The answers to the query: the characters "ZB40", "ZBVw", "ZBRe", lowest byte first.
constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
inline constexpr uint32_t kAnswerNormal = fourCC('Z', 'B', '4', '0');
inline constexpr uint32_t kAnswerViewer = fourCC('Z', 'B', 'V', 'w');
inline constexpr uint32_t kAnswerRender = fourCC('Z', 'B', 'R', 'e');
// The answer to a file name the running instance has taken.
inline constexpr uint32_t kAnswerTaken = 1;

// The answer of a running instance to a query with this wParam: 0 for a
// wParam that is not 0 (a batch result, not a question), else its kind.
uint32_t answerInstanceQuery(uint32_t wParam, bool renderMode, bool viewerMode);

std::vector<uint8_t> encodeQuery(uint32_t wParam = 0, uint32_t lParam = 0);
// Empty when the name cannot be sent: not absolute, holding a zero, unpaired
// surrogates, or too long.
std::vector<uint8_t> encodeCopyData(const std::u16string& name);
std::vector<uint8_t> encodeActivate();
std::vector<uint8_t> encodeAnswer(uint32_t value);

struct TInstanceMessage {
    TMessageKind kind = imQuery;
    uint32_t wParam = 0, lParam = 0;  // imQuery
    std::u16string name;              // imCopyData, without its zero
    uint32_t answer = 0;              // imAnswer
};

enum class TReadResult { Incomplete, Message, Bad };

class TInstanceMessageReader {
public:
    enum TSide { ReadsRequests, ReadsAnswers };
    explicit TInstanceMessageReader(TSide side) : m_side(side) {}

    // How many bytes feed takes now: never more than one largest frame waits.
    size_t room() const;
    // False, taking nothing, when n is more than room() or the reader is bad.
    bool feed(const uint8_t* data, size_t n);
    // The next whole message; Bad from the first malformed frame on.
    TReadResult next(TInstanceMessage& out);
    bool bad() const { return m_bad; }

private:
    TReadResult fail();

    TSide m_side;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0;  // start of the unread bytes in m_buf
    bool m_bad = false;
};

}  // namespace instanceMsg
