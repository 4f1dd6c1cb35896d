// Filter dialogs as a painter meets them: opened from the main window's
// filter commands, changed with the mouse and the keyboard, closed with their
// buttons and keys, and what the window and the layer show afterwards.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "filters/dialogs/flt_win.h"
#include "filters/dialogs/render_dialogs.h"
#include "filters/flt4.h"
#include "filters/flt_last_params.h"
#include "filters/geometry_filters.h"
#include "filters/render_last.h"
#include "raster/block_vmtc.h"
#include "recording/event_mngr.h"
#include "shell/main_commands.h"
#include "platform/qt/qt_file_dialog.h"
#include "platform/qt/qt_message_boxes.h"
#include "tests/shell/main_form_fixture.h"
#include "tests/support/test_support.h"

namespace {

struct MainWindowFilterDialogs : shelltest::MainFormTest {
    QAction* act(const char* name) const { return m->commands().find(name); }

    // A document whose only layer holds pixel(x, y), its work image loaded.
    TDrawWindow* document(int w, int h, const std::function<uint32_t(int, int)>& pixel)
    {
        auto* dw = qobject_cast<TDrawWindow*>(m->newDocument(w, h));
        if (!dw) return nullptr;
        QApplication::processEvents();
        CBlockVMTC* img = dw->paper()->getLayerData(0)->imageTC;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img->setPixel(x, y, pixel(x, y));
        dw->paper()->RefreshFlow(dw->flowImage(), 0, false);
        return dw;
    }

    // Triggers the command and, once its dialog is up, hands it to drive,
    // which closes it; a dialog left open is cancelled.
    bool withDialog(const char* action, const std::function<void(TFormFilter*)>& drive)
    {
        bool shown = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TFormFilter*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            poll.stop();
            shown = true;
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            drive(d);
            if (d->isVisible()) d->reject();
        });
        poll.start();
        m->updateCommands();
        act(action)->trigger();
        poll.stop();
        return shown;
    }
};

// The pane's picture zoomed out is smoothed when the window smooths its view,
// and shows the plain nearest pixels when it does not.
TEST_F(MainWindowFilterDialogs, ThePaneSmoothsAZoomedOutPieceAsTheWindowSmoothsItsView)
{
    // One-pixel black and white columns: any averaging shows grey.
    TDrawWindow* dw = document(400, 300, [](int x, int) { return x & 1 ? 0xFFFFFFFFu : 0xFF000000u; });
    ASSERT_TRUE(dw);
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "plain");
        if (dw->m_bSmoothZoom != smooth) act("ActViewAA")->trigger();
        ASSERT_EQ(dw->m_bSmoothZoom, smooth);
        QRgb seen = 0;
        ASSERT_TRUE(withDialog("actFilterPoster4", [&](TFormFilter* d) {
            TPreviewFilter* pane = static_cast<TFormFilterPreview*>(d)->Preview;
            // The zoom slider pulled to its left end: the whole layer.
            QTest::mousePress(pane->Track1, Qt::LeftButton, {}, QPoint(0, 6));
            QTest::mouseRelease(pane->Track1, Qt::LeftButton, {}, QPoint(0, 6));
            QTest::qWait(30);
            EXPECT_LT(pane->Num1.Value(), 60.0f);
            seen = pane->FViewTC.pixel(pane->GetDstLeft() + 50, pane->GetDstTop() + 50);
            QTest::mouseClick(d->ButtonCancel, Qt::LeftButton);
        }));
        const int r = qRed(seen);
        if (smooth)
            EXPECT_TRUE(r > 60 && r < 195) << r;
        else
            EXPECT_TRUE(r == 0 || r == 255) << r;
    }
}

// A dialog opens with the focus in its first value, so that the painter
// types the value and presses Return: the filter applies what was typed and
// keeps it as the last-used value.
TEST_F(MainWindowFilterDialogs, ADialogTakesATypedValueAndReturnFromItsFirstField)
{
    struct SCase {
        const char* action;
        const char* typed;
        std::function<float()> kept;
        float want;
    };
    const SCase cases[] = {
        {"actFilterMosaic4", "8", [] { return float(Mosaic4::last().size); }, 8},
        {"actFilterPoster4", "6", [] { return float(fltLast::last().posterize.levels); }, 6},
        {"actFilterGauss", "2.5", [] { return fltLast::last().gaussianBlur.sigma; }, 2.5f},
        {"actFilterContrast4", "30", [] { return float(fltLast::last().brightnessContrast.brightness); }, 30},
        {"actFilterRotate4", "30", [] { return Rotate4::last().angle; }, -30},
    };
    TDrawWindow* dw = document(48, 40, [](int x, int y) { return 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 6); });
    ASSERT_TRUE(dw);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.action);
        const int32_t undos = dw->paper()->eventMngr->getUndoCnt();
        ASSERT_TRUE(withDialog(c.action, [&](TFormFilter* d) {
            auto* first = qobject_cast<QLineEdit*>(d->focusWidget());
            ASSERT_TRUE(first) << "focus on " << (d->focusWidget() ? d->focusWidget()->metaObject()->className() : "nothing");
            QTest::keyClicks(first, c.typed);
            QTest::keyClick(first, Qt::Key_Return);
            EXPECT_FALSE(d->isVisible());
        }));
        EXPECT_EQ(c.kept(), c.want);
        EXPECT_EQ(dw->paper()->eventMngr->getUndoCnt(), undos + 1);
    }
    // Escape closes it as Cancel does: nothing applied, nothing kept.
    const int32_t undos = dw->paper()->eventMngr->getUndoCnt();
    ASSERT_TRUE(withDialog("actFilterMosaic4", [](TFormFilter* d) {
        QTest::keyClicks(d->focusWidget(), "4");
        QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
    }));
    EXPECT_EQ(Mosaic4::last().size, 8);
    EXPECT_EQ(dw->paper()->eventMngr->getUndoCnt(), undos);
}

// The floor dialog opens with every slider where its value is: touching a
// thumb where it is drawn keeps the value.
TEST_F(MainWindowFilterDialogs, FloorSlidersStartAtTheirValuesAndATouchKeepsTheValue)
{
    ASSERT_TRUE(document(40, 30, [](int x, int y) { return 0xFF000000u | uint32_t(x * 6) << 8 | uint32_t(y * 8); }));
    ASSERT_TRUE(withDialog("actFilterFloor", [](TFormFilter* d) {
        auto* f = qobject_cast<TFormFloor4*>(d);
        ASSERT_TRUE(f);
        struct SRow {
            const char* name;
            fltWin::SNumRow* row;
            float pos;
        };
        // X, Z, heading and tilt wrap around 0 in the middle; S, E, O, D from their range.
        const SRow rows[] = {{"X", &f->X, 0.5f},  {"Y", &f->Y, 0.5f},  {"Z", &f->Z, 0.5f},
                             {"H", &f->H, 0.5f},  {"P", &f->P, 0.5f},  {"S", &f->S, 0.25f},
                             {"E", &f->E, 0.25f}, {"D", &f->D, 0.5f}, {"O", &f->O, 1.0f}};
        for (const SRow& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_FLOAT_EQ(r.row->track->GetPosition(), r.pos);
        }
        // The thumb is drawn at 3 + position * (width - 9).
        TGraphicTrackbar* t = f->O.track;
        const int x = 3 + int(std::lround(t->GetPosition() * float(t->width() - 9)));
        QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(x, t->height() / 2));
        EXPECT_EQ(f->O.num.Value(), 100.0f);
    }));
}

// The texture browser starts in the profile's image folder and keeps the
// folder chosen; a file that does not load is reported in a box owned by the
// dialog, above it, even when the activation went back to the main window.
TEST_F(MainWindowFilterDialogs, FloorTextureBrowsesFromTheLoadFolderAndWarnsAboveTheDialog)
{
    auto qtBoxes = std::make_shared<platform::QtMessageBoxes>();
    qtBoxes->setMainWindow(m.get());
    platform::Scoped<platform::IMessageBoxes> useQtBoxes(qtBoxes);
    const QString start = QString::fromStdString(testsupport::makeTempDir("floor_load"));
    const QString other = QString::fromStdString(testsupport::makeTempDir("floor_other"));
    const QString bad = start + "/broken.png", good = other + "/tex.png";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n cut short");
    }
    QImage tex(6, 4, QImage::Format_ARGB32);
    tex.fill(QColor(10, 200, 30));
    ASSERT_TRUE(tex.save(good));
    appProfile().loadPath = start.toStdString();
    ASSERT_TRUE(document(40, 30, [](int x, int) { return 0xFF000000u | uint32_t(x * 6); }));

    ASSERT_TRUE(withDialog("actFilterFloor", [&](TFormFilter* d) {
        auto* f = qobject_cast<TFormFloor4*>(d);
        ASSERT_TRUE(f);
        // Whatever comes up modally over the dialog is handled here.
        QString openedIn, boxText;
        QWidget* boxOwner = nullptr;
        bool boxOnTop = false;
        QString choose;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (auto* fd = dynamic_cast<platform::CPrevFileDialog*>(w)) {
                openedIn = QDir(fd->directory()).absolutePath();
                fd->selectFile(choose);
                // The window manager gives the activation back to the main
                // window as the chooser closes.
                QObject::connect(fd, &QDialog::finished, m.get(), [this] { QApplication::setActiveWindow(m.get()); });
                static_cast<QDialog*>(fd)->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
                boxText = box->text();
                boxOwner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                boxOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        poll.start();

        choose = bad;
        QTest::mouseClick(f->Btn1, Qt::LeftButton);
        EXPECT_EQ(openedIn, QDir(start).absolutePath());
        EXPECT_TRUE(boxText.contains(bad)) << boxText.toStdString();
        EXPECT_EQ(boxOwner, f);
        EXPECT_TRUE(boxOnTop);
        EXPECT_FALSE(f->Btn2->isEnabled());

        choose = good;
        QTest::mouseClick(f->Btn1, Qt::LeftButton);
        poll.stop();
        EXPECT_TRUE(f->Btn2->isEnabled());
        EXPECT_EQ(int(f->FCurParam.sfloor.tex0w), 6);
    }));
    // The folder of the chosen file is the next start.
    EXPECT_EQ(QDir(QString::fromStdString(appProfile().loadPath)).absolutePath(), QDir(other).absolutePath());
}

}  // namespace
