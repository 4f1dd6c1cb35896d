/*
 * Drives the new-document dialog over a table of paper-size records and checks what it derives:
 * standard sizes turned into pixels, orientation, a typed size finding its combo entry, unit
 * conversion and its display, the resolution limit, combo keys and file-name filtering. Each test
 * builds the dialog through the Dialog helper and picks a size type by its combo row. It then
 * reads the results from the spin boxes, the group caption and value(), and for user settings from
 * the table the dialog writes back into.
 */
#include "shell/new_doc_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The table is a member so it outlives the dialog: edits to a user setting land in it and are read
// after dlg is reset.
struct Dialog {
    appPrf::TPaperSizeParam table[appPrf::kPaperSizeCount]{};
    std::unique_ptr<TFormNew> dlg;
    explicit Dialog(std::optional<QSize> clip = {})
    {
        // Every record starts 640 wide and 480 high, so any changed field shows a write by the
        // dialog.
        for (auto& p : table) p = {0, 72, 640, 480, 0};
        dlg = std::make_unique<TFormNew>(nullptr, table, clip);
    }
    // Combo rows differ from size types, since separators sit between the groups, so each row is
    // found through sizeTypeToItem.
    void select(TDocumentSizeType t) { dlg->CmbType->setCurrentIndex(newDoc::sizeTypeToItem(t)); }
    QString caption() const { return dlg->GrpImage->title(); }
};

TEST(NewDocumentDialog, StandardSizesAndOrientation)
{
    Dialog d;
    EXPECT_EQ(d.dlg->CmbType->currentIndex(), newDoc::sizeTypeToItem(dstUser1));
    d.select(dstA4);
    EXPECT_EQ(d.dlg->NumWidth->value(), 297);
    EXPECT_EQ(d.dlg->CmbWidth->currentIndex(), int(utmm));
    EXPECT_EQ(d.dlg->NumResolution->value(), 150);
    // A4 at 150 dpi: 297 / 25.4 × 150 = 1753.9, shown as 1754, and 210 mm gives 1240.
    EXPECT_TRUE(d.caption().contains(QStringLiteral("1754 × 1240"))) << d.caption().toStdString();
    EXPECT_TRUE(d.dlg->RadVertical->isEnabled());
    d.dlg->RadVertical->setChecked(true);
    EXPECT_EQ(d.dlg->NumWidth->value(), 210);
    // Whole numbers without trailing decimals.
    EXPECT_EQ(d.dlg->NumWidth->text(), QStringLiteral("210"));
    EXPECT_TRUE(d.caption().contains(QStringLiteral("1240 × 1754")));
    const TNewDocumentValue v = d.dlg->value();
    EXPECT_EQ(v.Width, 1240);
    EXPECT_EQ(v.Height, 1754);
    EXPECT_EQ(v.DPI, 150);

    d.dlg->show();
    d.dlg->grab().save(QStringLiteral("new_doc_dialog_a4.png"));
}

TEST(NewDocumentDialog, TypedSizeFindsItsEntryUnlessAUserSettingIsSelected)
{
    Dialog d;
    d.select(dstCustom);
    EXPECT_FALSE(d.dlg->RadVertical->isEnabled());
    d.dlg->NumResolution->setValue(150);
    d.dlg->NumWidth->setValue(1240);
    d.dlg->NumHeight->setValue(1754);
    // 1240 × 1754 at 150 dpi matches A4 upright, so the combo moves to A4 with Vertical checked.
    EXPECT_EQ(d.dlg->CmbType->currentIndex(), newDoc::sizeTypeToItem(dstA4));
    EXPECT_TRUE(d.dlg->RadVertical->isChecked());

    // A user setting stays selected and takes the edit, kept even on cancel.
    d.select(dstUser2);
    d.dlg->NumWidth->setValue(1000);
    d.dlg->RadTransparent->setChecked(true);
    EXPECT_EQ(d.dlg->CmbType->currentIndex(), newDoc::sizeTypeToItem(dstUser2));
    d.dlg->reject();
    d.dlg.reset();
    // The records are packed: read them by value.
    const float w2 = d.table[2].width, h2 = d.table[2].height, w1 = d.table[1].width;
    const int transparent = d.table[2].transparent;
    EXPECT_EQ(w2, 1000);
    EXPECT_EQ(h2, 480);
    EXPECT_EQ(transparent, 1);
    EXPECT_EQ(w1, 640);
}

TEST(NewDocumentDialog, UnitsLimitsKeysAndName)
{
    Dialog d;
    d.select(dstCustom);
    d.dlg->NumWidth->setValue(512);
    d.dlg->NumHeight->setValue(512);
    d.dlg->CmbWidth->setCurrentIndex(utmm);
    // 512 px at the records' 72 dpi is 512 / 72 × 25.4 = 180.622 mm.
    EXPECT_NEAR(d.dlg->NumWidth->value(), 180.62, 0.01);
    EXPECT_TRUE(d.caption().contains(QStringLiteral("512 × 512")));

    // A 20-inch side allows at most 500 pixels per inch.
    d.dlg->CmbWidth->setCurrentIndex(utinch);
    d.dlg->NumWidth->setValue(20);
    EXPECT_EQ(d.dlg->NumResolution->maximum(), 500);
    d.dlg->NumWidth->setValue(14);
    EXPECT_EQ(d.dlg->NumResolution->maximum(), 600);

    // The arrow keys step over the separators.
    d.select(dstCustom);
    d.dlg->CmbType->setFocus();
    QTest::keyClick(d.dlg->CmbType, Qt::Key_Down);
    EXPECT_EQ(d.dlg->CmbType->currentIndex(), newDoc::sizeTypeToItem(dstUser1));

    QTest::keyClicks(d.dlg->EdtFileName, QStringLiteral("a?b:c"));
    EXPECT_EQ(d.dlg->EdtFileName->text(), QStringLiteral("abc"));
}

// Sizes in the other units show six significant digits.
TEST(NewDocumentDialog, OtherUnitsShowSixSignificantDigits)
{
    Dialog d;
    d.select(dstCustom);
    d.dlg->NumWidth->setValue(512);
    const std::pair<TUnitType, const char*> cases[] = {{utinch, "7.11111"}, {utcm, "18.0622"}, {utmm, "180.622"}};
    for (const auto& [unit, shown] : cases) {
        // Going back to pixels first makes each unit convert 512 px afresh, giving 7.11111 in and
        // 18.0622 cm.
        d.dlg->CmbWidth->setCurrentIndex(utpixel);
        d.dlg->CmbWidth->setCurrentIndex(unit);
        EXPECT_EQ(d.dlg->NumWidth->text().toStdString(), shown);
    }
}

TEST(NewDocumentDialog, ClipboardImageOpensOnCustomWithItsSize)
{
    Dialog d(QSize(300, 200));
    EXPECT_EQ(d.dlg->CmbType->currentIndex(), 0);
    const TNewDocumentValue v = d.dlg->value();
    EXPECT_EQ(v.Width, 300);
    EXPECT_EQ(v.Height, 200);
}

}  // namespace
