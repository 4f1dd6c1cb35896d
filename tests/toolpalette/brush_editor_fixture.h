// What the brush editor tests share: system colours and glyphs, a recording
// warning box, a scripted image chooser, a folder for files, and the real
// events a user gives the editor's controls.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/glyph_manager.h"
#include "controls/list_view.h"
#include "platform/fakes.h"
#include "platform/message_box.h"
#include "platform/scoped_install.h"
#include "toolpalette/brush_editor_parts.h"

namespace betest {

class EditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Appearance::initAppearance();
        initGlyphManager();
    }
    static void TearDownTestSuite()
    {
        finalGlyphManager();
        Appearance::finalAppearance();
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(QStringLiteral("screenshots"));
        brushEditorParts::chooseImageFile = [this](QWidget*, std::string& path) {
            if (nextImage.empty()) return false;
            path = nextImage;
            return true;
        };
    }
    void TearDown() override { brushEditorParts::chooseImageFile = nullptr; }

    std::string file(const char* name) const { return (dir.path() + QLatin1Char('/') + QLatin1String(name)).toStdString(); }
    // A black w x h picture (black paints fully) written as PNG.
    std::string blackPng(const char* name, int w, int h) const
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::black);
        const std::string p = file(name);
        EXPECT_TRUE(img.save(QString::fromStdString(p), "PNG"));
        return p;
    }
    static std::vector<char> bytes(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    static void type(QWidget* e, const QString& text)
    {
        QApplication::setActiveWindow(e->window());
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents();
        e->clearFocus();
    }
    // Text beyond the key table (Japanese) as one key event, after selecting all.
    static void typeText(QWidget* e, const QString& text)
    {
        QApplication::setActiveWindow(e->window());
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QKeyEvent k(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(e, &k);
        QTest::keyClick(e, Qt::Key_Return);
        e->clearFocus();
    }
    static void mouse(QWidget* w, QEvent::Type t, QPoint p, Qt::MouseButtons held)
    {
        const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), b, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void click(QWidget* w, QPoint p)
    {
        mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton);
        mouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton);
    }
    static void drag(QWidget* w, QPoint from, QPoint to)
    {
        mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
        mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    // A click on the shown part of item i of a list.
    static void clickItem(TzBListView& l, int i)
    {
        TRectL r{};
        l.GetItemRect(i, r);
        const int bottom = std::min(r.bottom, l.FInnerRect.bottom - l.FInnerRect.top);
        click(&l, QPoint(l.FInnerRect.left + (r.left + r.right) / 2, l.FInnerRect.top + (r.top + bottom) / 2));
    }

    std::shared_ptr<platform::FakeMessageBoxes> boxes = std::make_shared<platform::FakeMessageBoxes>();
    platform::Scoped<platform::IMessageBoxes> useBoxes{boxes};
    QTemporaryDir dir;
    std::string nextImage;  // what the image chooser answers ("": cancel)
};

}  // namespace betest
