// The filter dialog tests' fixture: a dialog shown offscreen and driven by a
// function given before the command opens it, then OK or Cancel pressed.
// The filter fixture first: a core header names a member "slots", which Qt's
// headers take for a keyword.
#pragma once

#include "tests/filters/filter_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "controls/appearance_manager.h"
#include "filters/clouds.h"
#include "filters/dialogs/geometry_dialogs.h"
#include "filters/dialogs/lighting_dialog.h"
#include "filters/dialogs/render_dialogs.h"
#include "filters/geometry_filters.h"
#include "filters/lighting.h"
#include "filters/render_filters.h"

namespace filtertest {

// The drivers act on the shown dialog, then press OK or Cancel.
using Driver = std::function<void(QDialog*)>;

inline void typeInto(QLineEdit* e, const char* text)
{
    e->setFocus(Qt::OtherFocusReason);
    // Cleared first: a minus is taken only at the start of the text.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

inline void shoot(QDialog* d, const QString& name)
{
    QDir().mkpath("screenshots");
    EXPECT_TRUE(d->grab().save("screenshots/" + name + ".png"));
}

// Cells of a recorded filter packet.
template <class Rec> Rec recordOf(const SCmd& c)
{
    Rec r{};
    EXPECT_EQ(c.payload.size(), 4u + sizeof(Rec));
    if (c.payload.size() == 4u + sizeof(Rec)) std::memcpy(&r, c.payload.data() + 4, sizeof(Rec));
    return r;
}

// One dialog: its command, kernel and code, a change made through its
// controls, and the record the change must give (seed cells masked).
struct SDialogCase {
    const char* name;
    flt4::fptrFilterCommand exec;
    fptrFilter4 kernel;
    uint8_t code;
    int32_t len;
    Driver change;
    std::vector<int32_t> cells;  // the expected record's cells
    int seedCell;                // -1: none; else a clock seed, not compared
    Driver reopen;               // checks the last-used values on the next open
};

template <class Form> Form* as(QDialog* d)
{
    Form* f = dynamic_cast<Form*>(d);
    EXPECT_TRUE(f);
    return f;
}

inline float valueOf(const fltWin::SNumRow& r) { return r.num.Value(); }

class FilterDialogs : public FilterTest {
protected:
    // Track bars and glyphs draw through the appearance, as in the program.
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    void SetUp() override
    {
        FilterTest::SetUp();
        fltGeometry::resetLast();
        fltRender::resetLast();
        Floor4::resetLast();
        fltWin::installFilterDialogs();
        filterMain.stroke.m_drawColor = 0x00C03020;
        filterMain.stroke.m_bgCol = 0x00F0E0D0;
        now = 1000;
        fltWin::tickSource() = [this] { return now; };
    }
    void TearDown() override
    {
        fltWin::showModal() = [](QDialog* d) { return d->exec(); };
        flt4::filterDialogs() = flt4::SFilterDialogs{};
        FilterTest::TearDown();
    }
    // The next dialog shown runs drive and answers its result.
    void driveWith(Driver drive)
    {
        fltWin::showModal() = [drive](QDialog* d) {
            d->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
            d->activateWindow();
            drive(d);
            return d->result();
        };
    }
    static Driver thenOK(Driver before)
    {
        return [before](QDialog* d) {
            before(d);
            QTest::mouseClick(static_cast<TFormFilter*>(d)->ButtonOK, Qt::LeftButton);
        };
    }
    static Driver thenCancel(Driver before)
    {
        return [before](QDialog* d) {
            before(d);
            QTest::mouseClick(static_cast<TFormFilter*>(d)->ButtonCancel, Qt::LeftButton);
        };
    }
    // Cancel after a preview changes and records nothing; OK records one
    // event with the case's cells and one undo step, with the kernel's
    // pixels; the next open shows the kept values.
    void checkCase(const SDialogCase& c)
    {
        SCOPED_TRACE(c.name);
        const Grid in = pattern(40, 30, true);
        auto r = rig(40, 30, in);
        flt4::clearRepeat();

        // Cancel after a preview: nothing changes, nothing recorded, no repeat target.
        uint32_t from = r.paper->eventMngr->curLength;
        const int32_t undos = r.paper->undoMngrEx->getUndoCnt();
        driveWith(thenCancel(c.change));
        EXPECT_FALSE(c.exec(*r.paper, r.flow.get(), 0, false));
        EXPECT_EQ(layerOf(r), in);
        EXPECT_TRUE(commandsFrom(*r.paper->eventMngr, from).empty());
        EXPECT_FALSE(flt4::canRepeatFilter());
        EXPECT_EQ(r.paper->undoMngrEx->getUndoCnt(), undos);

        // OK: the command applies and records the dialog's record.
        driveWith(thenOK([&c](QDialog* d) {
            c.change(d);
            shoot(d, c.name);
        }));
        ASSERT_TRUE(c.exec(*r.paper, r.flow.get(), 0, false));
        auto cmds = commandsFrom(*r.paper->eventMngr, from);
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].code, c.code);
        std::vector<uint8_t> rec(cmds[0].payload.begin() + 4, cmds[0].payload.end());
        ASSERT_EQ(rec.size(), size_t(c.len));
        for (size_t i = 0; i < c.cells.size(); ++i) {
            if (int(i) == c.seedCell) continue;
            int32_t v;
            std::memcpy(&v, rec.data() + 4 * i, 4);
            EXPECT_EQ(v, c.cells[i]) << "cell " << i;
        }
        EXPECT_TRUE(flt4::canRepeatFilter());
        EXPECT_EQ(r.paper->undoMngrEx->getUndoCnt(), undos + 1);

        // The same pixels as the kernel run directly with that record.
        auto k = rig(40, 30, in);
        ASSERT_TRUE(run(k, c.kernel, rec.data(), c.len));
        EXPECT_EQ(layerOf(r), layerOf(k));

        // The next open shows the kept values.
        driveWith(thenCancel(c.reopen));
        EXPECT_FALSE(c.exec(*r.paper, r.flow.get(), 0, false));
    }

    uint32_t now = 0;
};

}  // namespace filtertest
