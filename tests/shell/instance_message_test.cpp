// The messages between a starting and the running instance: their bytes, and
// a reader that takes well-formed messages only, however the bytes arrive.
// LORVANE_WRITE_FUZZ_SEEDS=1 also writes the fuzz seeds and the broken
// fixtures (tests/data/fuzz/instance_message, tests/data/bad/instance_msg_*).
#include "platform/instance_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/test_support.h"

namespace {

using namespace instanceMsg;
using Bytes = std::vector<uint8_t>;

// Joins byte pieces in order into one frame or stream.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Frame heads are the kind and then the payload length, each 4 bytes little-endian, as the
// expected bytes below show.
Bytes u32le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Low byte first per code unit, with no terminator added, so callers append the zero unit
// themselves.
Bytes utf16le(const std::u16string& s)
{
    Bytes b;
    for (char16_t c : s) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
    return b;
}

// Every message of bytes, fed n at a time; Bad as the last entry when refused.
std::vector<TInstanceMessage> readAll(TInstanceMessageReader::TSide side, const Bytes& bytes, size_t n, bool& bad)
{
    // Alternates next and feed: every complete message is drained before more bytes go in, and a
    // stop comes on Bad or when the input is used up.
    TInstanceMessageReader r(side);
    std::vector<TInstanceMessage> out;
    size_t at = 0;
    bad = false;
    for (;;) {
        TInstanceMessage m;
        TReadResult res = r.next(m);
        if (res == TReadResult::Message) {
            out.push_back(m);
            continue;
        }
        if (res == TReadResult::Bad) {
            bad = true;
            return out;
        }
        if (at == bytes.size()) return out;
        // Feeding is capped by r.room(), so the reader is never offered more than it can hold; k
        // of 0 would mean a full buffer that next cannot empty.
        size_t k = std::min({n, bytes.size() - at, r.room()});
        EXPECT_GT(k, 0u);
        EXPECT_TRUE(r.feed(bytes.data() + at, k));
        at += k;
    }
}

TEST(InstanceMessage, BytesOfEachMessage)
{
    // The query: kind 1, 17 bytes: the text, wParam, lParam.
    const Bytes query = {1, 0, 0, 0, 17, 0, 0, 0, 'z', 'B', '2', ' ', 'q', 'u', 'e', 'r', 'y',
                         5, 0, 0, 0, 0, 0, 0, 0};
    // The 9 text bytes, then wParam 5 and lParam 0 as 4 bytes each: 9 + 4 + 4 = 17.
    EXPECT_EQ(encodeQuery(5, 0), query);
    // A name of 10 characters carries 22 bytes: (10 + 1) * 2.
    const Bytes name = {2, 0, 0, 0, 22, 0, 0, 0, '/', 0, 'a', 0, '/', 0, 'b', 0, '/', 0,
                        'c', 0, '.', 0, 'p', 0, 'n', 0, 'g', 0, 0, 0};
    EXPECT_EQ(encodeCopyData(u"/a/b/c.png"), name);
    // Kind 3 with a zero payload length.
    EXPECT_EQ(encodeActivate(), (Bytes{3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(encodeAnswer(kAnswerNormal), (Bytes{4, 0, 0, 0, 4, 0, 0, 0, 'Z', 'B', '4', '0'}));
    // The answer constants are four bytes read little-endian, so their encodings spell the byte
    // values shown.
    EXPECT_EQ(u32le(kAnswerViewer), (Bytes{'Z', 'B', 'V', 'w'}));
    EXPECT_EQ(u32le(kAnswerRender), (Bytes{'Z', 'B', 'R', 'e'}));
}

TEST(InstanceMessage, QueryAnswers)
{
    // Both flags false give the normal answer, both true the viewer answer, the first alone the
    // render answer.
    EXPECT_EQ(answerInstanceQuery(0, false, false), kAnswerNormal);
    EXPECT_EQ(answerInstanceQuery(0, true, true), kAnswerViewer);
    EXPECT_EQ(answerInstanceQuery(0, true, false), kAnswerRender);
    // A wParam that is not 0 is a batch result, not a question.
    EXPECT_EQ(answerInstanceQuery(5, false, false), 0u);
}

TEST(InstanceMessage, NamesThatCannotBeSent)
{
    EXPECT_TRUE(encodeCopyData(u"relative/x.png").empty());
    EXPECT_TRUE(encodeCopyData(u"").empty());
    EXPECT_TRUE(encodeCopyData(std::u16string(u"/a\0b", 4)).empty());
    EXPECT_TRUE(encodeCopyData(u"/a\xD800").empty());
    // (4095 + 1) * 2 = 8192 bytes is accepted, while one more unit, at 8194 bytes, is refused.
    EXPECT_FALSE(encodeCopyData(u"/" + std::u16string(4094, u'x')).empty());
    EXPECT_TRUE(encodeCopyData(u"/" + std::u16string(4095, u'x')).empty());
}

TEST(InstanceMessage, MessagesInOrderHoweverTheBytesArrive)
{
    // The last character is a surrogate pair, so small pieces split it between feeds.
    const std::u16string jp = u"/home/u/絵/\U0001F3A8.kr4";
    const Bytes stream = cat({encodeQuery(), encodeCopyData(u"/a.png"), encodeCopyData(jp), encodeActivate()});
    // Pieces of 1, 3 and 8 bytes cut through heads, lengths and code units; the whole stream tests
    // one feed.
    for (size_t n : {size_t(1), size_t(3), size_t(8), stream.size()}) {
        bool bad;
        auto msgs = readAll(TInstanceMessageReader::ReadsRequests, stream, n, bad);
        EXPECT_FALSE(bad) << n;
        ASSERT_EQ(msgs.size(), 4u) << n;
        EXPECT_EQ(msgs[0].kind, imQuery);
        EXPECT_EQ(msgs[1].name, u"/a.png");
        EXPECT_EQ(msgs[2].name, jp);
        EXPECT_EQ(msgs[3].kind, imActivate);
    }
    bool bad;
    // The answer side, with pieces of 5 bytes, so each 12-byte answer arrives split.
    auto answers = readAll(TInstanceMessageReader::ReadsAnswers, cat({encodeAnswer(7), encodeAnswer(1)}), 5, bad);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].answer, 7u);
}

struct BadCase {
    const char* name;  // the fixture: tests/data/bad/instance_msg_<name>.bin
    TInstanceMessageReader::TSide side;
    // The exact bytes fed and written as the fixture.
    Bytes bytes;
};

std::vector<BadCase> badCases()
{
    const auto req = TInstanceMessageReader::ReadsRequests;
    const auto ans = TInstanceMessageReader::ReadsAnswers;
    // Declares 8 payload bytes, 4 UTF-16 units, and is paired with 4-unit strings, so only the
    // content is wrong.
    const Bytes nameHead = cat({u32le(imCopyData), u32le(8)});
    // Each case is refused for one flaw; name_1gb and name_one_unit_too_long carry little or no
    // payload, so their refusal rests on the head.
    return {
        {"unknown_kind", req, cat({u32le(9), u32le(0)})},
        {"answer_sent_to_running_instance", req, encodeAnswer(1)},
        {"request_sent_as_answer", ans, encodeActivate()},
        {"query_wrong_text", req, cat({u32le(imQuery), u32le(17), Bytes{'z', 'B', '3', ' ', 'q', 'u', 'e', 'r', 'y'},
                                       u32le(0), u32le(0)})},
        {"query_wrong_size", req, cat({u32le(imQuery), u32le(9), Bytes{'z', 'B', '2', ' ', 'q', 'u', 'e', 'r', 'y'}})},
        {"activate_with_payload", req, cat({u32le(imActivate), u32le(2), Bytes{0, 0}})},
        {"name_odd_size", req, cat({u32le(imCopyData), u32le(7), Bytes{'/', 0, 'a', 0, 'b', 0, 0}})},
        {"name_without_zero", req, cat({nameHead, utf16le(u"/abc")})},
        {"name_zero_inside", req, cat({nameHead, utf16le(std::u16string(u"/a\0\0", 4))})},
        {"name_relative", req, cat({nameHead, utf16le(std::u16string(u"abc\0", 4))})},
        {"name_unpaired_surrogate", req, cat({nameHead, utf16le(std::u16string(u"/a\xDC00\0", 4))})},
        {"name_empty", req, cat({u32le(imCopyData), u32le(2), Bytes{0, 0}})},
        // Refused from its head alone: the 1 GB payload is never waited for.
        {"name_1gb", req, cat({u32le(imCopyData), u32le(1u << 30), utf16le(u"/x")})},
        {"name_one_unit_too_long", req, cat({u32le(imCopyData), u32le(kMaxCopyDataBytes + 2)})},
        {"good_name_then_garbage", req, cat({encodeCopyData(u"/ok.png"), Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}})},
    };
}

TEST(InstanceMessage, MalformedMessagesAreRefused)
{
    for (const auto& c : badCases()) {
        // Byte by byte, and in one feed that room() still caps at a full frame.
        for (size_t n : {size_t(1), size_t(4096)}) {
            bool bad;
            auto msgs = readAll(c.side, c.bytes, n, bad);
            EXPECT_TRUE(bad) << c.name << " in pieces of " << n;
            // Only the well-formed message before the garbage was taken.
            EXPECT_EQ(msgs.size(), std::string(c.name) == "good_name_then_garbage" ? 1u : 0u) << c.name;
        }
    }
    // After a refusal the reader takes nothing more.
    TInstanceMessageReader r(TInstanceMessageReader::ReadsRequests);
    Bytes b = cat({u32le(9), u32le(0)});
    // feed accepts the bytes; the refusal shows only when next parses them.
    ASSERT_TRUE(r.feed(b.data(), b.size()));
    TInstanceMessage m;
    EXPECT_EQ(r.next(m), TReadResult::Bad);
    Bytes good = encodeActivate();
    // Once Bad, feed refuses even a good frame and next keeps answering Bad.
    EXPECT_FALSE(r.feed(good.data(), good.size()));
    EXPECT_EQ(r.next(m), TReadResult::Bad);
}

TEST(InstanceMessage, BufferNeverHoldsMoreThanOneLargestFrame)
{
    TInstanceMessageReader r(TInstanceMessageReader::ReadsRequests);
    const size_t room = r.room();
    // One head plus the largest name payload.
    EXPECT_EQ(room, kFrameHeadSize + kMaxCopyDataBytes);
    Bytes head = cat({u32le(imCopyData), u32le(kMaxCopyDataBytes)});
    ASSERT_TRUE(r.feed(head.data(), head.size()));
    Bytes tooMuch(r.room() + 1, 'x');
    // With a full-size head buffered, room() leaves exactly the payload, so one byte more is
    // refused outright.
    EXPECT_FALSE(r.feed(tooMuch.data(), tooMuch.size()));
    // An oversized feed is turned down without putting the reader into the Bad state.
    EXPECT_FALSE(r.bad());
}

// The committed seeds and fixtures come from here; the fixtures on disk are
// refused like the table says.
TEST(InstanceMessage, FuzzSeedsAndBrokenFixtures)
{
    // Well-formed streams used as fuzz seeds, each expected to parse without a refusal.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"hand_over.bin", cat({encodeQuery(), encodeCopyData(u"/home/u/a.png"), encodeCopyData(u"/tmp/絵.kr4"),
                               encodeActivate()})},
        {"query_only.bin", encodeQuery()},
        {"batch_status.bin", encodeQuery(10, 0)},
        {"answers.bin", cat({encodeAnswer(kAnswerNormal), encodeAnswer(kAnswerTaken)})},
        {"longest_name.bin", encodeCopyData(u"/" + std::u16string(4094, u'n'))},
    };
    const char* w = std::getenv("LORVANE_WRITE_FUZZ_SEEDS");
    // Files are rewritten only when the variable is exactly "1"; otherwise the checks below
    // compare against the committed copies.
    if (w && std::string(w) == "1") {
        std::filesystem::create_directories(testsupport::dataPath("fuzz/instance_message"));
        for (const auto& [name, bytes] : seeds)
            testsupport::writeFile(testsupport::dataPath("fuzz/instance_message/" + name), bytes);
        for (const auto& c : badCases())
            testsupport::writeFile(testsupport::dataPath(std::string("bad/instance_msg_") + c.name + ".bin"), c.bytes);
    }
    for (const auto& [name, bytes] : seeds) {
        bool bad;
        const bool answers = name == "answers.bin";
        // answers.bin holds answers and goes to the answer side; every other seed holds requests.
        readAll(answers ? TInstanceMessageReader::ReadsAnswers : TInstanceMessageReader::ReadsRequests, bytes, 64, bad);
        EXPECT_FALSE(bad) << name;
        // The committed seed must equal the bytes built here.
        EXPECT_EQ(testsupport::fileBytes(testsupport::dataPath("fuzz/instance_message/" + name)), bytes) << name;
    }
    // Each committed broken fixture must match its table entry byte for byte.
    for (const auto& c : badCases())
        EXPECT_EQ(testsupport::fileBytes(testsupport::dataPath(std::string("bad/instance_msg_") + c.name + ".bin")),
                  c.bytes)
            << c.name;
}

}  // namespace
