// The text tools: a click on the canvas opens the text window at that
// point of the active layer; the window previews the text in the document
// window in the drawing colour while the user types and chooses the font,
// further clicks on the canvas move it, and OK renders the text's coverage
// into the work image and commits it to the layer as paint, or to the
// active mask as a selection. The stream records the coverage itself, so a
// replay needs none of the fonts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>

#include "controls/base_forms.h"
#include "controls/num_controls.h"
#include "controls/num_mngr.h"
#include "raster/geometry.h"
#include "raster/mtc.h"

class TDrawWindow;
class QEvent;
class QTimer;
class QObject;
struct SLogFontW;

// What the text window keeps between runs (the profile's font section).
struct STextToolSettings {
    TPoint dlgPos{0, 0};
    sSize dlgSize{0, 0};
    std::string face;
    int32_t point = 0, spacing = 0, leading = 0, charset = -1;
    bool italic = false, bold = false, useFont = false, preview = true;
    std::string text = "Text Area";
};

class TFontWindow : public TDialogBaseForm {
    Q_OBJECT
public:
    explicit TFontWindow(TDrawWindow* target, QWidget* parent = nullptr);
    ~TFontWindow() override;

    void setDstPos(TPoint pos);
    void setTargetMask(bool on) { trgtMask = on; }
    bool isComboDropped() const;
    TPoint destination() const { return dstPos; }
    // The click hook of the modal run: a left press on the target window's
    // canvas moves the text there (and is taken).
    bool hookEvent(QObject* receiver, QEvent* event);

    // Renders the text into the work channel and shows it; answers the
    // count of glyphs drawn (0 for an empty text, -1 without a usable font).
    int32_t previewText();
    void erasePreview();
    void applyTextFont();
    void refresh();
    void ComboBox1Change();
    void ComboBox2Change();
    void ChkVertClick();
    void ButtonOKClick() override;
    void ButtonCancelClick();
    void finishTextWindow();
    // The text as the renderer reads it (line breaks as CR LF).
    std::u16string textForRender() const;

    QLabel* LabelF;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QLabel* LabelS;
    TNumEdit* EdtSize;
    TNumMngr NumSize;
    QLabel* LabelP;
    TNumEdit* EdtSpacing;
    TNumMngr NumSpacing;
    QLabel* LabelL;
    TNumEdit* EdtLeading;
    TNumMngr NumLeading;
    QLabel* Units[3] = {};
    QCheckBox* chkBoxItalic;
    QCheckBox* chkBoxBold;
    QCheckBox* ChkVert;
    QPlainTextEdit* memoText;
    QCheckBox* chkBoxUseFont;
    QCheckBox* chkBoxPreview;

    QString faceName;
    int32_t pointNum = 12, spacing = 0, leading = 0, charSet = 1;
    QFont curFont;
    bool dirty = false;
    sBox dirtyRect{};
    // Glyphs drawn by the last OK (0 when nothing was committed).
    int32_t committed = 0;

    // The rest after a move or resize step taken as its end (refreshes then).
    static constexpr int kSizeMoveRestMs = 200;
    QTimer* FSizeMoveEnd = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void fillFaces();
    void layoutControls();
    // Renders into the work channel at start (layer or paper coordinates).
    int32_t render(TPoint start, sBox& box, SLogFontW* lf);

    TDrawWindow* targetDW;
    TPoint dstPos{0, 0};
    bool trgtMask = false;
    TMTC previewTC;
    bool FLoading = false;
};

namespace textTool {

STextToolSettings& settings();
// The profile's link: read before the window opens, written when it closes.
struct SProfileLink {
    std::function<void(STextToolSettings&)> load;
    std::function<void(const STextToolSettings&)> save;
};
// Answers the link it replaced.
SProfileLink installProfile(SProfileLink link);

// Runs the window modally with the click hook; the main window installs its
// hooked modal loop, tests a driver of their own. The default runs a local
// loop until the window hides.
using THook = std::function<bool(QObject*, QEvent*)>;
using TRunModal = std::function<int(TFontWindow&, const THook&)>;
TRunModal& runModal();

// The left press of the text tools.
void textLDown(TDrawWindow* w, uint32_t shift, const TPoint* pos);

}  // namespace textTool
