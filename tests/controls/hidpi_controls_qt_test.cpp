// The control library on a screen of two device pixels per logical pixel:
// glyphs, glyph buttons, tool cursors, the progress bar, list views, the tab
// strip, trackbars and number fields are drawn at the device resolution, so
// their edges fall on single device pixels instead of the 2 x 2 blocks a
// doubled 1x picture shows, while layout and pointer stay logical.
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/airmap_curve.h"
#include "controls/appearance_manager.h"
#include "controls/glyph_manager.h"
#include "controls/graphic_progress_bar.h"
#include "controls/graphic_tab_control.h"
#include "controls/graphic_trackbar.h"
#include "controls/item_pickers.h"
#include "controls/list_view.h"
#include "controls/nib_aspect_editor.h"
#include "controls/num_controls.h"
#include "controls/pressure_curve.h"
#include "docwindow/cursors.h"
#include "tests/controls/hidpi_checks.h"
#include "toolpalette/glyph_button.h"

using namespace Appearance;

namespace {

// Read when the application starts, which is after static initialisation.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

using hidpi::oddEdgeColumns;
using hidpi::splitBlocks;

struct HiDpi : ::testing::Test {
    static void SetUpTestSuite()
    {
        initAppearance();
        initGlyphManager();
    }
    static void TearDownTestSuite()
    {
        freeCaptureEdits();
        finalGlyphManager();
        finalAppearance();
    }
    QWidget host;
    void SetUp() override
    {
        ASSERT_TRUE(kScaled);
        host.resize(300, 120);
        host.show();
        ASSERT_EQ(host.devicePixelRatioF(), 2.0);
    }
};

TEST_F(HiDpi, GlyphsAreDrawnAtTheDeviceResolution)
{
    // The store's 48-pixel picture is its own drawing, not the 24 doubled.
    const TMemoryGraphic& g1 = zBGlyphManager->GetGlyphs(zgPencil5, gsNone);
    const TMemoryGraphic& g2 = zBGlyphManager->GetGlyphs(zgPencil5, gsNone, 2.0);
    ASSERT_EQ(g1.FWidth, 24);
    ASSERT_EQ(g2.FWidth, 48);
    EXPECT_GT(splitBlocks(zBGlyphManager->GlyphImage(zgPencil5, gsNone, 2.0)), 20);
    // Every ink pixel of the small picture has ink under it in the large one.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (alpha32(*g1.Seek(x, y)) == 255) {
                int a = 0;
                for (int k = 0; k < 4; ++k) a += alpha32(*g2.Seek(2 * x + k % 2, 2 * y + k / 2));
                EXPECT_GT(a, 0) << x << "," << y;
            }

    TzBGlyphLabel label(&host);
    label.SetGlyphType(zgSelectLasso);
    label.setGeometry(10, 10, 24, 24);
    label.show();
    const QImage shot = label.grab().toImage();
    ASSERT_EQ(shot.width(), 48);
    EXPECT_GT(splitBlocks(shot), 20);

    TzBGlyphButton button(&host);
    button.SetGlyphType(zgSelectLasso);
    button.setGeometry(40, 10, 27, 21);
    button.show();
    const QPixmap icon = button.icon().pixmap(QSize(24, 24), 2.0);
    EXPECT_EQ(icon.devicePixelRatio(), 2.0);
    EXPECT_EQ(icon.width(), 48);
    EXPECT_GT(splitBlocks(icon.toImage()), 20);

    QDir().mkpath("screenshots");
    host.grab().save("screenshots/hidpi_controls.png");
}

TEST_F(HiDpi, ToolCursorsAreDrawnAtTheScreensRatio)
{
    zBCursor::loadCursors();
    for (int index : {12, 45, 52}) {
        const QPixmap p = zBCursor::screenCursor(index).pixmap();
        EXPECT_EQ(p.devicePixelRatio(), 2.0) << index;
        EXPECT_EQ(p.width(), 64) << index;
        EXPECT_GT(splitBlocks(p.toImage()), 4) << index;
    }
    // At ratio 1 they stay 32 pixels.
    zBCursor::loadCursors(1);
    EXPECT_EQ(zBCursor::screenCursor(12).pixmap().width(), 32);
}

TEST_F(HiDpi, ProgressBarIsDrawnInDevicePixels)
{
    TGraphicProgressBar bar(&host);
    bar.Clock = [] { return uint64_t(0); };
    bar.setGeometry(10, 50, 104, 18);
    bar.show();
    bar.SetPositions(50, 100, 0);
    ASSERT_EQ(bar.Ratio(), 2);
    ASSERT_EQ(bar.Image().FWidth, 208);
    EXPECT_EQ(bar.BarRight(), 52);
    // The outer frame is one logical pixel: two device pixels of gray text.
    const TMemoryGraphic& img = bar.Image();
    EXPECT_EQ(*img.Seek(1, 20) & 0xFFFFFF, clGrayText32 & 0xFFFFFF);
    EXPECT_NE(*img.Seek(2, 20) & 0xFFFFFF, clGrayText32 & 0xFFFFFF);
    // The text's edges are the device's.
    const QImage shot = bar.grab().toImage();
    EXPECT_EQ(shot.width(), 208);
    EXPECT_GT(splitBlocks(shot.copy(110, 8, 90, 20)), 10);
    host.grab().save("screenshots/hidpi_controls_bar.png");
}

// A list of names, as the preset and event lists show theirs in text rows.
class Names : public TzBListView {
public:
    explicit Names(QWidget* parent) : TzBListView(parent) { FSupportTypes = lvAllTypes; }
    std::vector<std::string> items{"Pencil 5", "水彩ブラシ", "Airbrush 20", "消しゴム", "Blur"};
    int32_t GetItemCount() override { return int32_t(items.size()); }
    std::string GetItemName(int32_t i) override { return IsValidIndex(i) ? items[size_t(i)] : std::string(); }
    bool CreateItem(bool) override { return false; }
    bool DeleteItem(int32_t, bool) override { return false; }
    bool DuplicateItem(TzBListView*, int32_t, int32_t, bool) override { return false; }
    using TzBListView::DuplicateItem;
};

QPoint cellCentre(TzBListView& l, int i)
{
    TRectL r;
    l.GetItemRect(i, r);
    return QPoint(l.FInnerRect.left + (r.left + r.right) / 2, l.FInnerRect.top + (r.top + r.bottom) / 2);
}

const char* const kTabs[] = {"ブラシ", "ペン先", "テクスチャ", "筆圧"};

TEST_F(HiDpi, OwnerDrawnControlsPaintEveryDevicePixel)
{
    TNumMngr value;
    value.SetValues(nullptr, 20, 0, 100);
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        int minOddEdges;  // text and hairlines: a doubled picture has none
    };
    const Case cases[] = {
        {"list_view",
         [&] {
             auto* l = new Names(&host);
             l->SetSupportCommand(lvcBit(lvcSelect));
             l->SetDisplayType(lvText);
             l->setGeometry(4, 4, 150, 108);
             l->SelectItem(1, true);
             return l;
         },
         20},
        {"tab_strip",
         [&] {
             auto* t = new TGraphicTabControl(&host);
             t->setGeometry(4, 4, 280, 24);
             for (const char* c : kTabs) t->AddTab(QString::fromUtf8(c));
             return t;
         },
         20},
        {"dial",
         [&] {
             auto* d = new TGraphicTrackbar(&host);
             d->SetOrientation(gtClockWise);
             d->setGeometry(4, 4, 40, 40);
             d->SetPosition(0.15f);
             return d;
         },
         4},
        {"blend_mode_picker",
         [&] {
             auto* b = new TBlendModeDropDwon(&host);
             b->setGeometry(4, 4, 110, 22);
             b->SetBlendMode(bmMultiple);
             return b;
         },
         10},
        {"airmap_picker",
         [&] {
             auto* a = new TAirMapDropDown(&host);
             a->setGeometry(4, 4, 48, 22);
             a->SetAirMap(pamRoundTop);
             return a;
         },
         4},
        {"airmap_graph",
         [&] {
             auto* a = new TAirMapControl(&host);
             a->setGeometry(4, 4, 98, 96);
             a->SetParams(pamGamma, 0.3f, 0.6f);
             return a;
         },
         20},
        {"number_field",
         [&] {
             auto* n = new TNumLabelEditPopup(&host);
             n->setGeometry(4, 4, 60, 20);
             n->SetAssociate(&value);
             return n;
         },
         3},
    };
    QDir().mkpath("screenshots");
    for (const Case& c : cases) {
        QWidget* w = c.make();
        w->show();
        QApplication::processEvents();
        const QImage shot = w->grab().toImage();
        EXPECT_EQ(shot.size(), w->size() * 2) << c.name;
        // A picker's own drawing is its icon area (the frame and arrow are Qt's).
        QRect area = shot.rect();
        if (auto* picker = qobject_cast<TItemPicker*>(w))
            area = QRect(picker->IconRect().topLeft() * 2, picker->IconRect().size() * 2);
        EXPECT_GE(oddEdgeColumns(shot.copy(area)), c.minOddEdges) << c.name;
        shot.save(QString("screenshots/hidpi_%1.png").arg(c.name));
        delete w;
    }
}

TEST_F(HiDpi, SurfacesHoldDevicePixelsWhileLayoutAndPointerStayLogical)
{
    // The list: item rectangles and hits as at ratio 1, the work image twice the item.
    Names l(&host);
    l.SetSupportCommand(lvcBit(lvcSelect));
    l.SetDisplayType(lvText);
    l.setGeometry(4, 4, 150, 108);
    l.show();
    QApplication::processEvents();
    ASSERT_EQ(l.Ratio(), 2);
    EXPECT_EQ(l.GetItemHeight(), kListViewItemSizes[lvText].cy);
    EXPECT_EQ(l.FWork.FHeight, 2 * l.GetItemHeight());
    EXPECT_EQ(l.FImage.FWidth, 2 * (l.FInnerRect.right - l.FInnerRect.left));
    for (int i : {3, 0, 4}) {
        QTest::mouseClick(&l, Qt::LeftButton, {}, cellCentre(l, i));
        EXPECT_EQ(l.GetSelectIndex(), i);
    }
    // The selected row's highlight begins exactly at its logical top.
    TRectL r;
    l.GetItemRect(4, r);
    const QImage shot = l.grab().toImage();
    const int top = 2 * (l.FInnerRect.top + r.top);
    const QRgb hl = Appearance::clHighlight32 | 0xFF000000u;
    EXPECT_NE(shot.pixel(2 * l.FInnerRect.left + 8, top - 1), hl);
    EXPECT_EQ(shot.pixel(2 * l.FInnerRect.left + 8, top), hl);

    // The tabs: the logical measure of each caption, pictures twice that, and
    // a press between two overlaps selects the tab it shows.
    TGraphicTabControl t(&host);
    t.setGeometry(4, 4, 280, 24);
    t.show();
    for (const char* c : kTabs) t.AddTab(QString::fromUtf8(c));
    QApplication::processEvents();
    ASSERT_EQ(t.Ratio(), 2);
    for (int i = 0; i < t.Count(); ++i) {
        EXPECT_EQ(t.Tab(i).Width(), TGraphicTabObject(t.Tab(i).FCaption, 1).Width()) << i;
        EXPECT_EQ(t.Tab(i).FImages[0].FWidth, 2 * t.Tab(i).Width()) << i;
    }
    for (int i : {2, 1, 3}) {
        const int x = i < 3 ? (t.Tab(i).FLeft + 9 + t.Tab(i + 1).FLeft) / 2 : t.Tab(i).FLeft + t.Tab(i).Width() / 2;
        QTest::mouseClick(&t, Qt::LeftButton, {}, QPoint(x, 10));
        EXPECT_EQ(t.ActiveIndex(), i);
    }

    // The trackbar: 109 wide, its track runs from 3 over 100 logical pixels.
    TGraphicTrackbar bar(&host);
    bar.setGeometry(4, 40, 109, 16);
    bar.show();
    QApplication::processEvents();
    EXPECT_EQ(bar.Image().FWidth, 218);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(3 + 80, 7));
    EXPECT_FLOAT_EQ(bar.StoredPosition(), 0.8f);

    // The nib editor hands its owner a preview of device pixels.
    TAspectRotation nib(&host);
    nib.setGeometry(220, 4, 80, 95);
    QSize drawnOn;
    nib.OnDrawPreview = [&](TAspectRotation* s) { drawnOn = s->Work().size(); };
    nib.show();
    nib.SetDisplayScale(2);
    EXPECT_EQ(drawnOn, QSize(2 * (80 - 4), 2 * (95 - 19)));

    // The number field's pop-up slider the same way.
    TNumMngr value;
    value.SetValues(nullptr, 50, 0, 100);
    TNumLabelEditPopup field(&host);
    field.setGeometry(150, 40, 60, 20);
    field.SetAssociate(&value);
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton, {}, field.ButtonRect().center());
    TTrackPopupForm* form = field.Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->TrackBar()->Ratio(), 2);
    QTest::mouseClick(form->TrackBar(), Qt::LeftButton, {}, QPoint(3 + 80, 7));
    EXPECT_NEAR(value.Value(), 80, 0.01);
    form->grab().save("screenshots/hidpi_number_popup.png");
    QTest::keyClick(form, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(HiDpi, FrameLinesCoverWholeLogicalPixels)
{
    // From the top edge down the middle: each one-pixel line of the frame is
    // two device rows, none straddling its neighbour.
    TNumMngr value;
    value.SetValues(nullptr, 20, 0, 100);
    const QRgb shadow = Appearance::clBtnShadow32 | 0xFF000000u, frame = Appearance::clWindowFrame32 | 0xFF000000u,
               gray = Appearance::clGrayText32 | 0xFF000000u, window = Appearance::clWindow32 | 0xFF000000u;
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        std::vector<QRgb> bands;
    };
    const Case cases[] = {
        {"list_view",
         [&] {
             auto* l = new Names(&host);
             l->setGeometry(4, 4, 150, 108);
             return l;
         },
         {shadow, frame}},
        {"picker",
         [&] {
             auto* b = new TSubPaintDropDown(&host);
             b->setGeometry(4, 4, 48, 22);
             return b;
         },
         {gray, window}},
        {"pressure_curve",
         [&] {
             auto* g = new TPressureGamma(&host);
             g->setGeometry(4, 4, 64, 48);
             return g;
         },
         {gray, window}},
        {"airmap_graph",
         [&] {
             auto* a = new TAirMapControl(&host);
             a->setGeometry(4, 4, 98, 96);
             return a;
         },
         {gray}},
        {"number_label",
         [&] {
             auto* n = new TNumLabelEdit(&host);
             n->setGeometry(4, 4, 40, 16);
             n->SetAssociate(&value);
             return n;
         },
         {gray}},
    };
    for (const Case& c : cases) {
        QWidget* w = c.make();
        w->show();
        QApplication::processEvents();
        const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int x = shot.width() / 2;
        for (size_t b = 0; b < c.bands.size(); ++b) {
            EXPECT_EQ(shot.pixel(x, int(2 * b)), c.bands[b]) << c.name << " band " << b;
            EXPECT_EQ(shot.pixel(x, int(2 * b + 1)), c.bands[b]) << c.name << " band " << b;
        }
        EXPECT_NE(shot.pixel(x, int(2 * c.bands.size())), c.bands.back()) << c.name;
        delete w;
    }
}

TEST_F(HiDpi, DialNeedleIsOneDevicePixelWide)
{
    TGraphicTrackbar dial(&host);
    dial.SetOrientation(gtCounterClockWise);
    dial.setGeometry(4, 4, 40, 40);
    dial.show();
    dial.SetPosition(0);
    QApplication::processEvents();
    // Position 0 points left along the middle row: down a column half way
    // out, one device row carries the ink.
    const TMemoryGraphic& img = dial.Image();
    ASSERT_EQ(img.FWidth, 80);
    int inked = 0;
    for (int y = 10; y < 70; ++y) {
        const TColor32 c = *img.Seek(24, y);
        if (red32(c) < 128) ++inked;
    }
    EXPECT_EQ(inked, 1);
}

}  // namespace
