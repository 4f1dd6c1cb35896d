// Test entry for programs that need a QApplication: offscreen, but for the
// programs that run on an X server of their own (LORVANE_TEST_QPA=xcb, set by
// tests/CMakeLists.txt).
#include <QApplication>
#include <gtest/gtest.h>

#include "docwindow/print_commands.h"

int main(int argc, char** argv)
{
    const QByteArray own = qgetenv("LORVANE_TEST_QPA");
    qputenv("QT_QPA_PLATFORM", own.isEmpty() ? QByteArray("offscreen") : own);
    QApplication app(argc, argv);
    // No test asks the machine's print system: its plugin brings libraries
    // whose exit-time teardown can hang the process after the tests pass.
    printCmds::setPrinterProbe([] { return false; });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
