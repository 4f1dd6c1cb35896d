// The tone editor driven as a user meets it: the pattern fields and the
// automatic name, the preview against the tone maker, Apply and Close, the
// bitmap pattern taken from a picture and removed again, and the tone set
// file round trip; the picture dialog and the list's display type.
#include <fstream>
#include <iterator>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "brush/pat_obj.h"
#include "brush/tone_maker.h"
#include "brush/tone_mngr.h"
#include "controls/appearance_manager.h"
#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "controls/preset_lists.h"
#include "controls/preset_preview.h"
#include "platform/fakes.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/scoped_install.h"
#include "toolpalette/brush_editor_parts.h"
#include "toolpalette/palette_profile.h"
#include "toolpalette/tone_editor.h"

namespace {

std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

void typeNumber(TNumEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// On the box itself: a wide check box takes clicks on its box and text only.
void clickBox(QCheckBox* c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2)); }

struct ToneEditor : ::testing::Test {
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    CToneMngr set;
    std::unique_ptr<TFormToneEditor> f;
    QTemporaryDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(set.makeDefault());
        // A generated tone after the built-in patterns, selected.
        SToneAttr a;
        tone::initToneAttr(a);
        a.pattern = tptRound;
        a.dpi = 8 * 40;
        a.line = 40;
        a.percent = 20;
        a.degree = 30;
        a.band = 10;
        a.genName = false;
        a.name = "dots";
        const int i = set.appendTone(a, true, nullptr);
        ASSERT_GE(i, 0);
        set.setCurPat(i);
        ASSERT_TRUE(set.getToneObj(set.patIdx));
        set.setModified(false);
    }
    TFormToneEditor& open()
    {
        f = std::make_unique<TFormToneEditor>(set);
        f->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return *f;
    }
    std::vector<char> saved(const char* name)
    {
        const std::string p = dir.filePath(name).toStdString();
        EXPECT_TRUE(set.save(p));
        return fileBytes(p);
    }
};

TEST_F(ToneEditor, ShowsTheSelectedTone)
{
    CPat8Tone* t = set.getToneObj(set.patIdx);
    TFormToneEditor& e = open();
    const SToneAttr& a = t->toneAttr;
    EXPECT_EQ(e.CmbType->currentIndex(), int(a.pattern));
    EXPECT_FLOAT_EQ(e.NumLineWidth.Value(), float(a.dpi / a.line));
    EXPECT_FLOAT_EQ(e.NumDensity.Value(), float(a.percent));
    EXPECT_EQ(e.EdtName->text().toStdString(), std::string(a.name));
    EXPECT_TRUE(e.EdtLineWidth->isEnabled());
    EXPECT_FALSE(e.BtnShapeRemove->isEnabled());
    EXPECT_FALSE(e.ButtonOK->isEnabled());
    // The scale range never starts above 100 % nor ends below 100 % or above 200 %.
    EXPECT_LE(e.NumScale.ValueMin(), 100.0f);
    EXPECT_GE(e.NumScale.ValueMax(), 100.0f);
    EXPECT_LE(e.NumScale.ValueMax(), 200.0f);
    // A tone without a line count shows the default spacing.
    t->toneAttr.line = 0;
    e.ListViewChange();
    EXPECT_FLOAT_EQ(e.NumLineWidth.Value(), 8.0f);
}

TEST_F(ToneEditor, AutomaticNameAndPreviewFollowTheFields)
{
    TFormToneEditor& e = open();
    if (!e.ChkAutoName->isChecked()) clickBox(e.ChkAutoName);
    ASSERT_TRUE(e.ChkAutoName->isChecked());
    typeNumber(e.EdtDensity, "30");
    typeNumber(e.EdtDegree, "45");
    typeNumber(e.EdtBlur, "5");
    typeNumber(e.EdtLineWidth, "10.5");
    e.CmbType->setCurrentIndex(tptLine);
    Q_EMIT e.CmbType->activated(tptLine);
    EXPECT_EQ(e.EdtName->text().toStdString(), tone::getTonePatternName(tptLine) + " 10.5px 45° 30, 5%");
    EXPECT_TRUE(e.ButtonOK->isEnabled());
    EXPECT_NEAR(e.FTrkLineWidth->GetPosition(), (10.5f - 4) / 124, 1e-6f);
    // The slider drives the number linearly.
    QTest::mouseClick(e.FTrkDensity, Qt::LeftButton, {}, QPoint(e.FTrkDensity->width() / 2, 9));
    EXPECT_NEAR(e.NumDensity.Value(), e.FTrkDensity->GetPosition() * 98 + 1, 1e-3f);
    typeNumber(e.EdtDensity, "30");

    // The working tone holds the fields (spacing as dpi over 40 lines).
    const auto* t = dynamic_cast<const CPat8Tone*>(e.ToneObj());
    ASSERT_TRUE(t);
    EXPECT_EQ(int(t->toneAttr.pattern), int(tptLine));
    EXPECT_FLOAT_EQ(float(t->toneAttr.dpi / t->toneAttr.line), 10.5f);
    EXPECT_EQ(int(t->toneAttr.band), 5);
    typeNumber(e.EdtLeft, "3");
    clickBox(e.ChkInvert);
    ASSERT_TRUE(e.ChkInvert->isChecked());
    t = dynamic_cast<const CPat8Tone*>(e.ToneObj());
    EXPECT_EQ(int(t->ofs.x), 3);
    EXPECT_TRUE(bool(t->Fnega));

    // The preview shows what the tone maker makes of the same parameters.
    const TMemoryGraphic& w = e.FTonePreview->FWork;
    ASSERT_TRUE(w.GetPrepared());
    CToneMaker maker;
    ASSERT_TRUE(maker.buildTone(tptLine, 10.5, 45, 30, 5));
    for (int y = 0; y < w.FHeight; ++y)
        for (int x = 0; x < w.FWidth; ++x) {
            const uint8_t v = maker.getTone(x - 3, y);  // inverted: the tone's own value shows
            ASSERT_EQ(*w.Seek(x, y) & 0xFFu, v) << x << "," << y;
        }

    // Typing a name turns the automatic name off.
    e.EdtName->setFocus();
    QTest::keyClicks(e.EdtName, "x");
    EXPECT_FALSE(e.ChkAutoName->isChecked());
    QDir().mkpath("screenshots");
    EXPECT_TRUE(e.grab().save("screenshots/tone_editor.png"));
}

TEST_F(ToneEditor, ApplyReplacesTheEntryAndTheFileRoundTrips)
{
    TFormToneEditor& e = open();
    const int idx = set.patIdx, count = set.Count();
    const int32_t oldId = set.getPattern(idx)->Fid;
    e.EdtName->setFocus();
    e.EdtName->selectAll();
    QTest::keyClicks(e.EdtName, "renamed");
    QTest::mouseClick(e.ButtonOK, Qt::LeftButton);
    EXPECT_FALSE(e.ButtonOK->isEnabled());
    EXPECT_EQ(set.Count(), count);
    EXPECT_EQ(set.patIdx, idx);
    const CPatObj* p = set.getPattern(idx);
    EXPECT_EQ(std::string(p->Fname), "renamed");
    EXPECT_NE(int32_t(p->Fid), oldId);  // a fresh id even for a name change
    EXPECT_TRUE(set.Modified());
    // Strokes are screened through the edited tone.
    ASSERT_TRUE(set.modPat);
    EXPECT_EQ(std::string(set.modPat->Fname), "renamed");

    // The only entry of a set is replaced the same way.
    while (set.Count() > 1) set.deletePattern(0);
    e.ListViewChange();
    typeNumber(e.EdtDegree, "60");
    QTest::mouseClick(e.ButtonOK, Qt::LeftButton);
    ASSERT_EQ(set.Count(), 1);
    ASSERT_TRUE(set.getToneObj(0));
    EXPECT_FLOAT_EQ(float(set.getToneObj(0)->toneAttr.degree), 60.0f);

    const std::vector<char> a = saved("a.tone");
    CToneMngr again;
    ASSERT_TRUE(again.load(dir.filePath("a.tone").toStdString(), false));
    const std::string b = dir.filePath("b.tone").toStdString();
    ASSERT_TRUE(again.save(b));
    EXPECT_EQ(fileBytes(b), a);
}

TEST_F(ToneEditor, CloseWithoutApplyLeavesTheSetAlone)
{
    const std::vector<char> before = saved("before.tone");
    DlgTone::runModal = [](TFormToneEditor& e) {
        typeNumber(e.EdtDensity, "77");
        clickBox(e.ChkInvert);
        QTest::mouseClick(e.ButtonCancel, Qt::LeftButton);
        return e.result();
    };
    EXPECT_FALSE(editTonePreset(set, set.patIdx));
    EXPECT_EQ(saved("after.tone"), before);
    EXPECT_FALSE(set.Modified());
    DlgTone::runModal = [](TFormToneEditor& e) {
        typeNumber(e.EdtDensity, "77");
        e.ButtonOK->click();
        return int(mrOK);
    };
    EXPECT_TRUE(editTonePreset(set, set.patIdx));
    EXPECT_FLOAT_EQ(float(set.getToneObj(set.patIdx)->toneAttr.percent), 77.0f);
    DlgTone::runModal = [](TFormToneEditor& e) { return e.ShowModal(); };
}

// Without a bitmap the box is the nib frame's sunken box with its grey fill.
TEST_F(ToneEditor, TheBitmapBoxIsTheNibFramesSunkenBox)
{
    TFormToneEditor& e = open();
    ASSERT_TRUE(e.FIsPat8Tone);
    QImage want(e.BoxShape->size(), QImage::Format_RGB32);
    want.fill(Qt::magenta);
    {
        QPainter p(&want);
        brushEditorParts::paintImageBox(p, want.rect(), nullptr);
    }
    EXPECT_EQ(e.BoxShape->grab().toImage().convertToFormat(QImage::Format_RGB32), want);
}

TEST_F(ToneEditor, BitmapPatternFromAPictureAndBack)
{
    // A picture black on its left half, white on its right.
    TMTC pic(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) *reinterpret_cast<uint32_t*>(pic.seek(x, y)) = x < 4 ? 0xFF000000u : 0xFFFFFFFFu;
    DlgTone::hasDocument = [] { return true; };
    DlgTone::documentImage = [&](TMTC& img, std::string& name) {
        img.Resize(8, 4);
        for (int y = 0; y < 4; ++y)
            std::copy_n(pic.seek(0, y), 32, img.seek(0, y));
        name = "/somewhere/drawing.lvn";
        return true;
    };
    TFormToneEditor& e = open();
    ASSERT_TRUE(e.BtnShapeCreate->isEnabled());
    QTest::mouseClick(e.BtnShapeCreate, Qt::LeftButton);
    EXPECT_FALSE(e.FIsPat8Tone);
    EXPECT_FALSE(e.EdtLineWidth->isEnabled());
    EXPECT_TRUE(e.BtnShapeRemove->isEnabled());
    EXPECT_EQ(e.EdtName->text(), QStringLiteral("drawing"));
    const CPat8* p = e.ToneObj();
    ASSERT_EQ(int(p->channel().m_dwWidth), 8);
    EXPECT_EQ(*p->channel().seek(0, 0), 255);  // dark is full coverage
    EXPECT_EQ(*p->channel().seek(7, 0), 0);
    // The box shows it black on white, centred in the box.
    const int ox = (e.FWorkTC.m_dwWidth - 8) / 2, oy = (e.FWorkTC.m_dwHeight - 4) / 2;
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(e.FWorkTC.seek(ox, oy)), 0xFF000000u);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(e.FWorkTC.seek(ox + 7, oy)), 0xFFFFFFFFu);
    QTest::mouseClick(e.ButtonOK, Qt::LeftButton);
    ASSERT_FALSE(set.getToneObj(set.patIdx));
    EXPECT_EQ(std::string(set.getPattern(set.patIdx)->Fname), "drawing");

    // Removing the picture makes the entry a generated tone again.
    e.ListViewChange();
    EXPECT_FALSE(e.FIsPat8Tone);
    QTest::mouseClick(e.BtnShapeRemove, Qt::LeftButton);
    EXPECT_TRUE(e.FIsPat8Tone);
    EXPECT_TRUE(e.ChkAutoName->isChecked());
    QTest::mouseClick(e.ButtonOK, Qt::LeftButton);
    EXPECT_TRUE(set.getToneObj(set.patIdx));
    DlgTone::hasDocument = nullptr;
    DlgTone::documentImage = nullptr;

    // A picture that cannot be read warns with its path and changes nothing.
    auto boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> use{boxes};
    const auto programsDialog = brushEditorParts::chooseImageFile;
    brushEditorParts::chooseImageFile = [&](QWidget*, std::string& path) {
        path = dir.filePath("missing.png").toStdString();
        return true;
    };
    e.ButtonOK->setEnabled(false);
    QTest::mouseClick(e.BtnShapeLoad, Qt::LeftButton);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_NE(boxes->shown[0].text.find("missing.png"), std::string::npos);
    EXPECT_TRUE(e.FIsPat8Tone);
    EXPECT_FALSE(e.ButtonOK->isEnabled());
    brushEditorParts::chooseImageFile = programsDialog;
}

// "読み込み" asks with the program's image dialog, in the folder pictures
// were last loaded from.
TEST_F(ToneEditor, ThePictureIsAskedForWithTheProgramsImageDialog)
{
    TPaletteProfileStore prof;
    paletteProfile::install(&prof);
    prof.LoadPath = dir.path().toStdString();
    TFormToneEditor& e = open();
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<platform::CPrevFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr) << "not the program's file dialog";
        asked = true;
        EXPECT_EQ(d->filterType(), ofGeneralImagesR);
        EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        d->reject();
    });
    QTest::mouseClick(e.BtnShapeLoad, Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(e.FIsPat8Tone);
    paletteProfile::install(nullptr);
}

// The list's display type carries over to the next run through the profile.
TEST_F(ToneEditor, ListDisplayTypeIsRememberedInTheProfile)
{
    TPaletteProfileStore prof;
    paletteProfile::install(&prof);
    prof.EditorListTypes[2] = lvIconL;
    for (const TListViewType shown : {lvIconL, lvListM}) {
        TFormToneEditor e(set);
        QTimer::singleShot(0, &e, [&] {
            EXPECT_EQ(e.FToneList->FType, shown);
            e.MenuDisp[5]->trigger();  // list
            QTest::mouseClick(e.ButtonCancel, Qt::LeftButton);
        });
        EXPECT_EQ(e.ShowModal(), mrOK);
        EXPECT_EQ(prof.EditorListTypes[2], int32_t(lvListM));
    }
    paletteProfile::install(nullptr);
}

}  // namespace
