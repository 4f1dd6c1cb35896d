/*
 * Builds the four preference pages and moves the profile's values into and out of their controls.
 * The constructor creates the controls, wires their signals, calls LoadProfile, and syncs each
 * number row's track bar. ButtonOKClick calls SaveProfile, which is the only place the profile's
 * settings fields are written. The exception is the Browse buttons for start files, whose dialog
 * folder points straight into the profile. The pages share one grid cell, and LstPageClick shows
 * only the selected one. FUpdateValue stops the number and track-bar change handlers from
 * re-entering each other.
 */
#include "shell/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "controls/graphic_trackbar.h"
#include "controls/num_controls.h"
#include "filters/dialogs/render_dialogs.h"
#include "platform/qt/qt_file_dialog.h"
#include "resources/string_ids.h"
#include "shell/app_profile.h"

using fltWin::str;

namespace DlgPref {

// For example, with a name "dir/a.xyz" whose extension does not belong to kind, and a default
// extension "e", the name becomes "dir/a.e". If no file exists under that name, field is cleared.
void keepExistingFile(std::string& field, const std::string& name, TOpenFilterType kind)
{
    std::string n = name;
    if (!n.empty()) {
        const std::filesystem::path p(n);
        if (!fileTypes::IsFilterExtension(p.extension().string(), kind)) {
            std::string ext;
            fileTypes::getDefaultExt(kind, ext);
            // When the kind has no default extension, the name keeps the extension it had.
            if (!ext.empty()) n = std::filesystem::path(p).replace_extension("." + ext).string();
        }
    }
    // Uses the error_code overload, so a bad path yields false instead of throwing, and field
    // becomes empty.
    std::error_code ec;
    field = !n.empty() && std::filesystem::is_regular_file(n, ec) ? n : std::string();
}

}  // namespace DlgPref

namespace {

// The order of this list is the combo box order, and the combo index is what mouseMBtnFunc stores.
constexpr int kMiddleButtonIds[] = {zbStr::S_PREF_MB_SCROLL,   zbStr::S_PREF_MB_ROTATE,   zbStr::S_PREF_MB_PENSIZE,
                                    zbStr::S_PREF_MB_LAYERMOVE, zbStr::S_PREF_MB_GRADIENT, zbStr::S_PREF_MB_RECTFILL,
                                    zbStr::S_PREF_MB_FREEFILL, zbStr::S_PREF_MB_SEEDFILL, zbStr::S_PREF_MB_RECTSEL,
                                    zbStr::S_PREF_MB_FREESEL,  zbStr::S_PREF_MB_WAND};
constexpr int kGridSizeDefault = 32;

// The widget is created with the string for id as its text and appended to l. The layout's widget
// becomes its parent.
template <class W> W* add(QLayout* l, int id)
{
    W* w = new W(str(id));
    l->addWidget(w);
    return w;
}

// The new QVBoxLayout is installed on the group box, so g->layout() returns a box layout. This is
// why callers can static_cast it to QBoxLayout.
QGroupBox* group(QVBoxLayout* page, int id)
{
    auto* g = new QGroupBox(str(id));
    page->addWidget(g);
    new QVBoxLayout(g);
    return g;
}

// label, edit, unit, track bar in one line.
void numberRow(fltWin::SNumRow& r, QLayout* into, int captionId, int unitId, float lo, float hi, float def)
{
    auto* line = new QHBoxLayout;
    r.label = new QLabel(str(captionId));
    r.edit = new TNumEdit;
    // Shows the number with no decimals.
    r.edit->SetFormatString(QStringLiteral("%1.0f"));
    r.edit->SetAlignment(Qt::AlignRight);
    r.edit->SetAssociate(&r.num);
    r.edit->setFixedSize(52, 20);
    r.label->setBuddy(r.edit);
    r.unit = new QLabel(str(unitId));
    r.unit->setFixedWidth(24);
    r.track = new TGraphicTrackbar;
    r.track->FocusControl = r.edit;
    r.track->setFixedSize(140, 12);
    // Sets range lo..hi and starts at def. The same def becomes the value the row treats as its
    // default.
    r.num.SetValues(nullptr, def, lo, hi);
    r.num.SetValueDefault(def);
    line->addWidget(r.label);
    line->addStretch();
    line->addWidget(r.edit);
    line->addWidget(r.unit);
    line->addSpacing(8);
    line->addWidget(r.track);
    // Only a box layout can take a nested layout. Every caller here passes a group box's
    // QVBoxLayout.
    if (auto* box = qobject_cast<QBoxLayout*>(into)) box->addLayout(line);
}

// Truncates toward zero. For example, 99.9 becomes 99 and -0.5 becomes 0.
int32_t trunc32(float v) { return int32_t(std::trunc(v)); }

}  // namespace

TFormPreference::TFormPreference(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_PREF_CAPTION));
    LstPage = new QListWidget;
    for (int id : {zbStr::S_PREF_PAGE_TOOL, zbStr::S_PREF_PAGE_CURSOR, zbStr::S_PREF_PAGE_CANVAS, zbStr::S_PREF_PAGE_START})
        LstPage->addItem(str(id));
    // A height hint of 18 gives each page entry a fixed row height. Width 0 leaves the width to
    // the list.
    for (int i = 0; i < LstPage->count(); ++i) LstPage->item(i)->setSizeHint(QSize(0, 18));
    LstPage->setFixedWidth(132);

    // All four pages go into the same cell (0, 0) and overlap. LstPageClick then shows only the
    // current one.
    auto* pages = new QGridLayout;
    std::array<QVBoxLayout*, 4> pl{};
    for (size_t i = 0; i < GrpPage.size(); ++i) {
        GrpPage[i] = new QWidget;
        pl[i] = new QVBoxLayout(GrpPage[i]);
        pl[i]->setContentsMargins(0, 0, 0, 0);
        // Every page keeps the room of the largest while hidden.
        QSizePolicy sp = GrpPage[i]->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        GrpPage[i]->setSizePolicy(sp);
        pages->addWidget(GrpPage[i], 0, 0);
    }

    // ---- tools
    {
        QGroupBox* g = group(pl[0], zbStr::S_PREF_PAGE_TOOL);
        QLayout* l = g->layout();
        auto* line = new QHBoxLayout;
        auto* lbl = new QLabel(str(zbStr::S_PREF_MBUTTON));
        CmbMButtonProc = new QComboBox;
        for (int id : kMiddleButtonIds) CmbMButtonProc->addItem(str(id));
        lbl->setBuddy(CmbMButtonProc);
        line->addWidget(lbl);
        line->addStretch();
        line->addWidget(CmbMButtonProc);
        // This is valid because group() installed a QVBoxLayout on g.
        static_cast<QBoxLayout*>(l)->addLayout(line);
        // The undo count ranges from 1 to 200, and 100 is the default. BtnInitializeClick restores
        // the same 100.
        numberRow(NumUndo, l, zbStr::S_PREF_UNDO, zbStr::S_PREF_UNIT_TIMES, 1, 200, 100);
        ChkRightButton = add<QCheckBox>(l, zbStr::S_PREF_RBUTTON);
        ChkUseGrabCtrl = add<QCheckBox>(l, zbStr::S_PREF_GRABCTRL);
        ChkToolFindNext = add<QCheckBox>(l, zbStr::S_PREF_FINDNEXT);
        ChkShortCut = add<QCheckBox>(l, zbStr::S_PREF_OLDSHORTCUT);
        ChkDrawToolAutoSave = add<QCheckBox>(l, zbStr::S_PREF_TOOLAUTOSAVE);
        ChkGrabToolDblClk = add<QCheckBox>(l, zbStr::S_PREF_GRABDBLCLK);
        ChkZoomToolDblClk = add<QCheckBox>(l, zbStr::S_PREF_ZOOMDBLCLK);
        QLayout* p = group(pl[0], zbStr::S_PREF_GRP_PALETTE)->layout();
        ChkExColor = add<QCheckBox>(p, zbStr::S_PREF_EXCOLOR);
        ChkAutoFreeHand = add<QCheckBox>(p, zbStr::S_PREF_AUTOFREEHAND);
        ChkVerticalPopup = add<QCheckBox>(p, zbStr::S_PREF_VERTPOPUP);
    }
    // ---- cursors and grid
    {
        QLayout* d = group(pl[1], zbStr::S_PREF_GRP_DRAWCURSOR)->layout();
        auto* radios = new QHBoxLayout;
        RadDrawCursorS = add<QRadioButton>(radios, zbStr::S_PREF_DRAWCURSOR_S);
        RadDrawCursorP = add<QRadioButton>(radios, zbStr::S_PREF_DRAWCURSOR_P);
        radios->addStretch();
        static_cast<QBoxLayout*>(d)->addLayout(radios);
        auto* path = new QHBoxLayout;
        EdtCursorPath = new QLineEdit;
        path->addWidget(EdtCursorPath);
        BtnCursorPath = add<QPushButton>(path, zbStr::S_PREF_BROWSE_B);
        static_cast<QBoxLayout*>(d)->addLayout(path);
        ChkBrushGhost = add<QCheckBox>(d, zbStr::S_PREF_BRUSHGHOST);
        ChkGhostCenter = add<QCheckBox>(d, zbStr::S_PREF_GHOSTCENTER);
        // The other tools' cursor choice is a radio group of its own.
        auto* og = group(pl[1], zbStr::S_PREF_GRP_OTHERCURSOR);
        auto* oradios = new QHBoxLayout;
        RadOtherCursorT = add<QRadioButton>(oradios, zbStr::S_PREF_OTHERCURSOR_T);
        RadOtherCursorE = add<QRadioButton>(oradios, zbStr::S_PREF_OTHERCURSOR_E);
        oradios->addStretch();
        static_cast<QBoxLayout*>(og->layout())->addLayout(oradios);
        QLayout* gl = group(pl[1], zbStr::S_PREF_GRP_GRID)->layout();
        // Grid width and height range from 2 to 500 pixels, and kGridSizeDefault is the start
        // value.
        numberRow(NumGridX, gl, zbStr::S_PREF_GRID_W, zbStr::S_PREF_UNIT_PX, 2, 500, kGridSizeDefault);
        numberRow(NumGridY, gl, zbStr::S_PREF_GRID_H, zbStr::S_PREF_UNIT_PX, 2, 500, kGridSizeDefault);
        auto* col = new QHBoxLayout;
        col->addWidget(new QLabel(str(zbStr::S_PREF_GRID_COLOR)));
        col->addStretch();
        CelGrid = new TColorCell;
        CelGrid->setFixedSize(52, 20);
        col->addWidget(CelGrid);
        // Empty unit and track places keep the cell under the edits.
        auto* unit = new QWidget;
        unit->setFixedWidth(24);
        col->addWidget(unit);
        col->addSpacing(8);
        auto* track = new QWidget;
        track->setFixedWidth(140);
        col->addWidget(track);
        static_cast<QBoxLayout*>(gl)->addLayout(col);
        // Opacity ranges from 1 to 100 percent, so the edit itself never offers 0. The loaded
        // value for alpha 0 is mapped to 50 to match.
        numberRow(NumGridOpaque, gl, zbStr::S_PREF_GRID_OPAQUE, zbStr::S_PREF_UNIT_PERCENT, 1, 100, 50);
        pl[1]->addStretch();
    }
    // ---- canvas
    {
        QLayout* c = group(pl[2], zbStr::S_PREF_PAGE_CANVAS)->layout();
        ChkDispScrollBar = add<QCheckBox>(c, zbStr::S_PREF_SCROLLBAR);
        ChkDispFullPath = add<QCheckBox>(c, zbStr::S_PREF_FULLPATH);
        ChkUseAutoScroll = add<QCheckBox>(c, zbStr::S_PREF_AUTOSCROLL);
        ChkForceDisp = add<QCheckBox>(c, zbStr::S_PREF_FORCEDISP);
        ChkAutoSize = add<QCheckBox>(c, zbStr::S_PREF_AUTOSIZE);
        // The two limits of the fit stand indented under it.
        auto* only = new QVBoxLayout;
        only->setContentsMargins(20, 0, 0, 0);
        ChkAutoSizeOnlyEvent = add<QCheckBox>(only, zbStr::S_PREF_AUTOSIZE_EVENT);
        ChkAutoSizeOnlyZoomOut = add<QCheckBox>(only, zbStr::S_PREF_AUTOSIZE_ZOOMOUT);
        static_cast<QBoxLayout*>(c)->addLayout(only);
        ChkPlayAntiOff = add<QCheckBox>(c, zbStr::S_PREF_PLAYANTIOFF);
        QLayout* s = group(pl[2], zbStr::S_PREF_GRP_SAVE)->layout();
        ChkSaveConfirm = add<QCheckBox>(s, zbStr::S_PREF_SAVECONFIRM);
        auto* psd = new QHBoxLayout;
        auto* lbl = add<QLabel>(psd, zbStr::S_PREF_PSDVER);
        CmbPSD = new QComboBox;
        // The combo index is the version minus 4. LoadProfile and SaveProfile rely on this offset.
        CmbPSD->addItems({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
        lbl->setBuddy(CmbPSD);
        psd->addWidget(CmbPSD);
        psd->addStretch();
        static_cast<QBoxLayout*>(s)->addLayout(psd);
        ChkPriorityFilePath = add<QCheckBox>(s, zbStr::S_PREF_PRIORITYPATH);
        ChkImageIOOtherPath = add<QCheckBox>(s, zbStr::S_PREF_OTHERPATH);
        pl[2]->addStretch();
    }
    // ---- start-up files
    {
        ChkUseLastFile = add<QCheckBox>(pl[3], zbStr::S_PREF_USELASTFILE);
        auto* quit = new QHBoxLayout;
        auto* lbl = add<QLabel>(quit, zbStr::S_PREF_SAVEASQUIT);
        CmbSaveAsQuit = new QComboBox;
        // The order of this list is the order PresetSaveAsQuit stores as an index.
        for (int id : {zbStr::S_PREF_QUIT_ASK, zbStr::S_PREF_QUIT_OVERWRITE, zbStr::S_PREF_QUIT_NOTHING})
            CmbSaveAsQuit->addItem(str(id));
        lbl->setBuddy(CmbSaveAsQuit);
        quit->addWidget(CmbSaveAsQuit);
        quit->addStretch();
        pl[3]->addLayout(quit);
        const struct {
            int group, button;
            TOpenFilterType kind;
        } rows[] = {{zbStr::S_PREF_GRP_PMT, zbStr::S_PREF_BTN_PMT, ofPenMethodsR},
                    {zbStr::S_PREF_GRP_PSH, zbStr::S_PREF_BTN_PSH, ofPenShapesR},
                    {zbStr::S_PREF_GRP_LPL, zbStr::S_PREF_BTN_LPL, ofColorPalettesR},
                    {zbStr::S_PREF_GRP_LGS, zbStr::S_PREF_BTN_LGS, ofGradientsR},
                    {zbStr::S_PREF_GRP_LTS, zbStr::S_PREF_BTN_LTS, ofScreenTonesR}};
        // rows has five entries, one per StartFiles slot.
        for (size_t i = 0; i < StartFiles.size(); ++i) {
            SStartFile& f = StartFiles[i];
            f.kind = rows[i].kind;
            f.group = new QGroupBox(str(rows[i].group));
            auto* line = new QHBoxLayout(f.group);
            f.edit = new QLineEdit;
            line->addWidget(f.edit);
            f.browse = add<QPushButton>(line, rows[i].button);
            pl[3]->addWidget(f.group);
            // Captures i by value, so each Browse button opens its own slot.
            connect(f.browse, &QPushButton::clicked, this, [this, i] { BtnStartFileClick(int(i)); });
        }
        pl[3]->addStretch();
    }

    BtnInitialize = new QPushButton(str(zbStr::S_PREF_INITIALIZE));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnInitialize);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto* top = new QHBoxLayout;
    top->addWidget(LstPage);
    top->addLayout(pages, 1);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(8, 8, 16, 8);
    all->addLayout(top);
    all->addLayout(buttons);
    // A fixed-size constraint pins the dialog to the layout's size hint, so the user cannot resize
    // it.
    all->setSizeConstraint(QLayout::SetFixedSize);

    // The default dialog passes the current path as both the path in and the initial name. Tests
    // may replace FileDialog after construction.
    FileDialog = [this](std::string& path, TOpenFilterType kind, std::string* folder) {
        const std::string name = path;
        return platform::execFileDialog(path, kind, name, nullptr, folder, this);
    };

    connect(LstPage, &QListWidget::currentRowChanged, this, [this] { LstPageClick(); });
    // Wires both directions of each number row. A change of the number updates the track bar, and
    // moving the track bar updates the number. Both go through ValueChange.
    for (fltWin::SNumRow* r : {&NumUndo, &NumGridX, &NumGridY, &NumGridOpaque}) {
        r->num.OnChange = [this, r](TNumMngr*) { ValueChange(&r->num); };
        r->track->OnChange = [this](TGraphicTrackbar* t) { ValueChange(t); };
    }
    // The brush-ghost box also lands in RadDrawCursorClick, because that handler sets
    // ChkGhostCenter's enabled state.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{RadDrawCursorS, RadDrawCursorP, ChkBrushGhost})
        connect(b, &QAbstractButton::toggled, this, [this] { RadDrawCursorClick(); });
    connect(ChkAutoSize, &QCheckBox::toggled, this, [this] { ChkAutoSizeClick(); });
    connect(ChkUseLastFile, &QCheckBox::toggled, this, [this] { ChkUseLastFileClick(); });
    connect(BtnInitialize, &QPushButton::clicked, this, [this] { BtnInitializeClick(); });
    connect(BtnCursorPath, &QPushButton::clicked, this, [this] { BtnPathClick(); });

    // Gives both combo boxes a defined index before the profile sets them.
    CmbMButtonProc->setCurrentIndex(0);
    CmbSaveAsQuit->setCurrentIndex(0);
    // Runs after the signals are connected, so loading triggers the same handlers as user edits.
    LoadProfile();
    LstPage->setCurrentRow(0);
    LstPageClick();
    // Syncs every track bar to its loaded number. This does not depend on whether SetValue raised
    // OnChange.
    for (fltWin::SNumRow* r : {&NumUndo, &NumGridX, &NumGridY, &NumGridOpaque}) ValueChange(&r->num);
}

bool TFormPreference::LoadProfile()
{
    const CAppProfile& p = appProfile();
    // A stored value out of range is clamped. For example, 20 selects the last entry, and -1
    // selects the first.
    CmbMButtonProc->setCurrentIndex(std::clamp(p.mouseMBtnFunc, 0, CmbMButtonProc->count() - 1));
    NumUndo.num.SetValue(float(p.undoMax));
    ChkRightButton->setChecked(p.useRBtnPicker);
    ChkUseGrabCtrl->setChecked(p.UseGrabCtrl);
    // The profile stores the opposite of this box. SaveProfile inverts it back.
    ChkToolFindNext->setChecked(!p.ToolFindNext);
    ChkShortCut->setChecked(p.UseOldShortCut);
    ChkDrawToolAutoSave->setChecked(p.DrawToolAutoSave);
    ChkGrabToolDblClk->setChecked(p.RotGrabDblClk);
    ChkZoomToolDblClk->setChecked(p.RotZoomDblClk);
    ChkExColor->setChecked(p.CellExchange);
    ChkAutoFreeHand->setChecked(p.AutoFreeHand);
    ChkVerticalPopup->setChecked(p.UseVertSlider);

    (p.DrawToolCursor == 1 ? RadDrawCursorP : RadDrawCursorS)->setChecked(true);
    EdtCursorPath->setText(QString::fromStdString(p.CursorFile));
    ChkBrushGhost->setChecked(p.BrushGhost);
    ChkGhostCenter->setChecked(p.ShowGhostCenter);
    (p.OtherToolCursor == 1 ? RadOtherCursorE : RadOtherCursorT)->setChecked(true);
    NumGridX.num.SetValue(float(p.gridSize.x));
    NumGridY.num.SetValue(float(p.gridSize.y));
    // The cell gets only the RGB part. The top byte, alpha, is edited as a percentage below.
    CelGrid->SetColor(p.GridColor & 0x00FFFFFFu);
    // An opacity of 0 would hide the grid altogether: it reads as half.
    const uint32_t alpha = p.GridColor >> 24;
    // For example, alpha 128 shows as 128 × 100 / 255 ≈ 50.2, and alpha 255 shows as 100.
    NumGridOpaque.num.SetValue(alpha == 0 ? 50.0f : float(alpha) * 100.0f / 255.0f);

    ChkDispScrollBar->setChecked(p.showScrollBar);
    ChkDispFullPath->setChecked(p.titleFullpath);
    ChkUseAutoScroll->setChecked(p.useAutoScroll);
    ChkForceDisp->setChecked(p.ForceDispParam);
    // EnbAutoSize is a bit set: 1 means fit on, 2 means only for events, and 4 means only when
    // zooming out. For example, 5 checks the first and third boxes.
    ChkAutoSize->setChecked(p.EnbAutoSize & 1u);
    ChkAutoSizeOnlyEvent->setChecked(p.EnbAutoSize & 2u);
    ChkAutoSizeOnlyZoomOut->setChecked(p.EnbAutoSize & 4u);
    ChkPlayAntiOff->setChecked(p.PlayAntiOff);
    ChkSaveConfirm->setChecked(!p.silentFileIO);
    // For example, psdSaveVer 5 selects index 1, and 9 clamps to index 2, which is saved back as
    // 6.
    CmbPSD->setCurrentIndex(std::clamp(p.psdSaveVer - 4, 0, CmbPSD->count() - 1));
    ChkPriorityFilePath->setChecked(p.FileIODir & 1u);
    // FileIODir is a bit set: 1 is the priority path and 2 is the image I/O path.
    ChkImageIOOtherPath->setChecked(p.FileIODir & 2u);

    ChkUseLastFile->setChecked(p.UseLastFile);
    CmbSaveAsQuit->setCurrentIndex(std::clamp(p.PresetSaveAsQuit, 0, CmbSaveAsQuit->count() - 1));
    const std::string* files[] = {&p.brushFile, &p.nibFile, &p.palFile, &p.gradFile, &p.toneFile};
    for (size_t i = 0; i < StartFiles.size(); ++i) StartFiles[i].edit->setText(QString::fromStdString(*files[i]));

    // setChecked emits toggled only when the state actually changes. These direct calls set the
    // enabled states even when a box kept its previous value.
    RadDrawCursorClick();
    ChkAutoSizeClick();
    ChkUseLastFileClick();
    return true;
}

bool TFormPreference::SaveProfile()
{
    CAppProfile& p = appProfile();
    p.mouseMBtnFunc = CmbMButtonProc->currentIndex();
    // The number is truncated before being stored, so a fractional edit value loses its fraction.
    p.undoMax = trunc32(NumUndo.num.Value());
    p.useRBtnPicker = ChkRightButton->isChecked();
    p.UseGrabCtrl = ChkUseGrabCtrl->isChecked();
    p.ToolFindNext = !ChkToolFindNext->isChecked();
    p.UseOldShortCut = ChkShortCut->isChecked();
    p.DrawToolAutoSave = ChkDrawToolAutoSave->isChecked();
    p.RotGrabDblClk = ChkGrabToolDblClk->isChecked();
    p.RotZoomDblClk = ChkZoomToolDblClk->isChecked();
    p.CellExchange = ChkExColor->isChecked();
    p.AutoFreeHand = ChkAutoFreeHand->isChecked();
    p.UseVertSlider = ChkVerticalPopup->isChecked();

    p.DrawToolCursor = RadDrawCursorP->isChecked() ? 1 : 0;
    // Keeps the cursor file only if it exists, possibly after its extension was replaced.
    // Otherwise the field is saved empty.
    DlgPref::keepExistingFile(p.CursorFile, EdtCursorPath->text().toStdString(), ofCursorR);
    p.BrushGhost = ChkBrushGhost->isChecked();
    p.ShowGhostCenter = ChkGhostCenter->isChecked();
    p.OtherToolCursor = RadOtherCursorE->isChecked() ? 1 : 0;
    p.gridSize.x = trunc32(NumGridX.num.Value());
    p.gridSize.y = trunc32(NumGridY.num.Value());
    // Adding 0.5 before truncating rounds to the nearest value. 50.2% gives 50.2 × 2.55 + 0.5 =
    // 128.5, which becomes 128, so a loaded 128 saves unchanged. The clamp holds the result to
    // 0..255.
    const uint32_t alpha = uint32_t(std::clamp(trunc32(NumGridOpaque.num.Value() * 255.0f / 100.0f + 0.5f), 0, 255));
    p.GridColor = (alpha << 24) | (CelGrid->Color() & 0x00FFFFFFu);

    p.showScrollBar = ChkDispScrollBar->isChecked();
    p.titleFullpath = ChkDispFullPath->isChecked();
    p.useAutoScroll = ChkUseAutoScroll->isChecked();
    p.ForceDispParam = ChkForceDisp->isChecked();
    // Packs the three boxes into the same bits that LoadProfile reads.
    p.EnbAutoSize = (ChkAutoSize->isChecked() ? 1u : 0u) | (ChkAutoSizeOnlyEvent->isChecked() ? 2u : 0u) |
                    (ChkAutoSizeOnlyZoomOut->isChecked() ? 4u : 0u);
    p.PlayAntiOff = ChkPlayAntiOff->isChecked();
    p.silentFileIO = !ChkSaveConfirm->isChecked();
    p.psdSaveVer = CmbPSD->currentIndex() + 4;
    p.FileIODir = (ChkPriorityFilePath->isChecked() ? 1u : 0u) | (ChkImageIOOtherPath->isChecked() ? 2u : 0u);

    p.UseLastFile = ChkUseLastFile->isChecked();
    p.PresetSaveAsQuit = CmbSaveAsQuit->currentIndex();
    std::string* files[] = {&p.brushFile, &p.nibFile, &p.palFile, &p.gradFile, &p.toneFile};
    // Each start file is checked against its own kind. A name that does not exist is stored as
    // empty.
    for (size_t i = 0; i < StartFiles.size(); ++i)
        DlgPref::keepExistingFile(*files[i], StartFiles[i].edit->text().toStdString(), StartFiles[i].kind);
    return true;
}

void TFormPreference::ButtonOKClick()
{
    TDialogBaseForm::ButtonOKClick();
    // The profile is written only on this OK path. Cancel never reaches SaveProfile.
    SaveProfile();
}

void TFormPreference::LstPageClick()
{
    const int cur = LstPage->currentRow();
    for (size_t i = 0; i < GrpPage.size(); ++i) {
        // Hidden pages are also disabled, so focus and mnemonics cannot reach controls the user
        // cannot see.
        GrpPage[i]->setVisible(int(i) == cur);
        GrpPage[i]->setEnabled(int(i) == cur);
    }
}

void TFormPreference::ValueChange(const void* Sender)
{
    // Setting one side of a row raises the other side's change handler. The flag turns that second
    // call into a no-op, so updates do not bounce back and forth.
    if (FUpdateValue) return;
    FUpdateValue = true;
    for (fltWin::SNumRow* r : {&NumUndo, &NumGridX, &NumGridY, &NumGridOpaque}) {
        // The sender is compared by address against both the track bar and the number manager of
        // each row, and only the matching row follows.
        if (Sender == r->track) r->numFollows();
        else if (Sender == &r->num) r->trackFollows();
    }
    FUpdateValue = false;
}

void TFormPreference::RadDrawCursorClick()
{
    // A cursor file stands in for the standard cursors only.
    const bool standard = RadDrawCursorS->isChecked();
    EdtCursorPath->setEnabled(standard);
    BtnCursorPath->setEnabled(standard);
    // The ghost-center option applies only while the brush ghost box is checked.
    ChkGhostCenter->setEnabled(ChkBrushGhost->isChecked());
}

void TFormPreference::ChkAutoSizeClick()
{
    ChkAutoSizeOnlyEvent->setEnabled(ChkAutoSize->isChecked());
    ChkAutoSizeOnlyZoomOut->setEnabled(ChkAutoSize->isChecked());
}

void TFormPreference::ChkUseLastFileClick()
{
    // The sets in use at exit become the start files: none is chosen here.
    for (SStartFile& f : StartFiles) f.group->setEnabled(!ChkUseLastFile->isChecked());
}

void TFormPreference::BtnInitializeClick()
{
    // Restores the dialog's built-in defaults in the controls only. Nothing reaches the profile
    // until OK.
    CmbMButtonProc->setCurrentIndex(0);
    NumUndo.num.SetValue(100);
    ChkRightButton->setChecked(true);
    ChkUseGrabCtrl->setChecked(true);
    ChkToolFindNext->setChecked(false);
    ChkShortCut->setChecked(false);
    ChkDrawToolAutoSave->setChecked(true);
    ChkGrabToolDblClk->setChecked(true);
    ChkZoomToolDblClk->setChecked(true);
    ChkExColor->setChecked(false);
    ChkAutoFreeHand->setChecked(false);
    ChkVerticalPopup->setChecked(true);

    RadDrawCursorS->setChecked(true);
    EdtCursorPath->clear();
    ChkBrushGhost->setChecked(false);
    ChkGhostCenter->setChecked(true);
    RadOtherCursorT->setChecked(true);
    NumGridX.num.SetValue(float(kGridSizeDefault));
    NumGridY.num.SetValue(float(kGridSizeDefault));
    CelGrid->SetColor(0);  // the opacity stays as it is

    ChkDispScrollBar->setChecked(false);
    ChkDispFullPath->setChecked(false);
    ChkUseAutoScroll->setChecked(false);
    ChkForceDisp->setChecked(false);
    ChkAutoSize->setChecked(true);
    ChkAutoSizeOnlyEvent->setChecked(true);
    ChkAutoSizeOnlyZoomOut->setChecked(true);
    ChkPlayAntiOff->setChecked(true);
    ChkSaveConfirm->setChecked(true);
    // Index 2 means PSD version 6.
    CmbPSD->setCurrentIndex(2);
    ChkPriorityFilePath->setChecked(true);
    ChkImageIOOtherPath->setChecked(false);

    ChkUseLastFile->setChecked(true);
    CmbSaveAsQuit->setCurrentIndex(0);
    for (SStartFile& f : StartFiles) f.edit->clear();
    // Updates the enabled states explicitly, for the same reason LoadProfile does.
    RadDrawCursorClick();
    ChkAutoSizeClick();
    ChkUseLastFileClick();
}

void TFormPreference::BtnPathClick()
{
    // The folder of the current entry; remembered for this dialog only (the
    // temporary folder of the profile is not a place to keep it).
    std::string path = EdtCursorPath->text().toStdString();
    // Browsing starts in the folder of the current entry. An empty entry gives an empty folder,
    // which leaves the choice to the file dialog.
    std::string folder = path.empty() ? std::string() : std::filesystem::path(path).parent_path().string();
    // The entry changes only when the dialog reports success. The folder variable is local, so any
    // folder the dialog remembers is discarded.
    if (FileDialog && FileDialog(path, ofCursorR, &folder)) EdtCursorPath->setText(QString::fromStdString(path));
}

void TFormPreference::BtnStartFileClick(int i)
{
    // Rejects an index outside the five slots.
    if (i < 0 || size_t(i) >= StartFiles.size()) return;
    CAppProfile& p = appProfile();
    SStartFile& f = StartFiles[size_t(i)];
    std::string* folder = nullptr;
    std::string path;
    // Both pen kinds share penPath. The start path comes from the profile's saved file, not from
    // the text in the edit.
    switch (f.kind) {
    case ofPenMethodsR: folder = &p.penPath, path = p.brushFile; break;
    case ofPenShapesR: folder = &p.penPath, path = p.nibFile; break;
    case ofColorPalettesR: folder = &p.palPath, path = p.palFile; break;
    case ofGradientsR: folder = &p.gradPath, path = p.gradFile; break;
    // Any other kind, including ofScreenTonesR, uses the tone folder and file.
    default: folder = &p.tonePath, path = p.toneFile; break;
    }
    // The profile's file field follows only on OK.
    if (FileDialog && FileDialog(path, f.kind, folder)) f.edit->setText(QString::fromStdString(path));
}

bool execPreferences(QWidget* parent, const std::function<int(QDialog*)>& show, const std::function<void()>& applied)
{
    TFormPreference dlg(parent);
    // The value returned by show or exec is ignored. applied runs after the dialog closes, whether
    // it closed with OK or Cancel.
    show ? show(&dlg) : dlg.exec();
    if (applied) applied();
    return true;
}
