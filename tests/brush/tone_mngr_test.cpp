#include "brush/tone_mngr.h"

#include <gtest/gtest.h>

#include <cmath>

#include "raster/channel_draw.h"
#include "raster/std_paint.h"
#include "recording/status_records.h"
#include "tests/support/raster_fixtures.h"

namespace {

std::unique_ptr<CPat8> plain(int w, int h, uint8_t v)
{
    auto p = std::make_unique<CPat8>(w, h, 2);
    p->channel().PixelFill(v);
    p->setEnable(true);
    return p;
}

SToneAttr dots(float percent)
{
    SToneAttr a;
    tone::initToneAttr(a);
    a.pattern = tptRound;
    a.dpi = 600;
    a.line = 75;
    a.percent = percent;
    a.name = "網点";
    return a;
}

TEST(ToneMngr, ListKeepsTheCurrentItem)
{
    CToneMngr m;
    int changes = 0;
    m.setOnChange([&](CPatMngrBase*) { ++changes; });
    EXPECT_EQ(m.setCurPat(3), -1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.appendPattern(plain(4, 4, uint8_t(i))), i);
    EXPECT_TRUE(m.Modified());
    EXPECT_GE(changes, 4);
    EXPECT_EQ(m.setCurPat(9), 3);
    CPatObj* p2 = m.getPattern(2);

    struct Step {
        int del, cur;
        bool ok;
    };
    // Deleting the current last item makes the new last one current; deleting
    // before the current one keeps the same item current.
    ASSERT_TRUE(m.deletePattern(3));
    EXPECT_EQ(m.patIdx, 2);
    EXPECT_EQ(m.curPat, p2);
    ASSERT_TRUE(m.deletePattern(0));
    EXPECT_EQ(m.patIdx, 1);
    EXPECT_EQ(m.curPat, p2);
    // After the current: nothing changes.
    m.appendPattern(plain(4, 4, 9));
    ASSERT_TRUE(m.deletePattern(2));
    EXPECT_EQ(m.curPat, p2);
    EXPECT_FALSE(m.deletePattern(5));
    EXPECT_FALSE(m.deletePattern(-1));
    ASSERT_TRUE(m.deletePattern(1));
    EXPECT_EQ(m.patIdx, 0);
    ASSERT_TRUE(m.deletePattern(0));
    EXPECT_EQ(m.patIdx, -1);
    EXPECT_EQ(m.curPat, nullptr);
    EXPECT_EQ(m.modPat, nullptr);
}

TEST(ToneMngr, ChangeNameReachesTheModifiedCopy)
{
    CToneMngr m;
    m.appendPattern(plain(4, 4, 1));
    m.setCurPat(0);
    m.setModified(false);
    EXPECT_FALSE(m.changeName(1, "x"));
    EXPECT_TRUE(m.changeName(0, "トーン"));
    EXPECT_EQ(m.getPattern(0)->Fname, "トーン");
    ASSERT_NE(m.modPat, nullptr);
    EXPECT_EQ(m.modPat->Fname, "トーン");
    EXPECT_TRUE(m.Modified());
    EXPECT_EQ(m.reset(), 1);
    EXPECT_EQ(m.Count(), 0);
}

TEST(ToneMngr, EffectScreenTone)
{
    CToneMngr m;
    // No modified copy: coverage passes through.
    EXPECT_EQ(m.effectScreenTone(5, 5, 200), 200u);
    auto p = std::make_unique<CPat8>(2, 1, 2);
    testsupport::loadPixels(p->channel(), 2, 1, {255, 100});
    p->setEnable(true);
    m.appendPattern(std::move(p));
    m.setCurPat(0);
    EXPECT_EQ(m.effectScreenTone(0, 0, 200), 200u);
    EXPECT_EQ(m.effectScreenTone(1, 0, 200), stdPaint::mulDiv255(200, 100));
    m.ofsPos = TPoint{1, 0};
    EXPECT_EQ(m.effectScreenTone(0, 0, 200), stdPaint::mulDiv255(200, 100));
    // The negative switch reaches the copy through updateModifiedPatParam.
    m.getPattern(0)->Fnega = true;
    m.updateModifiedPatParam();
    EXPECT_EQ(m.effectScreenTone(1, 0, 200), 0u);
}

TEST(ToneMngr, ModifiedCopyIsScaledByZoom)
{
    CToneMngr m;
    auto p = plain(8, 4, 80);
    p->zoom = 50;
    p->ofs = TPoint{2, 3};
    p->setName("p");
    m.appendPattern(std::move(p));
    m.setCurPat(0);
    auto* copy = dynamic_cast<CPat8*>(m.modPat.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(+copy->size.x, 4);
    EXPECT_EQ(+copy->size.y, 2);
    EXPECT_EQ(copy->zoom, 100);
    EXPECT_EQ(+copy->ofs.y, 3);
    EXPECT_EQ(copy->Fname, "p");
    EXPECT_EQ(testsupport::pixelsOf(copy->channel()), std::vector<uint8_t>(8, 80));
    // A zoom from a damaged file still gives a usable copy.
    m.getPattern(0)->zoom = -40;
    ASSERT_NE(m.makeModifiedTone(), nullptr);
    EXPECT_EQ(+m.modPat->size.x, 1);
}

// A load makes its current pattern current more than once (the read, then
// the lists' selection), and a zoomed copy is up to 4096 x 4096 averaged
// pixels: it is made once for that pattern, and again only when what it is
// made from changes (its zoom, as a replayed tone record sets it; another
// pattern; the pattern gone and another in its place).
TEST(ToneMngr, TheZoomedCopyIsMadeOnceForThePatternThatStaysCurrent)
{
    CToneMngr m;
    auto p = plain(8, 4, 80);
    p->zoom = 400;
    m.appendPattern(std::move(p));
    m.appendPattern(plain(8, 4, 30));
    m.setCurPat(0);
    ASSERT_NE(m.modPat, nullptr);
    ASSERT_EQ(+m.modPat->size.x, 32);
    const auto marked = [&] { return *m.modPat->seek(0, 0) == 1; };
    *m.modPat->seek(0, 0) = 1;  // a mark no copy of the pattern holds
    m.getPattern(0)->ofs = TPoint{5, 6};
    m.setCurPat(0);
    EXPECT_TRUE(marked()) << "the same pattern made current again keeps its copy";
    EXPECT_EQ(+m.modPat->ofs.x, 5) << "its origin follows";

    m.getPattern(0)->zoom = 200;
    m.setCurPat(0);
    EXPECT_EQ(+m.modPat->size.x, 16);
    EXPECT_EQ(*m.modPat->seek(0, 0), 80);
    *m.modPat->seek(0, 0) = 1;
    m.setCurPat(1);
    m.setCurPat(0);
    EXPECT_FALSE(marked());
    *m.modPat->seek(0, 0) = 1;
    m.deletePattern(0);
    auto q = plain(8, 4, 80);
    q->zoom = 200;
    m.insertPattern(0, std::move(q));
    m.setCurPat(0);
    EXPECT_FALSE(marked()) << "a pattern in the place of the one the copy was made from";
}

TEST(ToneMngr, ToneCopyIsBuiltAtTheZoomedResolution)
{
    CToneMngr m;
    int idx = m.appendTone(dots(40), true, nullptr);
    ASSERT_EQ(idx, 0);
    m.getPattern(0)->zoom = 200;
    m.setCurPat(0);
    auto* copy = dynamic_cast<CPat8Tone*>(m.modPat.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->toneAttr.dpi, 1200);
    EXPECT_NEAR(m.getToneMaker().d, 16, 1e-9);
    // The recorder sees the shared generator's cell.
    EXPECT_FLOAT_EQ(m.getCurPat()->toneMakerD, 16.0f);
    EXPECT_EQ(m.getActiveTone(), m.getPattern(0));
    EXPECT_EQ(m.getToneObj(0), m.getPattern(0));

    // A tone whose attributes cannot be built makes no copy.
    SToneAttr bad = dots(40);
    bad.line = 0;
    EXPECT_EQ(m.appendTone(bad, true, nullptr), -1);
    EXPECT_FALSE(m.changeToneAttr(0, bad, false));
    int32_t id = m.getPattern(0)->Fid;
    ASSERT_TRUE(m.changeToneAttr(0, dots(70), true));
    EXPECT_NE(m.getPattern(0)->Fid, id);
    EXPECT_FALSE(m.changeToneAttr(5, dots(70), true));
}

TEST(ToneMngr, DuplicateAndBuiltIns)
{
    CToneMngr m;
    ASSERT_TRUE(m.makeDefault());
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.patIdx, 0);
    auto* first = dynamic_cast<CPat8*>(m.getPattern(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(+first->size.x, 64);
    EXPECT_TRUE(first->enable);
    // Dots of radius 2 on an 8-pixel grid offset by 8 x sqrt(2) / 2.
    EXPECT_GT(first->channel().getColor(5, 5), 200);
    EXPECT_EQ(first->channel().getColor(0, 0), 0);
    int32_t idx = m.appendTone(dots(30), true, nullptr);
    EXPECT_EQ(m.duplicateTone(idx), 3);
    EXPECT_NE(m.getToneObj(3), nullptr);
    EXPECT_EQ(m.getToneObj(3)->toneMaker, &m.getToneMaker());
    EXPECT_EQ(m.duplicateTone(0), 4);
    EXPECT_EQ(m.getToneObj(4), nullptr);
    EXPECT_EQ(m.duplicateTone(7), -1);

    // The one copy: each kind as its own class, with an id of its own.
    std::unique_ptr<CPat8> tone = CToneMngr::copyPattern(m.getPattern(idx));
    ASSERT_NE(dynamic_cast<CPat8Tone*>(tone.get()), nullptr);
    EXPECT_NE(tone->Fid, m.getPattern(idx)->Fid);
    std::unique_ptr<CPat8> plain = CToneMngr::copyPattern(m.getPattern(0));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CPat8Tone*>(plain.get()), nullptr);
    EXPECT_EQ(plain->channel().getColor(5, 5), first->channel().getColor(5, 5));
    EXPECT_EQ(CToneMngr::copyPattern(nullptr), nullptr);
}

// Patterns drawn once and copied after match a fresh drawing, byte for byte,
// whichever were drawn before (a larger one leaves dots beyond a smaller one).
TEST(ToneMngr, DrawnPatternsMatchAFreshDrawing)
{
    struct SCase {
        float w, h, pit, r;
    };
    const SCase cases[] = {{64, 64, 8, 2}, {200, 150, 5.5f, 2.7f}, {64, 64, 16, 3}, {3, 1, 1, 0.75f}, {64, 64, 8, 2}};
    auto fresh = [](const SCase& c) {
        TChannel work(256, 256);
        work.PixelFill(0);
        const float o = c.pit * std::sqrt(2.0f) / 2;
        channelDraw::drawPattern(work, o, o, c.w, c.h, c.pit, c.pit, c.r);
        return work;
    };
    for (int round = 0; round < 2; ++round) {
        CToneMngr m;  // a new manager draws nothing already drawn by the first
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << round << ": " << c.w << " x " << c.h << " pitch " << c.pit);
            const auto p = m.createPattern(c.w, c.h, c.pit, c.r);
            ASSERT_NE(p, nullptr);
            const TChannel want = fresh(c);
            ASSERT_EQ(+p->channel().m_dwWidth, int32_t(c.w));
            ASSERT_EQ(+p->channel().m_dwHeight, int32_t(c.h));
            int64_t differ = 0, lit = 0;
            for (int32_t y = 0; y < int32_t(c.h); ++y)
                for (int32_t x = 0; x < int32_t(c.w); ++x) {
                    differ += p->channel().PixelGet(x, y) != want.PixelGet(x, y);
                    lit += want.PixelGet(x, y) != 0;
                }
            EXPECT_EQ(differ, 0);
            EXPECT_GT(lit, 0);
        }
    }
}

}  // namespace

namespace {

TEST(ToneMngr, RecorderReadsTheCurrentToneThroughItsInterface)
{
    CToneMngr m;
    IToneMngr& seen = m;
    EXPECT_EQ(seen.getCurPat(), nullptr);
    m.appendTone(dots(40), true, nullptr);
    m.getPattern(0)->Fnega = true;
    m.setCurPat(0);
    IPatObj* t = seen.getCurPat();
    ASSERT_EQ(t, m.getPattern(0));
    SEvToneID rec;
    ASSERT_TRUE(evStatus::makeToneID(rec, *t));
    EXPECT_EQ(+rec.serial, uint32_t(m.getPattern(0)->Fid));
    EXPECT_EQ(+rec.flags, 3);  // negative, generated
    EXPECT_EQ(float(rec.d), 8.0f);

    // The paint procedures screen through it.
    const Paper::IScreenTone& screen = m;
    uint32_t v = m.modPat->getValue(3, 3);
    EXPECT_EQ(screen.effectScreenTone(3, 3, 255), stdPaint::mulDiv255(255, v));
}

}  // namespace
