// While the text window is open the rest of the program takes no input:
// the menus, the palette, other documents and their frames swallow every
// press and key. Only a press on the document being written on counts: it
// moves the text. The keyboard stays with the text window, so typing and
// Esc still reach it after a click on the document.
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

#include "docwindow/text_tool.h"
#include "tests/docwindow/main_window_fixture.h"
#include "toolpalette/glyph_button.h"
#include "toolpalette/layer_panel.h"

namespace {

struct TextWindowHook : mwtest::MainWindowTest {
    void SetUp() override
    {
        MainWindowTest::SetUp();
        appProfile().fontFace = "Noto Sans CJK JP";
        appProfile().fontPoint = 24;
        appProfile().fontText = "A";
        appProfile().fontPreview = true;
        tool().selectToolDetail(tdFillText);
        ASSERT_EQ(doc->currentSubKind(), tskFillText);
    }

    // Opens the text window with a click at canvas pixel (x, y), runs body
    // while it is open, and cancels it when body left it open.
    void whileOpen(int x, int y, const std::function<void(TFontWindow&)>& body)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            TFontWindow* d = openTextWindow();
            ASSERT_TRUE(d);
            ran = true;
            body(*d);
            if (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) open->close();
            if (d->isVisible()) d->ButtonCancel->click();
        });
        click(at(float(x), float(y)));
        EXPECT_TRUE(ran);
        EXPECT_EQ(openTextWindow(), nullptr) << "the text window closed";
    }
    int windows() const { return int(m->mdiArea()->subWindowList().size()); }
    static TFontWindow* openTextWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TFontWindow*>(w); f && f->isVisible()) return f;
        return nullptr;
    }
    // A click as the window system delivers it: to the window under the
    // pointer, which the window manager then activates.
    static void userClick(QWidget* w, QPoint p)
    {
        QWidget* top = w->window();
        ASSERT_TRUE(top->windowHandle());
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(top, p));
        QApplication::processEvents();
        top->activateWindow();
        QApplication::processEvents();
    }
    // Keys as the window system delivers them: to the window that has the keyboard.
    static void userKey(Qt::Key key)
    {
        QWindow* focus = QGuiApplication::focusWindow();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key);
        QApplication::processEvents();
    }
};

// File -> Close picked on the document under the text window used to
// delete that document inside the text window's loop (a crash that took
// every other document with it). The menus do not open meanwhile, and the
// document stays even when its close is asked for anyway.
TEST_F(TextWindowHook, TheMenusDoNotOpenAndTheDocumentIsNotClosed)
{
    QWidget* other = m->newDocument(120, 90);
    ASSERT_TRUE(other);
    m->mdiArea()->setActiveSubWindow(doc);
    doc->setModified(true);
    QMenuBar* bar = m->menuBar();
    QAction* fileMenu = bar->actions().value(0);
    ASSERT_TRUE(fileMenu && fileMenu->menu<QMenu*>());
    whileOpen(40, 40, [&](TFontWindow&) {
        userClick(bar, bar->actionGeometry(fileMenu).center());
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(popup, nullptr) << "the file menu opened under the text window";
        if (popup) {
            // As the user goes on: Close on the document being written on.
            QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(act("ActFileClose")).center());
            QApplication::processEvents();
        }
        EXPECT_EQ(windows(), 2);
        // The command reached some other way is refused as well.
        act("ActFileClose")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(windows(), 2);
    });
    EXPECT_EQ(windows(), 2);
    EXPECT_EQ(m->mdiArea()->activeSubWindow(), doc);
    EXPECT_TRUE(boxes->shown.empty()) << "no save question was asked";
}

// Presses on the palette, another document and the document's own frame
// are swallowed: the tool, the layers and the active document stay.
TEST_F(TextWindowHook, ThePaletteAndOtherWindowsTakeNoPresses)
{
    auto* other = qobject_cast<TDrawWindow*>(m->newDocument(120, 90));
    ASSERT_TRUE(other);
    // Side by side, so that a click reaches the other document.
    m->mdiArea()->tileSubWindows();
    m->mdiArea()->setActiveSubWindow(doc);
    QApplication::processEvents();
    const int32_t layers = doc->paper()->getLayerCount();
    const TToolDetail toolBefore = tool().FToolMode;
    whileOpen(40, 40, [&](TFontWindow& d) {
        const TPoint placed = d.destination();
        const struct {
            const char* what;
            QWidget* widget;
            QPoint at;
        } presses[] = {
            {"a tool button", tool().FToolButtons[1], tool().FToolButtons[1]->rect().center()},
            {"the new-layer button", tool().FLayerPanel->FBtnLyrNew, tool().FLayerPanel->FBtnLyrNew->rect().center()},
            {"another document", other->canvas(), other->canvas()->rect().center()},
        };
        for (const auto& p : presses) {
            userClick(p.widget, p.at);
            EXPECT_EQ(tool().FToolMode, toolBefore) << p.what;
            EXPECT_EQ(doc->paper()->getLayerCount(), layers) << p.what;
            EXPECT_EQ(m->mdiArea()->activeSubWindow(), doc) << p.what;
            EXPECT_EQ(d.destination().x, placed.x) << p.what;
            EXPECT_EQ(d.destination().y, placed.y) << p.what;
            EXPECT_TRUE(d.isVisible()) << p.what;
        }
    });
    EXPECT_EQ(tool().FToolMode, toolBefore);
    EXPECT_EQ(doc->paper()->getLayerCount(), layers);
}

// A click on the document moves the text and leaves the keyboard with the
// text window: typed letters go into its text and Esc closes it, leaving
// the document as it was.
TEST_F(TextWindowHook, AClickOnTheDocumentMovesTheTextAndKeepsTheKeyboard)
{
    const std::vector<uint32_t> before = [&] {
        std::vector<uint32_t> px;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) px.push_back(layerPixel(x, y));
        return px;
    }();
    bool closedByEsc = false;
    whileOpen(30, 30, [&](TFontWindow& d) {
        userClick(doc->canvas(), at(120, 70));
        EXPECT_EQ(d.destination().x, 120);
        EXPECT_EQ(d.destination().y, 70);
        // The window system's activations come one after the other.
        QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == d.windowHandle(); }, 1000);
        EXPECT_EQ(QGuiApplication::focusWindow(), d.windowHandle()) << "the keyboard left the text window";
        userKey(Qt::Key_B);
        const QString typed = d.memoText->toPlainText();
        EXPECT_TRUE(typed.size() == 2 && typed.contains(QLatin1Char('b'), Qt::CaseInsensitive)) << typed.toStdString();
        userKey(Qt::Key_Escape);
        closedByEsc = !d.isVisible();
    });
    EXPECT_TRUE(closedByEsc);
    for (int y = 0, i = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x, ++i) ASSERT_EQ(layerPixel(x, y), before[size_t(i)]) << x << "," << y;
}

}  // namespace
