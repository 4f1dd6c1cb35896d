// The text tools as a user meets them: a click opens the text window at the
// clicked layer point, Latin text is typed with keys and Japanese committed
// through the input method, the preview follows in the document window,
// a further click moves it, and OK paints the text or makes it a
// selection as one undoable unit. The stream holds the coverage: replaying
// it makes no glyphs at all and gives the same document.
#include <QDir>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <set>

#include "docwindow/text_tool.h"
#include "document/flow_image.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "platform/qt/glyph_render_qt.h"
#include "platform/virtual_keys.h"
#include "tests/docwindow/draw_window_fixture.h"
#include "tests/docwindow/replay_check.h"
#include "tests/docwindow/typing.h"
#include "tests/recording/status_fakes.h"
#include "tests/support/raster_fixtures.h"

namespace {

using dwtest::DrawWindowTest;

constexpr const char* kFace = "Noto Sans CJK JP";

using dwtest::commitText;

// Sends every event through the window's hook first, as the main window's
// hooked modal loop does.
class Hook : public QObject {
public:
    explicit Hook(const textTool::THook& h) : hook(h) { qApp->installEventFilter(this); }
    ~Hook() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override { return hook(o, e); }
    textTool::THook hook;
};

class TextTool : public DrawWindowTest {
protected:
    void SetUp() override
    {
        DrawWindowTest::SetUp();
        QDir().mkpath("screenshots");
        saved = textTool::settings();
        STextToolSettings& s = textTool::settings();
        s = STextToolSettings{};
        s.face = kFace;
        s.point = 18;
        s.preview = true;
        s.text.clear();
        keepRun = textTool::runModal();
        // The settings of these tests, not the program's profile.
        keepLink = textTool::installProfile({});
    }
    void TearDown() override
    {
        textTool::runModal() = keepRun;
        textTool::installProfile(keepLink);
        textTool::settings() = saved;
        DrawWindowTest::TearDown();
    }
    TDrawWindow* openWith(TToolSubKind tsk)
    {
        host.tool = tsk;
        TDrawWindow* w = open(200, 150);
        w->updateEventProcs(false);
        main.stroke.SetDrawColor(0xC00000);
        return w;
    }
    QPoint at(TDrawWindow* w, int x, int y) { return QPoint(w->paper()->m_dx + x, w->paper()->m_dy + y); }
    void click(TDrawWindow* w, QPoint p)
    {
        press(w, p);
        release(w, p);
    }
    int32_t units(TDrawWindow* w) { return w->paper()->eventMngr->getUndoCnt(); }
    std::vector<uint32_t> layer(TDrawWindow* w) { return testsupport::pixelsOf(*w->paper()->getLayerData(0)->imageTC); }
    // Non-white canvas pixels inside the paper.
    int inked(TDrawWindow* w)
    {
        const QImage img = shown(w);
        int n = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) n += (img.pixel(at(w, x, y)) & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }

    STextToolSettings saved;
    textTool::TRunModal keepRun;
    textTool::SProfileLink keepLink;
};

TEST_F(TextTool, TypedHorizontalTextIsPreviewedMovedAndPainted)
{
    TDrawWindow* w = openWith(tskFillText);
    const std::vector<uint32_t> blank = layer(w);
    const int32_t before = units(w);
    int opened = 0, committed = 0;
    textTool::runModal() = [&](TFontWindow& d, const textTool::THook& hook) {
        ++opened;
        Hook h(hook);
        d.show();
        EXPECT_EQ(int32_t(d.destination().x), 20);
        EXPECT_EQ(int32_t(d.destination().y), 40);
        EXPECT_EQ(d.ComboBox1->currentText(), QString::fromUtf8(kFace));
        EXPECT_TRUE(d.ChkVert->isEnabled());
        EXPECT_FALSE(d.ChkVert->isChecked());
        EXPECT_EQ(inked(w), 0);
        // Latin typed with keys, a line break, then Japanese from the input method.
        QTest::keyClicks(d.memoText, QStringLiteral("Ab"));
        QTest::keyClick(d.memoText, Qt::Key_Return);
        commitText(d.memoText, QStringLiteral("日本語"));
        EXPECT_EQ(d.memoText->toPlainText(), QStringLiteral("Ab\n日本語"));
        EXPECT_EQ(d.textForRender(), u"Ab\r\n日本語");
        EXPECT_TRUE(d.dirty);
        QApplication::processEvents();
        const int shownBefore = inked(w);
        EXPECT_GT(shownBefore, 50);
        // The two lines: Latin above, the Japanese a line step below, right of the click.
        EXPECT_GE(int32_t(d.dirtyRect.x), 20);
        EXPECT_LT(int32_t(d.dirtyRect.y), 40);
        EXPECT_GT(int32_t(d.dirtyRect.y) + int32_t(d.dirtyRect.h), 60);
        d.grab().save("screenshots/text_window_horizontal.png");
        shown(w).save("screenshots/text_preview_horizontal.png");
        // A click on the canvas moves the text and opens nothing new.
        click(w, at(w, 60, 70));
        EXPECT_EQ(int32_t(d.destination().x), 60);
        EXPECT_EQ(int32_t(d.destination().y), 70);
        EXPECT_GE(int32_t(d.dirtyRect.x), 60);
        // The document itself is untouched by the preview.
        EXPECT_EQ(layer(w), blank);
        QTest::mouseClick(d.ButtonOK, Qt::LeftButton);
        committed = d.committed;
        return d.result();
    };
    const uint32_t from = w->paper()->eventMngr->curLength;
    click(w, at(w, 20, 40));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(committed, 5);
    EXPECT_EQ(units(w), before + 1);
    // The text event keeps where the text starts.
    const statusfakes::SPacket text = statusfakes::lastCommandFrom(*w->paper()->eventMngr, from);
    ASSERT_EQ(text.code, 16);
    ASSERT_GE(text.payload.size(), 20u);
    const auto i32 = [&](size_t at) {
        int32_t v = 0;
        std::memcpy(&v, text.payload.data() + at, sizeof v);
        return v;
    };
    EXPECT_EQ(i32(12), 60);
    EXPECT_EQ(i32(16), 70);
    const std::vector<uint32_t> painted = layer(w);
    EXPECT_NE(painted, blank);
    // Painted in the drawing colour right of and below the new place only.
    const CBlockVMTC& img = *w->paper()->getLayerData(0)->imageTC;
    int red = 0, outside = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const uint32_t c = img.getColor(x, y) & 0xFFFFFF;
            if (c == 0xC00000) ++red;
            if (c != 0xFFFFFF && (x < 60 || y < 70 - 30)) ++outside;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(w->flowImage()->alpha().seek(0, 0)[0], 0);
    // Replaying draws no glyph: the stream carries the coverage.
    const int64_t made = glyphQt::TGlyphSource::created();
    dwtest::expectReplays(w);
    EXPECT_EQ(glyphQt::TGlyphSource::created(), made);
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(layer(w), blank);
    // The settings are kept, the text with them.
    EXPECT_EQ(textTool::settings().text, "Ab\n日本語");
}

TEST_F(TextTool, VerticalTextBecomesASelectionAndLeavesTheLayer)
{
    TDrawWindow* w = openWith(tskSelectText);
    const std::vector<uint32_t> blank = layer(w);
    textTool::runModal() = [&](TFontWindow& d, const textTool::THook& hook) {
        Hook h(hook);
        d.show();
        d.ChkVert->setFocus();
        QTest::keyClick(d.ChkVert, Qt::Key_Space);
        EXPECT_TRUE(d.ChkVert->isChecked());
        d.memoText->setFocus();
        commitText(d.memoText, QStringLiteral("縦書き"));
        QTest::keyClick(d.memoText, Qt::Key_Return);
        QTest::keyClicks(d.memoText, QStringLiteral("AB"));
        QApplication::processEvents();
        // The first column runs down from the click; the second lies to its left.
        EXPECT_GT(int32_t(d.dirtyRect.h), 3 * 20);
        EXPECT_LT(int32_t(d.dirtyRect.x), 120 - 10);
        d.grab().save("screenshots/text_window_vertical.png");
        shown(w).save("screenshots/text_preview_vertical.png");
        QTest::keyClick(&d, Qt::Key_Return);
        return d.result();
    };
    click(w, at(w, 120, 20));
    const CMaskData* m = w->paper()->maskMngr->getActiveMask();
    ASSERT_TRUE(m && m->hasMask());
    int selected = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) selected += m->getMaskValue(x, y) > 0;
    EXPECT_GT(selected, 100);
    EXPECT_EQ(layer(w), blank);
    dwtest::expectReplays(w);
}

// Text made a selection combines with the selection there by the keys held
// as OK is clicked, as the other selection tools do: none replaces, Shift
// adds, Alt subtracts, both intersect; the replay combines the same.
TEST_F(TextTool, SelectionTextCombinesByTheKeysHeld)
{
    const struct {
        const char* name;
        std::set<int> keys;
        Qt::KeyboardModifiers mods;
        bool textInBox, textOutside, boxOnly;  // selected afterwards
    } rows[] = {
        {"no key replaces", {}, Qt::NoModifier, true, true, false},
        {"Shift adds", {VK_SHIFT}, Qt::ShiftModifier, true, true, true},
        {"Alt subtracts", {VK_MENU}, Qt::AltModifier, false, false, true},
        {"Shift and Alt intersect", {VK_SHIFT, VK_MENU}, Qt::ShiftModifier | Qt::AltModifier, true, false, false},
    };
    // A glyph pixel inside the box and one right of it, found in the first
    // (replacing) run; the same text at the same place covers them each time.
    QPoint in(-1, -1), out(-1, -1);
    const QPoint boxOnly(10, 120);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        TDrawWindow* w = openWith(tskSelectText);
        TPaper& p = *w->paper();
        // The box covers x 0..69: the text, on a baseline at the click, starts
        // inside it and runs out of it.
        ASSERT_TRUE(p.eventSelectRect(w->flowImage(), 0, sFPos{0, 0}, sFPos{70, 150}, matNew, true));
        const int32_t before = units(w);
        textTool::runModal() = [&](TFontWindow& d, const textTool::THook&) {
            d.show();
            d.memoText->clear();
            QTest::keyClicks(d.memoText, QStringLiteral("MMMM"));
            keys->down = r.keys;
            QTest::mouseClick(d.ButtonOK, Qt::LeftButton, r.mods);
            keys->down.clear();
            return d.result();
        };
        click(w, at(w, 60, 40));
        EXPECT_EQ(units(w), before + 1);
        const CMaskData* m = p.maskMngr->getActiveMask();
        ASSERT_TRUE(m);
        if (in.x() < 0) {
            for (int y = 10; y < 60; ++y)
                for (int x = 60; x < 120; ++x)
                    if (m->getMaskValue(x, y) == 255 && (x < 68 || x >= 72)) (x < 68 ? in : out) = QPoint(x, y);
            ASSERT_GE(in.x(), 0);
            ASSERT_GE(out.x(), 0);
        }
        EXPECT_EQ(m->getMaskValue(in.x(), in.y()) > 0, r.textInBox);
        EXPECT_EQ(m->getMaskValue(out.x(), out.y()) > 0, r.textOutside);
        EXPECT_EQ(m->getMaskValue(boxOnly.x(), boxOnly.y()) > 0, r.boxOnly);
        dwtest::expectReplays(w);
        w->close();
        QApplication::processEvents();
    }
}

TEST_F(TextTool, EscapeAndBlankTextChangeNothing)
{
    TDrawWindow* w = openWith(tskFillText);
    const int32_t before = units(w);
    textTool::runModal() = [&](TFontWindow& d, const textTool::THook&) {
        d.show();
        QTest::keyClicks(d.memoText, QStringLiteral("xyz"));
        EXPECT_GT(inked(w), 0);
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    };
    click(w, at(w, 30, 30));
    QApplication::processEvents();
    EXPECT_EQ(inked(w), 0);
    EXPECT_EQ(units(w), before);
    // Only spaces: no glyph, nothing recorded.
    textTool::runModal() = [&](TFontWindow& d, const textTool::THook&) {
        d.show();
        d.memoText->clear();
        QTest::keyClicks(d.memoText, QStringLiteral("   "));
        QTest::mouseClick(d.ButtonOK, Qt::LeftButton);
        EXPECT_EQ(d.committed, 0);
        return d.result();
    };
    click(w, at(w, 30, 30));
    EXPECT_EQ(units(w), before);
    // Preview off: nothing is shown until OK.
    textTool::settings().preview = false;
    textTool::runModal() = [&](TFontWindow& d, const textTool::THook&) {
        d.show();
        d.memoText->clear();
        QTest::keyClicks(d.memoText, QStringLiteral("xyz"));
        EXPECT_EQ(inked(w), 0);
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    };
    click(w, at(w, 30, 30));
    EXPECT_EQ(units(w), before);
}

TEST_F(TextTool, ReopeningKeepsTheChoicesButWritesHorizontally)
{
    TDrawWindow* w = openWith(tskFillText);
    textTool::runModal() = [&](TFontWindow& d, const textTool::THook&) {
        d.show();
        dwtest::typeInto(d.EdtSize, QStringLiteral("30"));
        EXPECT_EQ(d.pointNum, 30);
        d.ChkVert->click();
        d.chkBoxBold->click();
        EXPECT_TRUE(d.ChkVert->isChecked());
        // A face without East Asian scripts has no vertical writing.
        const int latin = d.ComboBox1->findText(QStringLiteral("DejaVu Sans"));
        if (latin >= 0) {
            d.ChkVert->click();
            d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QStringLiteral("DejaVu Sans")));
            EXPECT_FALSE(d.ChkVert->isEnabled());
            EXPECT_FALSE(d.ChkVert->isChecked());
            d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QString::fromUtf8(kFace)));
            d.ChkVert->click();
        }
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    };
    click(w, at(w, 30, 30));
    textTool::runModal() = [&](TFontWindow& d, const textTool::THook&) {
        EXPECT_EQ(d.pointNum, 30);
        EXPECT_EQ(d.NumSize.Value(), 30.0f);
        EXPECT_TRUE(d.chkBoxBold->isChecked());
        EXPECT_FALSE(d.ChkVert->isChecked());
        EXPECT_EQ(d.ComboBox1->currentText(), QString::fromUtf8(kFace));
        return mrCancel;
    };
    click(w, at(w, 30, 30));
}

}  // namespace
