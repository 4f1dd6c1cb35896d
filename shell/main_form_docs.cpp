// Until the document window exists, the main window has no documents.
#include "shell/main_form_docs.h"

#include "shell/main_form.h"

namespace mainDocs {

SDocFacts activeFacts(const TMainForm&) { return {}; }
QWidget* activeClient(const TMainForm&) { return nullptr; }
void bindPalette(TMainForm&) {}
bool openFile(TMainForm&, const std::string&) { return false; }
QMdiSubWindow* newDocument(TMainForm&, int, int) { return nullptr; }
bool canUndo(TMainForm&, bool) { return false; }
void undo(TMainForm&, bool) {}
void switchPaintLevel(TMainForm&, evBrush::ePaintLevel) {}
void setZoom(TMainForm&, int, int) {}
void setRotation(TMainForm&, float) {}
bool keyAccelerator(TMainForm&, int, std::uint32_t, bool) { return false; }
void updateControls(TMainForm&) {}
void tabletPaint(TMainForm&, float, float, float) {}
void tabletStrokeEnd(TMainForm&, float, float) {}
void setAutoScroll(TMainForm&, bool) {}
void replayStep(TMainForm&) {}
void refreshPaletteViews(TMainForm&, bool) {}
void animateAllWindows(TMainForm&) {}
void activateWindow(TMainForm&, bool) {}

}  // namespace mainDocs
