// The whole palette on a screen of two device pixels per logical pixel: its
// layer list shows its rows and thumbnails in device pixels and a click on a
// row still picks the layer under the pointer; a picture of the palette in
// its default layout for a person to look at.
#include <QDir>
#include <QPainter>
#include <QTest>

#include "controls/float_window.h"
#include "controls/layer_list_view.h"
#include "document/paper.h"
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
    const QImage shot = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.width(), 2 * list->width());
    int odd = 0;
    for (int x = 1; x < shot.width(); x += 2)
        for (int y = 0; y < shot.height(); ++y)
            if (shot.pixel(x, y) != shot.pixel(x - 1, y)) {
                ++odd;
                break;
            }
    EXPECT_GT(odd, 20);
    QDir().mkpath(QStringLiteral("screenshots"));
    tool->view(pvLayer)->grab().save(QStringLiteral("screenshots/hidpi_layer_panel.png"));
}

TEST_F(HiDpiPalette, ThePaletteInItsDefaultLayout)
{
    TDrawWindow* w = openBound(160, 120, 3);
    ASSERT_TRUE(w);
    const QRect area(0, 0, 700, 760);
    tool->Host.documentArea = [area] { return area; };
    tool->InitFirstTime();
    QApplication::processEvents();
    QImage shot(area.size() * 2, QImage::Format_RGB32);
    shot.setDevicePixelRatio(2);
    shot.fill(QColor(96, 96, 96));
    QPainter g(&shot);
    auto put = [&](QWidget* win) {
        if (win->isVisible()) g.drawPixmap(win->geometry().topLeft() - area.topLeft(), win->grab());
    };
    put(tool.get());
    for (int i = 0; i < tool->PalMngr()->GetCount(); ++i) put(tool->PalMngr()->GetForm(i));
    g.end();
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/hidpi_palette_full.png")));
    // The panes' other tabs: the swatches and the brush set.
    for (TPaletteView k : {pvSwatch, pvPenMtd}) {
        TCustomDockView* v = tool->view(k);
        v->Manager()->SetActiveIndex(v->Manager()->IndexOf(v));
        QApplication::processEvents();
        ASSERT_TRUE(v->isVisible());
        v->GetFloatForm()->grab().save(k == pvSwatch ? QStringLiteral("screenshots/hidpi_palette_swatches.png")
                                                     : QStringLiteral("screenshots/hidpi_palette_brushes.png"));
    }
}

}  // namespace
