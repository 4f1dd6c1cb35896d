// The loupe and the information panel: the loupe's image and backgrounds,
// and both following the pointer over the bound document window.
#include <QDir>
#include <QLabel>

#include "controls/loupe.h"
#include "document/paper.h"
#include "tests/toolpalette/panel_fixture.h"
#include "toolpalette/palette_views.h"

namespace {

using paneltest::PanelTest;

uint32_t px(const TTC& t, int x, int y) { return *reinterpret_cast<const uint32_t*>(t.seek(x, y)); }

class Loupe : public PanelTest {};

TEST_F(Loupe, SizesAndBackgrounds)
{
    TLoupeControl l;
    l.SetBounds(0, 0, 3, 3);
    EXPECT_EQ(l.Image().m_dwWidth, 4);
    EXPECT_EQ(l.Image().m_dwHeight, 4);
    l.SetBGStatus(true, true);
    EXPECT_EQ(l.FBackground, lbCanvas);
    l.SetBGStatus(false, true);
    EXPECT_EQ(l.FBackground, lbTransparent);
    l.SetBGStatus(false, false);
    EXPECT_EQ(l.FBackground, lbNone);

    // A fully transparent picture: white with no background, the checker's
    // colour over the board; the grid left off to see the centre.
    l.SetBounds(0, 0, 40, 40);
    l.SetGrid(false);
    TMTC clear;
    ASSERT_TRUE(clear.Resize(64, 64));
    clear.fillAll(0x00102030u);
    l.DrawImages(clear, 32, 32, 0);
    EXPECT_EQ(px(l.Image(), 20, 20) & 0x00FFFFFFu, 0x00FFFFFFu);
    l.FBackground = lbTransparent;
    l.DrawImages(clear, 32, 32, 0);
    const uint32_t c = px(l.Image(), 20, 20) & 0x00FFFFFFu;
    EXPECT_TRUE(c == 0x00E0E0E0u || c == 0x00C8C8C8u) << std::hex << c;
    // The frame stays around the picture.
    EXPECT_EQ(px(l.Image(), 1, 20) & 0x00FFFFFFu, Appearance::clWindowFrame32 & 0x00FFFFFFu);
}

// The picture belongs to the place it was drawn for: a move alone clears it
// as a resize does.
TEST_F(Loupe, AMoveClearsThePicture)
{
    TLoupeControl l;
    l.SetBounds(0, 0, 40, 40);
    const uint32_t empty = px(l.Image(), 10, 12);
    TMTC red;
    ASSERT_TRUE(red.Resize(64, 64));
    red.fillAll(0xFFE02010u);
    l.DrawImages(red, 32, 32, 0);
    ASSERT_NE(px(l.Image(), 10, 12), empty);
    l.SetBounds(6, 8, 40, 40);
    EXPECT_EQ(px(l.Image(), 10, 12), empty);
}

TEST_F(Loupe, FollowsThePointerWithTheInformationPanel)
{
    TDrawWindow* w = openBound(200, 150, 1);
    ASSERT_TRUE(w);
    TPaper* p = w->paper();
    // A coloured dot to look at.
    CLayerData* ld = p->getLayerData(0);
    for (int y = 60; y < 70; ++y)
        for (int x = 80; x < 90; ++x) ld->imageTC->setPixel(x, y, 0xFF2040E0u);
    p->UpdateVRAM(true, true);
    showView(pvLoupe, 120, 120);
    TInfoPanel* info = tool->FInfoPanel;
    const QPoint o(p->m_dx, p->m_dy);
    move(w, o + QPoint(85, 65), Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(info->LblInfX->text(), QStringLiteral("85.0"));
    EXPECT_EQ(info->LblInfY->text(), QStringLiteral("65.0"));
    EXPECT_EQ(info->LblInfCol1->text(), QStringLiteral("32"));
    EXPECT_EQ(info->LblInfCol3->text(), QStringLiteral("224"));
    // The loupe's centre shows that pixel.
    const TTC& img = tool->FLoupe->Image();
    EXPECT_EQ(px(img, img.m_dwWidth / 2 + 1, img.m_dwHeight / 2 + 1) & 0x00FFFFFFu, 0x002040E0u);
    QDir().mkpath(QStringLiteral("screenshots"));
    tool->view(pvLoupe)->grab().save(QStringLiteral("screenshots/loupe.png"));

    // The same colour again (alpha aside) does not repaint the colour box.
    const int paints = info->FColourPaints;
    info->showInfoColor(0x002040E0u);
    EXPECT_EQ(info->FColourPaints, paints);
    info->showInfoColor(0xFF2040E1u);
    EXPECT_EQ(info->FColourPaints, paints + 1);
    // The selection and the offsets.
    info->UpdateInfomationView(w, 12, 7, iuoSelectEnd);
    EXPECT_EQ(info->LblSelW->text(), QStringLiteral("12.0"));
    info->UpdateInfomationView(w, 3, 4, iuoOffsetUV);
    EXPECT_EQ(info->StaticOpt1->text(), QStringLiteral("U"));
    EXPECT_EQ(info->LblOpt2->text(), QStringLiteral("4.0"));
    info->UpdateInfomationView(nullptr, 0, 0, iuoStandard);
    EXPECT_TRUE(info->LblInfX->text().isEmpty());
    EXPECT_FALSE(info->FInfColValid);
}

}  // namespace
