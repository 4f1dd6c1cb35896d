// Printing a document window's paper: the system print dialog, then the
// copies laid out by the window's print settings; and the print layout
// dialog with its sheet preview, from which the user may print. While the
// picture is taken the canvas colour is shown, the transparency pattern and
// the grid are left out; the paper's own settings come back afterwards.
#pragma once

#include <cstdint>
#include <functional>

#include <QImage>

#include "docwindow/print_layout.h"

class QDialog;
class QPrinter;
class QWidget;
class TPaper;

namespace printCmds {

// Shows a dialog modally; answers its result (1 OK / print, 2 cancel).
using TShowModal = std::function<int(QDialog*)>;

// The system lists at least one printer (the answer is kept a few seconds).
bool hasPrinter();
// Replaces the print system's answer to hasPrinter (nullptr: ask the print
// system again); answers the probe it replaced. Tests answer without loading
// the system's print plugin.
using TPrinterProbe = bool (*)();
TPrinterProbe setPrinterProbe(TPrinterProbe probe);
// The printer the print commands share (its choices are kept between prints).
QPrinter& appPrinter();

// The paper's view image as it prints: canvas colour shown, pattern and grid
// left out, opaque. The paper's settings are restored before it returns.
QImage printImageOf(TPaper& paper);

// Runs the print dialog on printer (through showModal), then prints. False
// after Cancel, for an empty paper, or when the print fails; a failed print
// is warned about.
bool PrintPaper(QWidget* parent, TPaper& paper, const TPrintValue& v, QPrinter& printer,
                const TShowModal& showModal);
// The print layout dialog for printer: it edits v (also when it ends with
// "settings done" without printing); its print button runs PrintPaper.
// False unless printed.
bool PrintPreview(QWidget* parent, TPaper& paper, TPrintValue& v, QPrinter& printer, const TShowModal& showModal);

}  // namespace printCmds
