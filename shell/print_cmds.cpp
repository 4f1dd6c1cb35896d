/*
 * Runs the File menu's print commands on the active document window. Each command finds that
 * window by casting the main form's active subwindow, answers false when there is none or it has
 * no paper, and passes the paper, the window's own print layout and the shared application printer
 * on, with dialogs shown through the main form's doShowModal.
 */
#include "shell/print_cmds.h"

#include <QPageSetupDialog>

#include "docwindow/draw_window.h"
#include "docwindow/print_commands.h"
#include "platform/zb_config.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/main_form.h"

namespace mainPrint {

namespace {

TDrawWindow* activeWindow(TMainForm& m) { return qobject_cast<TDrawWindow*>(m.activeSubWindow()); }

printCmds::TShowModal modalOf(TMainForm& m)
{
    return [&m](QDialog* d) { return m.doShowModal(d); };
}

}  // namespace

TPrintValue& printValueOf(TDrawWindow& window) { return window.FPrintValue; }

bool printerSetup(TMainForm& m)
{
    if (!printCmds::hasPrinter()) {
        zbConfig::showWarning(zbRes::loadString(zbStr::S_CMD_NO_PRINTER));
        return false;
    }
    QPageSetupDialog dlg(&printCmds::appPrinter(), &m);
    // Only a dialog result of 1 counts as a new set-up.
    return m.doShowModal(&dlg) == 1;
}

bool printPreviewActive(TMainForm& m)
{
    TDrawWindow* dw = activeWindow(m);
    if (!dw || !dw->paper()) return false;
    return printCmds::PrintPreview(&m, *dw->paper(), printValueOf(*dw), printCmds::appPrinter(), modalOf(m));
}

bool printActive(TMainForm& m)
{
    TDrawWindow* dw = activeWindow(m);
    if (!dw || !dw->paper()) return false;
    return printCmds::PrintPaper(&m, *dw->paper(), printValueOf(*dw), printCmds::appPrinter(), modalOf(m));
}

}  // namespace mainPrint
