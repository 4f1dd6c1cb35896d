// The File menu's print commands for the active document window: printer
// set-up, the print layout dialog and print. Each window keeps its own print
// layout (the copies across and down, fit or scale, centred or placed) as
// its own field; the printer and its choices are shared.
#pragma once

#include "docwindow/print_layout.h"

class TDrawWindow;
class TMainForm;

namespace mainPrint {

// A window's print layout: one copy at the document's resolution, centred,
// until the print dialog changes it.
TPrintValue& printValueOf(TDrawWindow& window);

// The system's page set-up for the shared printer; without a printer the
// warning that one must be set up. False when nothing was set.
bool printerSetup(TMainForm& m);
// The print layout dialog of the active window (printing from it prints).
bool printPreviewActive(TMainForm& m);
// The print dialog, then printing, for the active window.
bool printActive(TMainForm& m);

}  // namespace mainPrint
