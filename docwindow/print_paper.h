// Printing the composed document on a QPrinter with the document's print
// settings. The printer's page and printable area are read from the printer.
#pragma once

#include <cstdint>

#include "docwindow/print_layout.h"

class QImage;
class QPrinter;

namespace printPaper {

TPrintPage pageOf(QPrinter& printer);

// Prints the copies of view; false when nothing can be placed or the printer
// cannot be started or fails (a failed print is reported as such).
bool printImage(QPrinter& printer, const QImage& view, std::int32_t paperDpi, const TPrintValue& v);

}  // namespace printPaper
