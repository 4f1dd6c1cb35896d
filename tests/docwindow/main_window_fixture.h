// A main window with one 200 x 150 document at 100 %, driven as a user
// drives it: mouse events on the document's canvas, keys through the main
// window's key route, the palette's tools and the main menu's commands.
#pragma once

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "docwindow/cursors.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/draw_window.h"
#include "document/paper.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/qt/qt_key_state.h"
#include "platform/qt/qt_screen.h"
#include "platform/qt/qt_virtual_keys.h"
#include "platform/scoped_install.h"
#include "shell/app_profile.h"
#include "shell/main_commands.h"
#include "shell/main_form.h"
#include "tests/shell/main_form_test_profile.h"
#include "toolpalette/tool_form.h"

namespace mwtest {

// The keys held as a keyboard holds them, every press until its release
// (the modifiers Qt reports offscreen lag one synthetic event behind); the
// toggle keys as the program's own key state follows them.
class HeldKeys : public platform::QtKeyState {
public:
    bool isKeyDown(int vk) override { return down.count(vk) != 0; }
    std::set<int> down;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && o->isWindowType()) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int vk = platform::qtKeyToVirtualKey(k->key(), k->modifiers());
            if (vk && !k->isAutoRepeat()) {
                if (e->type() == QEvent::KeyPress)
                    down.insert(vk);
                else
                    down.erase(vk);
            }
        }
        return QtKeyState::eventFilter(o, e);
    }
};

struct MainWindowTest : ::testing::Test {
    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    platform::Scoped<platform::IScreen> useScreen{std::make_shared<platform::QtScreen>()};
    std::shared_ptr<HeldKeys> keys = std::make_shared<HeldKeys>();
    platform::Scoped<platform::IKeyState> useKeys{keys};
    std::unique_ptr<TMainForm> m;
    TDrawWindow* doc = nullptr;

    void SetUp() override
    {
        useMainFormTestProfile();
        CAppProfile& p = appProfile();
        p.colorFG.all = 0;
        p.colorBG.all = 0x00FFFFFF;
        p.ToolFindNext = false;
        p.AutoFreeHand = false;
        m = std::make_unique<TMainForm>();
        m->show();
        QApplication::processEvents();
        doc = qobject_cast<TDrawWindow*>(m->newDocument(200, 150));
        ASSERT_TRUE(doc);
        doc->resize(440, 340);
        m->activateWindow();
        doc->canvas()->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(doc->zoom(), 1.0f);
    }
    void TearDown() override
    {
        for (QMdiSubWindow* w : m->mdiArea()->subWindowList())
            if (auto* dw = qobject_cast<TDrawWindow*>(w)) dw->setModified(false);
        boxes->answer = 7;
        m.reset();
    }

    TToolForm& tool() const { return *m->tool(); }
    QAction* act(const char* name) const { return m->commands().find(name); }
    // A menu command as the user picks it.
    void pick(const char* name)
    {
        m->updateCommands();
        QAction* a = act(name);
        ASSERT_TRUE(a) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
        QApplication::processEvents();
    }

    // The canvas widget's point (logical pixels) over canvas pixel (x, y) of
    // w (the document by default).
    QPoint at(float x, float y, TDrawWindow* w = nullptr) const
    {
        TDrawWindow* d = w ? w : doc;
        sFPos f{x + 0.5f, y + 0.5f};
        d->paper()->convToViewPos(f);
        const qreal k = d->canvas()->viewRatio();
        return QPoint(int(std::floor(f.x / k)), int(std::floor(f.y / k)));
    }
    // The canvas pixel under a canvas widget's point.
    TPoint canvasAt(QPoint c, TDrawWindow* w = nullptr) const
    {
        TDrawWindow* d = w ? w : doc;
        const sFPos f = d->convToCanvasPos(d->canvas()->toView(QPointF(c)));
        return TPoint{int32_t(std::nearbyint(f.x)), int32_t(std::nearbyint(f.y))};
    }

    void mouse(QEvent::Type t, QPoint p, Qt::MouseButton b, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* c = doc->canvas();
        QMouseEvent e(t, QPointF(p), c->mapToGlobal(QPointF(p)), b, held, mods);
        QApplication::sendEvent(c, &e);
    }
    void press(QPoint p) { mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void drag(QPoint p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void hover(QPoint p) { mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void release(QPoint p)
    {
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    void click(QPoint p)
    {
        press(p);
        release(p);
    }
    void dragFromTo(QPoint a, QPoint b)
    {
        press(a);
        drag((a + b) / 2);
        drag(b);
        release(b);
    }

    // The pen on the canvas (as the canvas receives it without a tablet context).
    void pen(QEvent::Type t, QPoint p, qreal pressure)
    {
        QWidget* c = doc->canvas();
        const Qt::MouseButtons held = t == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent e(t, QPointingDevice::primaryPointingDevice(), QPointF(p), c->mapToGlobal(QPointF(p)), pressure, 0,
                       0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, held);
        QApplication::sendEvent(c, &e);
    }
    void penStroke(const std::vector<QPoint>& pts)
    {
        pen(QEvent::TabletPress, pts.front(), 1.0);
        for (size_t i = 1; i < pts.size(); ++i) pen(QEvent::TabletMove, pts[i], 1.0);
        pen(QEvent::TabletRelease, pts.back(), 0.0);
    }

    // Keys as the window system delivers them to the focused widget.
    void type(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(m->windowHandle(), key, mods);
        QApplication::processEvents();
    }
    void hold(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyPress(m->windowHandle(), key, mods);
        QApplication::processEvents();
    }
    void letGo(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyRelease(m->windowHandle(), key, mods);
        QApplication::processEvents();
    }

    bool showsCursor(int number) const
    {
        return doc->canvas()->cursor().pixmap().toImage() == zBCursor::screenCursor(number).pixmap().toImage();
    }
    uint32_t layerPixel(int32_t x, int32_t y, int32_t idx = 0) const
    {
        return doc->paper()->getLayerData(idx)->imageTC->getColor(x, y) & 0xFFFFFFu;
    }
};

}  // namespace mwtest
