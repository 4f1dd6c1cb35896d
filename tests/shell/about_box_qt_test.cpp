// The About box: its texts, its memory figures, and that the first key or
// click closes it.
#include "shell/about_box.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AboutBox, MemorySizesInTheirUnits)
{
    // Sizes below 1024 are shown in bytes, padded to four characters. 1073741823 is one byte short
    // of 1 GB, so it stays in MB and rounds to 1024.00. 1536 / 1024 gives 1.50 KB.
    struct Case {
        uint64_t n;
        const char* text;
    } cases[] = {{0, "   0 B"},          {1023, "1023 B"},           {1024, "1.00 KB"},
                 {1536, "1.50 KB"},      {1048576, "1.00 MB"},       {1073741823, "1024.00 MB"},
                 {1073741824, "1.00 GB"}, {6442450944ull, "6.00 GB"}};
    for (const Case& c : cases) EXPECT_EQ(DlgAbout::formatMemorySize(c.n), c.text) << c.n;
}

TEST(AboutBox, MemoryStateFromTheSystemTexts)
{
    const std::string meminfo = "MemTotal:       16384 kB\nMemFree: 100 kB\nMemAvailable:    4096 kB\n"
                                "SwapTotal:       2048 kB\nSwapFree:        2048 kB\n";
    // The arguments are the system memory text, the process status text and the address-space
    // size. kB values become bytes by shifting left 10. physAvail comes from MemAvailable, and the
    // 100 kB MemFree line does not count.
    const DlgAbout::SMemoryState m = DlgAbout::parseMemoryState(meminfo, "Name: x\nVmSize:\t  1024 kB\n", 1ull << 30);
    EXPECT_EQ(m.physTotal, 16384ull << 10);
    EXPECT_EQ(m.physAvail, 4096ull << 10);
    EXPECT_EQ(m.pageTotal, 2048ull << 10);
    EXPECT_EQ(m.pageAvail, 2048ull << 10);
    // Virtual availability is the address space minus VmSize: 1 GiB minus 1 MiB.
    EXPECT_EQ(m.virtAvail, (1ull << 30) - (1024ull << 10));
    // Missing or broken fields read as 0; available never exceeds the total.
    const DlgAbout::SMemoryState bad =
        DlgAbout::parseMemoryState("MemTotal: x kB\nMemAvailable: 99999999999999999999 kB\n", "", 0);
    // A non-numeric total reads as 0. The oversized available figure also ends at 0, which keeps
    // it from exceeding the total.
    EXPECT_EQ(bad.physTotal, 0u);
    EXPECT_EQ(bad.physAvail, 0u);

    TFormAbout box;
    box.showMemory(m);
    // Each label shows used over total: 16384 - 4096 = 12288 kB, which is 12.00 MB of 16.00 MB,
    // and the swap shows 2048 - 2048 = 0, printed as padded bytes.
    EXPECT_EQ(box.LblPhys->text(), QStringLiteral("12.00 MB / 16.00 MB"));
    EXPECT_EQ(box.LblPageFile->text(), QStringLiteral("   0 B / 2.00 MB"));
}

TEST(AboutBox, ShowsTheVersionAndClosesAtTheFirstKeyOrClick)
{
    // how picks the closing input: 0 Escape, 1 Return, 2 a click on the image, 3 a click on the
    // memory label. Case 0 also saves a screenshot next to the test binary first.
    for (int how = 0; how < 4; ++how) {
        SCOPED_TRACE(how);
        EXPECT_TRUE(DlgAbout::execAbout(nullptr, [how](QDialog* dlg) {
            auto* d = static_cast<TFormAbout*>(dlg);
            d->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
            EXPECT_EQ(d->windowTitle(), QStringLiteral("バージョン情報"));
            EXPECT_EQ(d->size(), QSize(382, 382));
            EXPECT_TRUE(d->LblVersion->text().startsWith(QStringLiteral("Lorvane 5.")));
            EXPECT_TRUE(d->LblVersion->font().bold());
            if (how == 0) d->grab().save(QCoreApplication::applicationDirPath() + "/about_box.png");
            switch (how) {
            case 0: QTest::keyClick(d, Qt::Key_Escape); break;
            case 1: QTest::keyClick(d, Qt::Key_Return); break;
            case 2: QTest::mouseClick(d->BoxImage, Qt::LeftButton, {}, QPoint(10, 10)); break;
            default: QTest::mouseClick(d->LblPhys, Qt::LeftButton, {}, QPoint(2, 2)); break;
            }
            // Whichever input is used, the dialog must already be hidden before result() is
            // returned to execAbout.
            EXPECT_FALSE(d->isVisible());
            return d->result();
        }));
    }
}

}  // namespace
