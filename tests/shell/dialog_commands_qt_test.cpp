// The main window's dialog commands as a user meets them: the command opens
// its dialog, Cancel records nothing, OK records one event that one undo
// takes back.
#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "controls/num_controls.h"
#include "docwindow/doc_commands.h"
#include "docwindow/draw_canvas.h"
#include "docwindow/select_width.h"
#include "docwindow/draw_window.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "raster/block_vmtc.h"
#include "recording/event_mngr.h"
#include "shell/layer_dialogs.h"
#include "shell/main_commands.h"
#include "shell/new_doc_dialog.h"
#include "shell/size_dialogs.h"
#include "controls/navigator_preview.h"
#include "toolpalette/tool_form.h"
#include "tests/docwindow/replay_check.h"
#include "tests/shell/main_form_fixture.h"

namespace {

using shelltest::MainFormTest;

void typeInto(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Tab);
}

struct DialogCommands : MainFormTest {
    TDrawWindow* dw = nullptr;
    TPaper* p = nullptr;

    DialogCommands()
    {
        dw = qobject_cast<TDrawWindow*>(m->newDocument(40, 30));
        QApplication::processEvents();
        p = dw ? dw->paper() : nullptr;
    }
    QAction* act(const char* name) const { return m->commands().find(name); }

    // Triggers the action; when its dialog shows, fill (nullptr: Esc) runs on
    // it, then OK (or Esc with cancel). Answers the dialog's title, empty
    // when none showed.
    QString run(const char* action, const std::function<void(QDialog*)>& fill, bool cancel = false)
    {
        QString title;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            poll.stop();
            title = d->windowTitle();
            if (fill) fill(d);
            if (!fill || cancel) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            // A number field commits when the focus leaves it for OK.
            if (auto* base = dynamic_cast<TDialogBaseForm*>(d))
                QTest::mouseClick(base->ButtonOK, Qt::LeftButton);
            else
                QTest::keyClick(d, Qt::Key_Return);
        });
        poll.start();
        m->updateCommands();
        EXPECT_TRUE(act(action)->isEnabled()) << action;
        act(action)->trigger();
        poll.stop();
        return title;
    }
};

// With no remembered folder (the first start), Open and Save As open in the
// user's pictures folder, else home: never beside the program.
TEST_F(DialogCommands, FirstFileDialogsStartInPicturesElseHome)
{
    ASSERT_TRUE(p);
    CAppProfile& prf = appProfile();
    prf.loadPath.clear();
    prf.savePath.clear();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString expected = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    for (const char* action : {"ActFileOpen", "ActFileSaveAs"}) {
        SCOPED_TRACE(action);
        QString folder;
        run(
            action,
            [&](QDialog* d) {
                if (auto* f = qobject_cast<QFileDialog*>(d)) folder = f->directory().absolutePath();
            },
            true);
        EXPECT_EQ(QDir(folder), QDir(expected)) << folder.toStdString();
        EXPECT_NE(QDir(folder), QDir(QString::fromStdString(prf.appPath)));
    }
}

TEST_F(DialogCommands, EachDialogCommandCancelsCleanlyAndRecordsOneUndoableEvent)
{
    ASSERT_TRUE(p);
    struct Case {
        const char* action;
        const char* title;
        std::function<void(QDialog*)> fill;
        std::function<bool()> changed;
    };
    // The active layer's pixels over the paper and its image size.
    auto print = [&] {
        const CBlockVMTC* img = p->getActiveLayerData()->imageTC;
        uint64_t h = uint64_t(img->imageSize.x) * 1000003u + uint64_t(img->imageSize.y);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) h = h * 31 + img->getColor2(x, y);
        return h;
    };
    uint64_t painted = 0;
    const Case cases[] = {
        {"ActLyrNew", "新規レイヤ",
         [](QDialog* d) { typeInto(static_cast<TFormNewLayer*>(d)->EdtLayerName, QStringLiteral("ink")); },
         [&] { return p->getLayerCount() == 2 && p->getActiveLayerData()->title == "ink"; }},
        {"ActLyrOpt", "レイヤのプロパティ",
         [](QDialog* d) { typeInto(static_cast<TFormLayerOption*>(d)->Opaque.edit, QStringLiteral("50")); },
         [&] { return p->getActiveLayerData()->trans == 128; }},
        {"ActLyrRot", "回転",
         [](QDialog* d) { typeInto(static_cast<TFormRotation*>(d)->Value.edit, QStringLiteral("90")); },
         [&] { return print() != painted; }},
        {"ActLyrScale", "拡大縮小",
         [](QDialog* d) {
             auto* f = static_cast<TFormResolution*>(d);
             f->NumPixelW->setFocus();
             f->NumPixelW->selectAll();
             QTest::keyClicks(f->NumPixelW, QStringLiteral("20"));
             QTest::keyClick(f->NumPixelW, Qt::Key_Tab);
         },
         [&] { return print() != painted; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const uint32_t events = p->eventMngr->eventCnt;
        EXPECT_EQ(run(c.action, nullptr), QString::fromUtf8(c.title));
        EXPECT_EQ(p->eventMngr->eventCnt, events) << "Cancel records nothing";
        EXPECT_FALSE(c.changed());

        EXPECT_EQ(run(c.action, c.fill), QString::fromUtf8(c.title));
        EXPECT_EQ(p->eventMngr->eventCnt, events + 1);
        EXPECT_TRUE(c.changed());
        if (std::string(c.action) == "ActLyrScale") dw->grab().save(QCoreApplication::applicationDirPath() + "/layer_scaled.png");
        act("ActEditUndo")->trigger();
        EXPECT_FALSE(c.changed()) << "one undo step takes it back";
        if (std::string(c.action) == "ActLyrNew") {
            // The later cases work on a second layer.
            m->updateCommands();
            act("ActEditRedo")->trigger();
            ASSERT_TRUE(c.changed());
            // Something to turn and scale: a block off the centre.
            CBlockVMTC* img = p->getActiveLayerData()->imageTC;
            for (int y = 2; y < 10; ++y)
                for (int x = 2; x < 14; ++x) img->setPixel(x, y, 0xFF2040C0u);
            painted = print();
        }
    }
}

// A layer made with an opaque initial colour is that colour, alpha and
// preview included, on the canvas as in a replay of the recording.
TEST_F(DialogCommands, NewLayerWithAnOpaqueColourIsFilledWithIt)
{
    ASSERT_TRUE(p);
    struct Case {
        int colour;  // the drop-down's entry: white, black, grey
        bool transparent;
        uint32_t pixel;
        QRgb shown;
    };
    const Case cases[] = {
        {1, false, 0xFF000000u, qRgb(0, 0, 0)},
        {0, false, 0xFFFFFFFFu, qRgb(255, 255, 255)},
        {2, true, 0x007F7F7Fu, qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(run("ActLyrNew",
                      [&](QDialog* d) {
                          auto* f = static_cast<TFormNewLayer*>(d);
                          f->CmbColor->setFocus();
                          while (f->CmbColor->currentIndex() < c.colour) QTest::keyClick(f->CmbColor, Qt::Key_Down);
                          while (f->CmbColor->currentIndex() > c.colour) QTest::keyClick(f->CmbColor, Qt::Key_Up);
                          if (f->ChkTransparent->isChecked() != c.transparent)
                              QTest::mouseClick(f->ChkTransparent, Qt::LeftButton, {},
                                                QPoint(6, f->ChkTransparent->height() / 2));
                      }),
                  QStringLiteral("新規レイヤ"));
        const CLayerData* ld = p->getActiveLayerData();
        EXPECT_EQ(ld->imageTC->getColor2(0, 0), c.pixel);
        EXPECT_EQ(ld->imageTC->getColor2(39, 29), c.pixel);
        ASSERT_TRUE(ld->previewTC);
        EXPECT_EQ(ld->previewTC->getColor(0, 0), c.pixel);
        QApplication::processEvents();
        const QImage shot = dw->canvas()->grab().toImage();
        EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFFu, c.shown & 0xFFFFFFu);
    }
    dwtest::expectReplays(dw);
}

// The new-document and size dialogs are the program's base dialog: its OK
// (the default, Enter) and Cancel (Esc) buttons, its font and placement.
TEST_F(DialogCommands, NewDocumentAndSizeDialogsAreBaseDialogs)
{
    ASSERT_TRUE(p);
    for (const char* action : {"ActFileNew", "ActImgSize", "ActImgReso"}) {
        SCOPED_TRACE(action);
        bool base = false;
        run(
            action,
            [&](QDialog* d) {
                auto* b = dynamic_cast<TDialogBaseForm*>(d);
                base = b && b->DialogMode() == dmOKCancel && b->ButtonOK->isDefault() && b->ButtonOK->isVisible() &&
                       b->ButtonCancel->isVisible();
            },
            true);
        EXPECT_TRUE(base);
    }
}

// An undone canvas size reaches the navigator at once, not at the next tick.
TEST_F(DialogCommands, UndoShowsTheOldSizeInTheNavigatorAtOnce)
{
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->eventEditResize(dw->flowImage(), 80, 60, 0, 1, true));
    m->tool()->UpdateNavigatorView();
    ASSERT_EQ(m->tool()->preview()->DisplaySize(), QSize(80, 60));
    m->updateCommands();
    act("ActEditUndo")->trigger();
    ASSERT_EQ(p->m_paperSize.x, 40);
    EXPECT_EQ(m->tool()->preview()->DisplaySize(), QSize(40, 30));
    m->updateCommands();
    act("ActEditRedo")->trigger();
    EXPECT_EQ(m->tool()->preview()->DisplaySize(), QSize(80, 60));
}

// The timer refreshes the palette's views from a paper in normal use only.
TEST_F(DialogCommands, TheTimerLeavesThePaletteAloneForAPaperShuttingDown)
{
    ASSERT_TRUE(p);
    m->tool()->UpdateNavigatorView();
    ASSERT_TRUE(p->eventEditResize(dw->flowImage(), 80, 60, 0, 1, true));
    ASSERT_EQ(m->tool()->preview()->DisplaySize(), QSize(40, 30));
    p->m_paperMode = PM_SHUTDOWN;
    QTest::qWait(1200);
    EXPECT_EQ(m->tool()->preview()->DisplaySize(), QSize(40, 30));
    p->m_paperMode = PM_NORMAL;
    EXPECT_TRUE(QTest::qWaitFor([&] { return m->tool()->preview()->DisplaySize() == QSize(80, 60); }, 2000));
}

// While a dialog of the program is open, a command's dialog does not open
// over it (one modal dialog at a time, through the main window's runner).
TEST_F(DialogCommands, CommandDialogsWaitWhileAnotherDialogIsOpen)
{
    ASSERT_TRUE(p);
    m->bModalShow = true;
    for (const char* action : {"ActLyrNew", "ActLyrOpt", "ActLyrRot", "ActLyrScale", "ActImgSize", "ActImgReso"}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(run(action, nullptr), QString()) << "a second dialog opened";
    }
    m->bModalShow = false;
    EXPECT_EQ(run("ActLyrRot", nullptr), QString::fromUtf8("回転"));
}

// Selection → grow and shrink: the typed width grows or shrinks the
// selection as one event that one undo takes back; Cancel records nothing.
TEST_F(DialogCommands, GrowAndShrinkTheSelectionByATypedWidth)
{
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->eventSelectRect(dw->flowImage(), 0, sFPos{10, 10}, sFPos{19, 19}, matNew, true));
    auto maskAt = [&](int x, int y) {
        const CMaskData* md = p->maskMngr->getActiveMask();
        return md && md->hasMask() ? md->getMaskValue(x, y) : 0;
    };
    struct Case {
        const char* action;
        const char* title;
        int x;  // a pixel that changes: grown into, or shrunk away
    };
    for (const Case c : {Case{"ActSelExp", "選択範囲の拡張", 7}, Case{"ActSelCol2", "選択範囲の縮小", 12}}) {
        SCOPED_TRACE(c.action);
        const int before = maskAt(c.x, 15);
        const uint32_t events = p->eventMngr->eventCnt;
        EXPECT_EQ(run(c.action, nullptr), QString::fromUtf8(c.title));
        EXPECT_EQ(p->eventMngr->eventCnt, events);
        EXPECT_EQ(run(c.action, [](QDialog* d) { typeInto(static_cast<DlgSelExt::TFormSelExt*>(d)->EdtValue, "3"); }),
                  QString::fromUtf8(c.title));
        EXPECT_EQ(p->eventMngr->eventCnt, events + 1);
        EXPECT_EQ(maskAt(c.x, 15), 255 - before);
        EXPECT_EQ(maskAt(c.x - 1, 15), 0);
        act("ActEditUndo")->trigger();
        EXPECT_EQ(maskAt(c.x, 15), before);
    }
}

// Each of the three resamplers changes the size as one event and one undo.
TEST_F(DialogCommands, ResolutionChangeWithEachQuality)
{
    ASSERT_TRUE(p);
    for (int q : {0, 1, 2}) {
        SCOPED_TRACE(q);
        const uint32_t events = p->eventMngr->eventCnt;
        ASSERT_TRUE(drawCmds::changeReso(*dw, [q](SResolutionValue& v) {
            EXPECT_EQ(v.quality, 2) << "the default";
            v.width = 20;
            v.height = 15;
            v.quality = q;
            return true;
        }));
        EXPECT_EQ(p->m_paperSize.x, 20);
        EXPECT_EQ(p->m_paperSize.y, 15);
        EXPECT_EQ(p->eventMngr->eventCnt, events + 1);
        m->updateCommands();
        act("ActEditUndo")->trigger();
        EXPECT_EQ(p->m_paperSize.x, 40);
    }
}

TEST_F(DialogCommands, MaskPropertiesRenameTheActiveMask)
{
    ASSERT_TRUE(p);
    act("ActMaskNew")->trigger();
    const CMaskData* md = p->maskMngr->getActiveMask();
    ASSERT_TRUE(md);
    const std::string before = md->title;
    const uint32_t events = p->eventMngr->eventCnt;
    EXPECT_EQ(run("ActMaskOption", nullptr), QStringLiteral("マスクのプロパティ"));
    EXPECT_EQ(p->eventMngr->eventCnt, events);
    EXPECT_EQ(run("ActMaskOption",
                  [](QDialog* d) { typeInto(static_cast<TFormLayerOption*>(d)->EdtLayerName, QStringLiteral("hair")); }),
              QStringLiteral("マスクのプロパティ"));
    EXPECT_EQ(p->eventMngr->eventCnt, events + 1);
    EXPECT_EQ(p->maskMngr->getActiveMask()->title, "hair");
    act("ActEditUndo")->trigger();
    EXPECT_EQ(p->maskMngr->getActiveMask()->title, before);
}

}  // namespace

namespace {

// File → New: the dialog's name, background and resolution make the document.
TEST_F(DialogCommands, NewDocumentTakesTheDialogsNameBackgroundAndResolution)
{
    ASSERT_EQ(windows(), 1);
    EXPECT_EQ(run("ActFileNew", nullptr), QStringLiteral("新規作成"));
    EXPECT_EQ(windows(), 1) << "Cancel makes nothing";
    run("ActFileNew", [](QDialog* d) {
        auto* f = static_cast<TFormNew*>(d);
        typeInto(f->EdtFileName, QStringLiteral("sketch"));
        f->NumResolution->setFocus();
        f->NumResolution->selectAll();
        QTest::keyClicks(f->NumResolution, QStringLiteral("150"));
        QTest::keyClick(f->NumResolution, Qt::Key_Tab);
        QTest::mouseClick(f->RadTransparent, Qt::LeftButton, {}, QPoint(6, f->RadTransparent->height() / 2));
    });
    ASSERT_EQ(windows(), 2);
    TDrawWindow* w = active();
    ASSERT_TRUE(w && w->paper());
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("sketch")));
    EXPECT_EQ(w->paper()->m_paperDPI, 150);
    EXPECT_EQ(w->paper()->getLayerData(0)->imageTC->getColor2(0, 0) >> 24, 0u) << "transparent";
    EXPECT_EQ(w->paper()->ActiveLayer(), 0);
    EXPECT_FALSE(w->m_bModified);
}

}  // namespace

namespace {

// A selection copied inside the program offers its own size to File → New,
// not the copied layer's whole picture, and the document takes it.
TEST_F(DialogCommands, NewDocumentOffersTheSizeOfTheSelectionCopiedHere)
{
    auto* big = qobject_cast<TDrawWindow*>(m->newDocument(100, 80));
    ASSERT_TRUE(big);
    ASSERT_TRUE(big->paper()->eventSelectRect(big->flowImage(), 0, sFPos{10, 5}, sFPos{69, 44}, matNew, true));
    m->updateCommands();
    ASSERT_TRUE(act("ActEditCopyLayer")->isEnabled());
    act("ActEditCopyLayer")->trigger();
    m->updateCommands();
    EXPECT_TRUE(act("ActFileNewFromCB")->isEnabled());
    QSize offered;
    int listRow = -1;
    run("ActFileNew", [&](QDialog* d) {
        auto* f = static_cast<TFormNew*>(d);
        offered = QSize(int(f->NumWidth->value()), int(f->NumHeight->value()));
        listRow = f->CmbType->currentIndex();
    });
    EXPECT_EQ(offered, QSize(60, 40));
    EXPECT_EQ(listRow, 0) << "custom";
    ASSERT_EQ(windows(), 3);
    ASSERT_TRUE(active() && active() != big);
    EXPECT_EQ(active()->paper()->getPaperSize().x, 60);
    EXPECT_EQ(active()->paper()->getPaperSize().y, 40);
}

// A new document opens maximised when the user last left a document
// maximised and it is the only one; beside another document it does not.
TEST_F(DialogCommands, NewDocumentOpensMaximisedAsTheUserLastLeftOne)
{
    QAction* maximise = dw->systemMenu()->actions().at(3);
    maximise->trigger();
    ASSERT_TRUE(dw->isMaximized());
    m->updateCommands();
    act("ActFileClose")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows(), 0);

    run("ActFileNew", [](QDialog*) {});
    ASSERT_EQ(windows(), 1);
    TDrawWindow* first = active();
    EXPECT_TRUE(first->isMaximized());

    // Minimised, it leaves the setting; the next document is not alone.
    first->systemMenu()->actions().at(2)->trigger();
    ASSERT_TRUE(first->isMinimized());
    EXPECT_TRUE(appProfile().childWinMax);
    run("ActFileNew", [](QDialog*) {});
    ASSERT_EQ(windows(), 2);
    ASSERT_NE(active(), first);
    EXPECT_FALSE(active()->isMaximized());
}

}  // namespace
