// The whole palette on a screen of two device pixels per logical pixel: its
// layer list shows its rows and thumbnails in device pixels and a click on a
// row still picks the layer under the pointer; a picture of the palette in
// its default layout for a person to look at.
#include <QDir>
#include <QTest>

#include "controls/layer_list_view.h"
#include "controls/navigator_preview.h"
#include "controls/view_grabber.h"
#include "document/paper.h"
#include "tests/controls/hidpi_checks.h"
#include "tests/toolpalette/panel_fixture.h"
#include "toolpalette/layer_panel.h"
#include "toolpalette/palette_profile.h"

namespace {

// Read when the application starts, which is after static initialisation.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

class HiDpiPalette : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kScaled);
        paletteProfile::install(&store);
        PanelTest::SetUp();
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        paletteProfile::install(nullptr);
    }
    TPaletteProfileStore store;
    static QImage shownOf(TDrawWindow* w)
    {
        QApplication::processEvents();
        return w->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(HiDpiPalette, LayerRowsAreDevicePixelsAndClicksPickTheLayerUnderThePointer)
{
    TDrawWindow* w = openBound(160, 120, 3);
    ASSERT_TRUE(w);
    showView(pvLayer, 240, 330);
    TLayerListView* list = tool->FLayerPanel->FLstLyr;
    ASSERT_EQ(list->devicePixelRatioF(), 2.0);
    QApplication::processEvents();
    EXPECT_EQ(list->Ratio(), 2);
    EXPECT_EQ(list->FWork.FWidth, 2 * list->GetItemWidth());
    for (int layer : {0, 2, 1}) {
        TRectL r;
        list->GetItemRect(layer, r);
        // Right of the eye cell and the thumbnail, on the row's text.
        const QPoint at(list->FInnerRect.left + r.right - 30, list->FInnerRect.top + (r.top + r.bottom) / 2);
        click(list, at);
        EXPECT_EQ(w->paper()->ActiveLayer(), layer);
    }
    // The names are drawn per device pixel: edges on odd device columns.
    const QImage shot = list->grab().toImage();
    ASSERT_EQ(shot.width(), 2 * list->width());
    EXPECT_GT(hidpi::oddEdgeColumns(shot), 20);
    QDir().mkpath(QStringLiteral("screenshots"));
    tool->view(pvLayer)->grab().save(QStringLiteral("screenshots/hidpi_layer_panel.png"));
}

TEST_F(HiDpiPalette, NavigatorDrawsItsFrameAndTurnedBorderPerDevicePixel)
{
    TDrawWindow* w = openBound(300, 200, 1);
    ASSERT_TRUE(w);
    showView(pvNavigator, 220, 104);
    // Zoomed in and turned: the view's border lies slanted inside the picture.
    w->changeZoom(4, 1, false);
    w->dispatchRotate(-30.0f, true);
    tool->UpdateNavigatorView();
    QApplication::processEvents();
    TPreviewControl* nav = tool->preview();
    EXPECT_EQ(nav->Image().size(), nav->size() * 2);
    EXPECT_EQ(nav->Image().devicePixelRatio(), 2.0);
    EXPECT_GT(hidpi::oddEdgeColumns(nav->grab().toImage()), 20);
    // The sunken frame's two one-pixel bands are two device rows each, no
    // row of a pen straddling two logical pixels.
    const QImage img = nav->Image().convertToFormat(QImage::Format_RGB32);
    const QRect r = nav->PreviewRect();
    const int x = r.left() + r.width() / 3, y = 2 * r.top();
    const QRgb shadow = Appearance::clBtnShadow32 | 0xFF000000u, frame = Appearance::clWindowFrame32 | 0xFF000000u;
    const QRgb column[] = {img.pixel(2 * x, y - 1), img.pixel(2 * x, y), img.pixel(2 * x, y + 1),
                           img.pixel(2 * x, y + 2), img.pixel(2 * x, y + 3)};
    EXPECT_NE(column[0], shadow);
    EXPECT_EQ(column[1], shadow);
    EXPECT_EQ(column[2], shadow);
    EXPECT_EQ(column[3], frame);
    EXPECT_EQ(column[4], frame);
    QDir().mkpath(QStringLiteral("screenshots"));
    tool->view(pvNavigator)->grab().save(QStringLiteral("screenshots/hidpi_navigator.png"));
}

TEST_F(HiDpiPalette, ViewGrabberLiesWhereItsWidgetIsAndDrawsItsRingsPerDevicePixel)
{
    TDrawWindow* w = openBound(200, 150, 1);
    ASSERT_TRUE(w);
    IGrabberControl* link = tool->grabberControl();
    ASSERT_NE(link, nullptr);
    host.grabber = link;  // as the main window hands the palette's grabber to its windows
    area->setActiveSubWindow(w);  // the grabber shows over the active window only
    link->moveTo(10, 10);
    const QImage without = shownOf(w);
    link->setVisible(true);
    const QImage with = shownOf(w);
    link->setVisible(false);
    ASSERT_EQ(with.size(), w->canvas()->size() * 2);
    // The ring's right side, 6 logical pixels in from its rim, in device
    // pixels: past the whole control had it been put at device positions.
    const QPoint ring(2 * (10 + 14 + 101 - 6), 2 * (10 + 14 + 50));
    EXPECT_NE(with.pixel(ring), without.pixel(ring));
    const QRect area(2 * 10, 2 * 10, 2 * TGrabberControl::kWidth, 2 * TGrabberControl::kHeight);
    EXPECT_GT(hidpi::oddEdgeColumns(with.copy(area)), 20);
    QDir().mkpath(QStringLiteral("screenshots"));
    with.copy(area).save(QStringLiteral("screenshots/hidpi_view_grabber.png"));
}

TEST_F(HiDpiPalette, ThePaletteInItsDefaultLayout)
{
    TDrawWindow* w = openBound(160, 120, 3);
    ASSERT_TRUE(w);
    const QImage shot = defaultLayoutShot(QRect(0, 0, 700, 760));
    EXPECT_EQ(shot.width(), 1400);
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/hidpi_palette_full.png")));
    saveSwatchAndBrushPanes(QStringLiteral("screenshots/hidpi_palette_swatches.png"),
                            QStringLiteral("screenshots/hidpi_palette_brushes.png"));
}

}  // namespace
