// Test entry for programs that need a QApplication (always offscreen).
#include <QApplication>
#include <gtest/gtest.h>

#include "docwindow/print_commands.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No test asks the machine's print system: its plugin brings libraries
    // whose exit-time teardown can hang the process after the tests pass.
    printCmds::setPrinterProbe([] { return false; });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
