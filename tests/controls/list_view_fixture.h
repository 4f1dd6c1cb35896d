// A shown host for list views and the centre of an item, as the list and
// preset list tests click them.
#pragma once

#include <QPoint>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/appearance_manager.h"
#include "controls/list_view.h"

struct ListViewHost : ::testing::Test {
    static void SetUpTestSuite() { Appearance::initAppearance(); }
    static void TearDownTestSuite() { Appearance::finalAppearance(); }
    QWidget host;
    void SetUp() override
    {
        host.resize(640, 400);
        host.show();
    }
    static QPoint cellCentre(TzBListView& l, int i)
    {
        TRectL r;
        l.GetItemRect(i, r);
        return QPoint(l.FInnerRect.left + (r.left + r.right) / 2, l.FInnerRect.top + (r.top + r.bottom) / 2);
    }
};
