// The first program a user can paint in, end to end: the main window starts
// offscreen, makes a document, paints a stroke from synthesised tablet
// events through its message hook, undoes it and closes without a hang.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>

#include <gtest/gtest.h>

#include "brush/tablet.h"
#include "docwindow/draw_window.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "raster/block_vmtc.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/qt/qt_screen.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_form.h"
#include "shell/main_form_docs.h"
#include "toolpalette/tool_form.h"
#include "brush/paint_param.h"

namespace {

class PenRig {
public:
    explicit PenRig(TMainForm& m) : m_main(m) {}
    // One tablet event at a point of the canvas; the window's own
    // coordinates go with it as the window system would send them.
    void send(QEvent::Type t, QWidget* canvas, QPoint at, qreal pressure, const QPointingDevice* dev = nullptr)
    {
        const QPointF global = canvas->mapToGlobal(QPointF(at));
        const QPointF local = m_main.mapFromGlobal(global);
        const Qt::MouseButton b = t == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = t == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent e(t, dev ? dev : &pen, local, global, pressure, 0, 0, 0, 0, 0, Qt::NoModifier, b, held);
        QCoreApplication::sendEvent(m_main.windowHandle(), &e);
    }
    void proximity(bool enter, const QPointingDevice* dev = nullptr)
    {
        QTabletEvent e(enter ? QEvent::TabletEnterProximity : QEvent::TabletLeaveProximity, dev ? dev : &pen, {}, {},
                       0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
        QCoreApplication::sendEvent(qApp, &e);
    }

    QPointingDevice pen{"pen", 911, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3};
    QPointingDevice eraser{"eraser", 912, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
                           QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3};

private:
    TMainForm& m_main;
};

struct MainWindowEndToEnd : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    // The tablet maps its axes over the screens the Qt layer reports.
    platform::Scoped<platform::IScreen> useScreen{std::make_shared<platform::QtScreen>()};

    MainWindowEndToEnd()
    {
        CAppProfile& p = appProfile();
        p.appVerID = 20;
        p.mainWinMax = false;
        p.mainWinPos = {0, 0};
        p.mainWinSize = {900, 700};
        p.ignoreTablet = false;
        p.DrawToolMode = true;
        p.AutoFreeHand = false;
    }
    static int changedPixels(const QImage& a, const QImage& b)
    {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
};

TEST_F(MainWindowEndToEnd, PaintATabletStrokeUndoItAndClose)
{
    auto m = std::make_unique<TMainForm>();
    QApplication::processEvents();
    ASSERT_FALSE(m->firstActivate);
    QMdiSubWindow* sub = m->newDocument(320, 240);
    ASSERT_TRUE(sub);
    sub->move(120, 10);
    sub->resize(420, 330);
    QApplication::processEvents();
    m->activateWindow();
    QApplication::processEvents();
    QWidget* canvas = mainDocs::activeClient(*m);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(m->openTablet());
    EXPECT_EQ(m->tool()->FToolSubMode, tskDrawLocus);

    const QImage before = canvas->grab().toImage();
    PenRig rig(*m);
    rig.proximity(true);
    rig.send(QEvent::TabletPress, canvas, {40, 60}, 0.9);
    for (int i = 1; i <= 30; ++i) rig.send(QEvent::TabletMove, canvas, {40 + i * 6, 60 + i * 3}, 0.9);
    EXPECT_TRUE(mainDocs::activeFacts(*m).stroking);
    rig.send(QEvent::TabletRelease, canvas, {220, 150}, 0.0);
    EXPECT_FALSE(mainDocs::activeFacts(*m).stroking);
    QApplication::processEvents();

    const QImage painted = canvas->grab().toImage();
    EXPECT_GT(changedPixels(before, painted), 100) << "the stroke shows on the canvas";
    ASSERT_TRUE(mainDocs::canUndo(*m, false));
    EXPECT_TRUE(m->grab().save(QCoreApplication::applicationDirPath() + "/shell_main_window_painted.png"));

    // Undo takes the stroke away again.
    mainDocs::undo(*m, false);
    QApplication::processEvents();
    EXPECT_EQ(changedPixels(before, canvas->grab().toImage()), 0);

    // The eraser end: turned over and lifted it switches to the eraser,
    // leaving the tablet brings the pencil back.
    rig.send(QEvent::TabletPress, canvas, {50, 50}, 0.5, &rig.eraser);
    rig.send(QEvent::TabletRelease, canvas, {52, 52}, 0.0, &rig.eraser);
    EXPECT_TRUE(m->m_autoerased);
    EXPECT_EQ(m->tool()->FToolMode, tdEraser5);
    rig.proximity(false, &rig.eraser);
    EXPECT_FALSE(m->m_autoerased);
    EXPECT_EQ(m->tool()->FToolMode, tdPencil5);

    // Closing asks about the document (not saved: "No") and ends.
    boxes->answer = 7;
    m->close();
    QApplication::processEvents();
    EXPECT_TRUE(m->mdiArea()->subWindowList().isEmpty());
    m.reset();
}

}  // namespace

namespace {

TEST_F(MainWindowEndToEnd, DestroyingTheMainWindowFreesItsOpenDocuments)
{
    auto m = std::make_unique<TMainForm>();
    QApplication::processEvents();
    ASSERT_TRUE(m->newDocument(64, 48));
    ASSERT_TRUE(m->newDocument(80, 60));
    QApplication::processEvents();
    EXPECT_EQ(m->mdiArea()->subWindowList().size(), 2);
    // The 250 ms timer may already have run on a busy machine; a tick shows
    // the active document's size either way.
    m->timerTick();
    EXPECT_EQ(m->statusText(stiReso), QString("80 × 60 px"));
    m.reset();
    EXPECT_EQ(mainForm(), nullptr);
}

}  // namespace

namespace {

// A document in a shown main window with the tablet open, for the hook's rules.
struct TabletOnDocument : MainWindowEndToEnd {
    std::unique_ptr<TMainForm> m = std::make_unique<TMainForm>();
    QMdiSubWindow* sub = nullptr;
    QWidget* canvas = nullptr;

    void SetUp() override
    {
        QApplication::processEvents();
        sub = m->newDocument(200, 150);
        ASSERT_TRUE(sub);
        sub->move(120, 10);
        sub->resize(300, 250);
        m->activateWindow();
        QApplication::processEvents();
        canvas = mainDocs::activeClient(*m);
        ASSERT_TRUE(canvas);
        ASSERT_TRUE(m->openTablet());
    }
    QPointF global(QPoint p) const { return canvas->mapToGlobal(QPointF(p)); }
    void setReplaying(bool on) { qobject_cast<TDrawWindow*>(sub)->m_eventPlaying = on; }
    bool canPaint(QPoint p)
    {
        const QPointF g = global(p);
        return m->canPaintTablet(float(g.x()), float(g.y()));
    }
};

TEST_F(TabletOnDocument, CanPaintTabletFollowsTheToolTheWindowAndTheStroke)
{
    EXPECT_TRUE(canPaint({10, 10}));
    EXPECT_FALSE(canPaint({-5, 10})) << "left of the client area";
    EXPECT_FALSE(canPaint({canvas->width(), 10})) << "the right edge is outside";
    EXPECT_TRUE(canPaint({canvas->width() - 1, canvas->height() - 1}));
    // Not while another window is active; the palette counts as the program's own.
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    EXPECT_FALSE(canPaint({10, 10}));
    other.hide();
    m->tool()->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), m->tool());
    EXPECT_TRUE(canPaint({10, 10}));
    m->activateWindow();
    QApplication::processEvents();
    // Only freehand drawing paints with the pen.
    m->tool()->MenuClick(m->tool()->menuItemOf(tdSelectRectangle));
    EXPECT_FALSE(canPaint({10, 10}));
    m->tool()->MenuClick(m->tool()->menuItemOf(tdPencil5));
    // A stroke under way goes on outside the window.
    PenRig rig(*m);
    rig.send(QEvent::TabletPress, canvas, {20, 20}, 0.8);
    ASSERT_TRUE(mainDocs::activeFacts(*m).stroking);
    EXPECT_TRUE(canPaint({-400, -300}));
    rig.send(QEvent::TabletRelease, canvas, {20, 20}, 0.0);
    EXPECT_FALSE(canPaint({-400, -300}));
}

// The eraser at 100 % with a hard nib clears what its full weight covers to
// alpha 0, the centre line of the stroke whole. (A soft nib weighs its pixels
// less than 255, and erasing takes a x w div 255 off, so that 1 / 255 can stay
// behind: that is the picture recordings hold and replays repeat.)
TEST_F(TabletOnDocument, AFullStrengthEraserClearsToNothing)
{
    auto* dw = qobject_cast<TDrawWindow*>(sub);
    TPaper* p = dw->paper();
    CBlockVMTC* img = p->getLayerData(p->ActiveLayer())->imageTC;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) img->setPixel(x, y, 0xFF804020u);
    m->tool()->MenuClick(m->tool()->menuItemOf(tdEraser5));
    QTest::keyClick(m->windowHandle(), Qt::Key_0);  // density 100 %
    ASSERT_EQ(m->tool()->NumToolDens.Value(), 100.0f);
    m->tool()->NumNibRadius.SetValue(8);
    m->tool()->GetPaintParam()->FFlat = 1.0f;  // hard to the rim
    m->tool()->DispatchPaintParam();

    PenRig rig(*m);
    rig.proximity(true);
    const QPoint from(40, 60), to(160, 60);
    rig.send(QEvent::TabletPress, canvas, from, 1.0);
    for (int x = from.x() + 4; x <= to.x(); x += 4) rig.send(QEvent::TabletMove, canvas, {x, from.y()}, 1.0);
    rig.send(QEvent::TabletRelease, canvas, to, 0.0);
    QApplication::processEvents();

    const sFPos a = dw->convToCanvasPos(TPoint{from.x() + 10, from.y()});
    const sFPos b = dw->convToCanvasPos(TPoint{to.x() - 10, to.y()});
    const int y = int(std::floor(a.y));
    ASSERT_LT(int(a.x) + 40, int(b.x));
    for (int x = int(a.x); x <= int(b.x); ++x) EXPECT_EQ(img->getColor(x, y) >> 24, 0u) << x << "," << y;
    EXPECT_EQ(img->getColor(int(a.x), y + 20) >> 24, 255u) << "outside the nib";
}

TEST_F(TabletOnDocument, TailStateMachine)
{
    PenRig rig(*m);
    // Turned over and lifted during a replay: no switch.
    m->tool()->MenuClick(m->tool()->menuItemOf(tdWaterColor5));
    rig.proximity(true, &rig.eraser);
    setReplaying(true);
    rig.send(QEvent::TabletRelease, canvas, {30, 30}, 0.0, &rig.eraser);
    EXPECT_FALSE(m->m_autoerased);
    setReplaying(false);

    // Lifted turned over: the tail's tool; the nib's tool is remembered for the nib.
    rig.send(QEvent::TabletRelease, canvas, {30, 30}, 0.0, &rig.eraser);
    ASSERT_TRUE(m->m_autoerased);
    EXPECT_EQ(m->tool()->FToolMode, tdEraser5);

    // Leaving the tablet while the tail draws: the nib comes back only after the stroke.
    rig.send(QEvent::TabletPress, canvas, {40, 40}, 0.7, &rig.eraser);
    ASSERT_TRUE(mainDocs::activeFacts(*m).stroking);
    rig.proximity(false, &rig.eraser);
    EXPECT_TRUE(m->m_autoerased);
    EXPECT_TRUE(m->m_stopEraser);
    EXPECT_EQ(m->tool()->FToolMode, tdEraser5);
    rig.send(QEvent::TabletRelease, canvas, {44, 44}, 0.0, &rig.pen);
    EXPECT_FALSE(mainDocs::activeFacts(*m).stroking);
    // The next packet after the stroke returns to the nib.
    rig.proximity(true);
    EXPECT_FALSE(m->m_autoerased);
    EXPECT_FALSE(m->m_stopEraser);
    EXPECT_EQ(m->tool()->FToolMode, tdWaterColor5);
}

}  // namespace

namespace {

TEST_F(TabletOnDocument, IdleWorkRunsOnlyWhileTheWindowReplays)
{
    m->UpdateEnable(true);
    EXPECT_FALSE(m->fastUpdt);
    EXPECT_FALSE(m->FIdle->isActive());
    setReplaying(true);
    m->UpdateEnable(true);
    EXPECT_TRUE(m->fastUpdt);
    EXPECT_TRUE(m->FIdle->isActive());
    setReplaying(false);
    m->UpdateEnable(true);
    EXPECT_FALSE(m->FIdle->isActive());
    // A tick with a document writes the size and the tablet state.
    m->timerTick();
    EXPECT_EQ(m->statusText(stiReso), QString("200 × 150 px"));
    EXPECT_EQ(m->statusText(stiTabletEnabled), QString("On"));
    m->closeTablet();
    m->timerTick();
    EXPECT_EQ(m->statusText(stiTabletEnabled), QString("Off"));
}

}  // namespace

namespace {

TEST_F(MainWindowEndToEnd, WindowMenuListsAndTilesTheDocuments)
{
    auto m = std::make_unique<TMainForm>();
    QApplication::processEvents();
    QMdiSubWindow* a = m->newDocument(64, 48);
    QMdiSubWindow* b = m->newDocument(80, 60);
    ASSERT_TRUE(a && b);
    QApplication::processEvents();
    Q_EMIT m->MenuWindowDocument->aboutToShow();
    const QList<QAction*> items = m->MenuWindowDocument->actions();
    // Cascade, side by side, one above another, arrange, minimise all, a
    // separator, the hidden place of the list, then the two documents.
    ASSERT_EQ(items.size(), 9);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[7]->text(), a->windowTitle());
    EXPECT_FALSE(items[7]->isChecked());
    EXPECT_TRUE(items[8]->isChecked()) << "the active document is checked";
    items[1]->trigger();
    const QRect area = m->mdiArea()->viewport()->rect();
    EXPECT_EQ(a->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(b->geometry().left(), area.width() / 2);
    // Choosing a document from the list activates it.
    items[7]->trigger();
    EXPECT_EQ(m->mdiArea()->activeSubWindow(), a);
}

}  // namespace
