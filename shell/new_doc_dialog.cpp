/*
 * Builds the new-document dialog and keeps its fields consistent. Every change of the size list,
 * an orientation button, a side, a unit or the resolution goes through DocumentSizeChange, which
 * raises FDocumentSizeChanging while it sets the other widgets so that their own signals do not
 * run it again. FWidth and FHeight hold each side in the unit it was last entered in
 * (FWidthUnitIndex, FHeightUnitIndex), so a unit switch only converts what is shown. While a user
 * setting is selected, UpdateUserSettings copies the shown values into FUserSettings, which the
 * destructor writes back to the profile table. execNewDocument runs the dialog, seeded with the
 * clipboard picture's size when there is one, and returns the result rounded to whole pixels.
 */
#include "shell/new_doc_dialog.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controls/base_forms.h"
#include "raster/mtc.h"
#include "recording/clipboard_exchange.h"
#include "shell/number_box.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace {

// Resource strings are read as UTF-8.
QString qs(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// The size list's text: the name, and for every size but custom its measure.
QString itemText(TDocumentSizeType t, const newDoc::TDocumentSize& s)
{
    // Custom has no fixed size, so its entry is the name alone; every other entry adds width, the
    // times string, height and the unit's short name, each number with up to five significant
    // digits (8.5 stays "8.5").
    QString text = qs(newDoc::sizeTextId(t));
    if (t == dstCustom) return text;
    return text + QStringLiteral("    ") +
           QString::asprintf("%0.5g %s %0.5g %s", double(s.width), zbRes::loadStr(zbStr::S_MAIN_TIMES),
                             double(s.height), zBUnit::unitShortName(s.unit));
}

}  // namespace

TFormNew::TFormNew(QWidget* parent, appPrf::TPaperSizeParam* userTable, std::optional<QSize> clipSize)
    : TDialogBaseForm(parent), FUserTable(userTable)
{
    setWindowTitle(qs(zbStr::S_NEWDOC_TITLE));
    // Each of the five user settings starts from its built-in entry and is replaced by the profile
    // record at index i + 1 when that record passes the checks below.
    for (int i = 0; i < 5; ++i) {
        newDoc::TDocumentSize& u = FUserSettings[i];
        u = newDoc::builtInSize(TDocumentSizeType(dstUser1 + i));
        if (FUserTable) {
            const appPrf::TPaperSizeParam& p = FUserTable[i + 1];
            // A record out of range falls back on the built-in one.
            if (p.unit >= utpixel && p.unit <= utmm && p.dpi >= 72 && p.dpi <= 600 && p.width > 0 && p.height > 0) {
                u = {TUnitType(p.unit), p.dpi, p.width, p.height, p.transparent != 0};
            }
        }
    }

    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    top->addLayout(form);
    EdtFileName = new QLineEdit(this);
    // Characters a file name cannot hold are not taken.
    EdtFileName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]*")), EdtFileName));
    form->addRow(qs(zbStr::S_NEWDOC_NAME), EdtFileName);

    CmbType = new QComboBox(this);
    CmbType->setMaxVisibleItems(16);
    // insertSeparator(item) puts the separator at the current end, so the list index and the item
    // index stay equal; itemToSizeType and sizeTypeToItem rely on that.
    for (int item = 0; item < newDoc::kItemCount; ++item) {
        const int t = newDoc::itemToSizeType(item);
        if (t < 0) {
            CmbType->insertSeparator(item);
            continue;
        }
        // User settings show their edited values, the other entries their built-in ones.
        const newDoc::TDocumentSize& s = newDoc::isUserSetting(TDocumentSizeType(t)) ? FUserSettings[t - dstUser1]
                                                                                       : newDoc::builtInSize(TDocumentSizeType(t));
        CmbType->addItem(itemText(TDocumentSizeType(t), s));
    }
    form->addRow(qs(zbStr::S_NEWDOC_SIZE), CmbType);
    auto* orient = new QHBoxLayout;
    RadHorizontal = new QRadioButton(qs(zbStr::S_NEWDOC_HORIZONTAL), this);
    RadVertical = new QRadioButton(qs(zbStr::S_NEWDOC_VERTICAL), this);
    RadHorizontal->setChecked(true);
    // Orientation starts disabled; the end of DocumentSizeChange enables it only while a standard
    // size is selected.
    RadHorizontal->setEnabled(false);
    RadVertical->setEnabled(false);
    orient->addWidget(RadHorizontal);
    orient->addWidget(RadVertical);
    form->addRow(QString(), orient);

    GrpImage = new QGroupBox(this);
    auto* grid = new QFormLayout(GrpImage);
    // Builds one side's row. The unit list's index is read directly as a TUnitType (widthUnit,
    // setCurrentIndex(e.unit)), so its four entries have to stay in the unit enum's order.
    auto side = [&](QDoubleSpinBox*& num, QComboBox*& cmb, int label) {
        auto* box = new TNumberBox(GrpImage);
        box->significant = 6;
        num = box;
        cmb = new QComboBox(GrpImage);
        for (int id : {zbStr::S_NEWDOC_UNIT_PIXEL, zbStr::S_NEWDOC_UNIT_INCH, zbStr::S_NEWDOC_UNIT_CM,
                       zbStr::S_NEWDOC_UNIT_MM})
            cmb->addItem(qs(id));
        auto* row = new QHBoxLayout;
        row->addWidget(num, 1);
        row->addWidget(cmb);
        grid->addRow(qs(label), row);
    };
    side(NumWidth, CmbWidth, zbStr::S_NEWDOC_WIDTH);
    side(NumHeight, CmbHeight, zbStr::S_NEWDOC_HEIGHT);
    NumResolution = new QDoubleSpinBox(GrpImage);
    NumResolution->setDecimals(0);
    NumResolution->setRange(zBUnit::kMinResolution, zBUnit::kMaxResolution);
    NumResolution->setValue(72);
    auto* resRow = new QHBoxLayout;
    resRow->addWidget(NumResolution, 1);
    resRow->addWidget(new QLabel(qs(zbStr::S_NEWDOC_PPI), GrpImage));
    grid->addRow(qs(zbStr::S_NEWDOC_RESOLUTION), resRow);
    top->addWidget(GrpImage);

    auto* bg = new QGroupBox(qs(zbStr::S_NEWDOC_BACKGROUND), this);
    auto* bgRow = new QHBoxLayout(bg);
    RadWhite = new QRadioButton(qs(zbStr::S_NEWDOC_WHITE), bg);
    RadTransparent = new QRadioButton(qs(zbStr::S_NEWDOC_TRANSPARENT), bg);
    RadWhite->setChecked(true);
    bgRow->addWidget(RadWhite);
    bgRow->addWidget(RadTransparent);
    top->addWidget(bg);
    auto* buttons = okCancelButtons(this);
    top->addWidget(buttons);

    // Creation: 512 x 512 pixels on custom.
    FDocumentSizeChanging = true;
    // Format and limits go before setValue so that 512 is not clamped to the box's previous range.
    for (QDoubleSpinBox* b : {NumWidth, NumHeight}) {
        setUnitFormat(b, utpixel);
        setLimits(b, utpixel, 72);
        b->setValue(512);
    }
    CmbType->setCurrentIndex(0);
    FDocumentSizeChanging = false;

    // Connected only after the initial values are in, so setting them above ran no handler.
    connect(CmbType, &QComboBox::currentIndexChanged, this, &TFormNew::CmbTypeChange);
    // A button reacts only when it becomes checked, so switching the exclusive pair runs
    // DocumentSizeChange once.
    for (QRadioButton* r : {RadHorizontal, RadVertical})
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            if (on) DocumentSizeChange(r);
        });
    for (QDoubleSpinBox* b : {NumWidth, NumHeight, NumResolution})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this, b] { DocumentSizeChange(b); });
    for (QComboBox* c : {CmbWidth, CmbHeight})
        connect(c, &QComboBox::currentIndexChanged, this, [this, c] { DocumentSizeChange(c); });
    // The background choice goes straight into the selected user setting; it does not touch the
    // size.
    connect(RadTransparent, &QRadioButton::toggled, this, [this] { UpdateUserSettings(); });

    // A clipboard picture gives a custom pixel size clamped to the allowed side range.
    // DocumentSizeChange(CmbType) then renews the resolution range and the title, but as the list
    // is the sender no match is searched, so the list stays on custom.
    if (clipSize && clipSize->width() > 0 && clipSize->height() > 0) {
        FWidth = float(std::clamp(clipSize->width(), zBUnit::kMinSidePixels, zBUnit::kMaxSidePixels));
        FHeight = float(std::clamp(clipSize->height(), zBUnit::kMinSidePixels, zBUnit::kMaxSidePixels));
        FDocumentSizeChanging = true;
        NumWidth->setValue(FWidth);
        NumHeight->setValue(FHeight);
        FDocumentSizeChanging = false;
        DocumentSizeChange(CmbType);
    } else {
        // This index change runs CmbTypeChange, which loads the first user setting into the
        // fields.
        CmbType->setCurrentIndex(newDoc::sizeTypeToItem(dstUser1));
    }
}

TFormNew::~TFormNew()
{
    // The user settings go back whichever button closed the dialog.
    if (!FUserTable) return;
    // Each record is rebuilt from its user setting, the transparent flag stored as 1 or 0.
    for (int i = 0; i < 5; ++i) {
        const newDoc::TDocumentSize& u = FUserSettings[i];
        FUserTable[i + 1] = {int32_t(u.unit), u.dpi, u.width, u.height, uint8_t(u.transparent ? 1 : 0)};
    }
}

void TFormNew::setName(const std::string& name) { EdtFileName->setText(QString::fromStdString(name)); }

TDocumentSizeType TFormNew::selectedType() const
{
    const int t = newDoc::itemToSizeType(CmbType->currentIndex());
    // A separator index or an empty selection (-1) counts as custom.
    return t < 0 ? dstCustom : TDocumentSizeType(t);
}

// max(0, ...) maps an empty selection (-1) to the first unit.
TUnitType TFormNew::widthUnit() const { return TUnitType(std::max(0, CmbWidth->currentIndex())); }
TUnitType TFormNew::heightUnit() const { return TUnitType(std::max(0, CmbHeight->currentIndex())); }

// Pixels are whole; the other units show six decimals.
void TFormNew::setUnitFormat(QDoubleSpinBox* box, TUnitType unit) { box->setDecimals(unit == utpixel ? 0 : 6); }

void TFormNew::setLimits(QDoubleSpinBox* box, TUnitType unit, float dpi)
{
    float lo = 0, hi = 0;
    zBUnit::getSizeRange(lo, hi, unit, dpi);
    box->setRange(lo, hi);
}

void TFormNew::CmbTypeChange(int index)
{
    // An unchanged index returns at once. DocumentSizeChange sets FTypeIndex before it moves the
    // list, so its own selection ends here.
    if (index == FTypeIndex) return;
    // On a separator the list takes one more step in the direction it came from. FTypeIndex takes
    // the separator's index first so the nested call sees a change: going down from item 0 to the
    // separator at 1 lands on item 2, the first user setting. The clamp keeps the step inside the
    // list.
    if (newDoc::itemToSizeType(index) < 0) {
        // A separator: move on in the direction of the move.
        const int next = index > FTypeIndex ? index + 1 : index - 1;
        FTypeIndex = index;
        CmbType->setCurrentIndex(std::clamp(next, 0, newDoc::kItemCount - 1));
        return;
    }
    FTypeIndex = index;
    DocumentSizeChange(CmbType);
}

void TFormNew::DocumentSizeChange(QObject* sender)
{
    // Re-entry guard: the widgets set below fire their own signals, which come back here and
    // return at once.
    if (FDocumentSizeChanging) return;
    FDocumentSizeChanging = true;
    const TDocumentSizeType type = selectedType();
    const bool orientable = newDoc::isStandardSize(type);
    float dpi = float(NumResolution->value());

    // Picking a size or an orientation loads the entry; a typed value only renews the side limits
    // for the current units and resolution.
    if (sender == CmbType || sender == RadHorizontal || sender == RadVertical) {
        if (type != dstCustom) {
            newDoc::TDocumentSize e = newDoc::builtInSize(type);
            // A user setting also brings back its background choice.
            if (newDoc::isUserSetting(type)) {
                e = FUserSettings[type - dstUser1];
                (e.transparent ? RadTransparent : RadWhite)->setChecked(true);
            }
            CmbWidth->setCurrentIndex(e.unit);
            CmbHeight->setCurrentIndex(e.unit);
            FWidthUnitIndex = FHeightUnitIndex = e.unit;
            dpi = float(e.dpi);
            // Entries keep the long side first, so vertical exchanges the sides; only standard
            // sizes turn.
            const bool turn = orientable && RadVertical->isChecked();
            FWidth = turn ? e.height : e.width;
            FHeight = turn ? e.width : e.height;
            // Format and limits go before the values, so the new value is not clamped to the old
            // unit's range.
            for (QDoubleSpinBox* b : {NumWidth, NumHeight}) {
                setUnitFormat(b, e.unit);
                setLimits(b, e.unit, dpi);
            }
            NumWidth->setValue(FWidth);
            NumHeight->setValue(FHeight);
            // The full range comes first, since the previous size may have narrowed it below the
            // entry's resolution.
            NumResolution->setRange(zBUnit::kMinResolution, zBUnit::kMaxResolution);
            NumResolution->setValue(dpi);
        }
    } else {
        setLimits(NumWidth, widthUnit(), dpi);
        setLimits(NumHeight, heightUnit(), dpi);
    }

    // The longer side keeps the resolution within 8 .. 10000 pixels.
    const float wIn = zBUnit::convertUnit(widthUnit(), utinch, float(NumWidth->value()), dpi);
    const float hIn = zBUnit::convertUnit(heightUnit(), utinch, float(NumHeight->value()), dpi);
    float rlo = 0, rhi = 0;
    // The range is rounded inwards to whole ppi; narrowing it may clamp the resolution, so it is
    // read again.
    zBUnit::getResolutionRange(rlo, rhi, std::max(wIn, hIn));
    NumResolution->setRange(std::ceil(rlo), std::floor(rhi));
    dpi = float(NumResolution->value());

    // Only the sender's side is read back, with its box's current unit; a resolution change reads
    // both sides.
    if (sender == NumResolution) {
        FWidth = float(NumWidth->value());
        FHeight = float(NumHeight->value());
        FWidthUnitIndex = widthUnit();
        FHeightUnitIndex = heightUnit();
    } else if (sender == NumWidth) {
        FWidth = float(NumWidth->value());
        FWidthUnitIndex = widthUnit();
    } else if (sender == NumHeight) {
        FHeight = float(NumHeight->value());
        FHeightUnitIndex = heightUnit();
    }
    // A unit change keeps the physical size; the stored value stays in its unit.
    if (sender == CmbWidth) {
        setUnitFormat(NumWidth, widthUnit());
        NumWidth->setValue(zBUnit::convertUnit(FWidthUnitIndex, widthUnit(), FWidth, dpi));
    } else if (sender == CmbHeight) {
        setUnitFormat(NumHeight, heightUnit());
        NumHeight->setValue(zBUnit::convertUnit(FHeightUnitIndex, heightUnit(), FHeight, dpi));
    }

    // The list follows typed values unless a user setting is selected, which keeps its entry while
    // it is edited. FTypeIndex is set first so that CmbTypeChange ignores the move; a match also
    // sets the orientation button, whose signal returns at the guard.
    if (sender != CmbType && (orientable || type == dstCustom)) {
        const newDoc::SSizeMatch m = newDoc::findSizeType(FWidth, FWidthUnitIndex, FHeight, FHeightUnitIndex, dpi);
        FTypeIndex = newDoc::sizeTypeToItem(m.type);
        CmbType->setCurrentIndex(FTypeIndex);
        if (m.type != dstCustom) (m.turned ? RadVertical : RadHorizontal)->setChecked(true);
    }
    // Orientation is offered for the size selected now, which the search above may have just
    // changed.
    const bool standard = newDoc::isStandardSize(selectedType());
    RadHorizontal->setEnabled(standard);
    RadVertical->setEnabled(standard);
    // The title shows the resulting pixel size, each side rounded from its own unit at the current
    // resolution.
    GrpImage->setTitle(QString::asprintf(zbRes::loadStr(zbStr::S_NEWDOC_IMAGE_SIZE),
                                         newDoc::roundedPixels(FWidth, FWidthUnitIndex, dpi),
                                         newDoc::roundedPixels(FHeight, FHeightUnitIndex, dpi)));
    // Cleared before UpdateUserSettings, which stores the values now shown.
    FDocumentSizeChanging = false;
    UpdateUserSettings();
}

void TFormNew::UpdateUserSettings()
{
    const TDocumentSizeType t = selectedType();
    // Only a selected user setting takes the edits.
    if (!newDoc::isUserSetting(t)) return;
    const float dpi = float(NumResolution->value());
    newDoc::TDocumentSize& u = FUserSettings[t - dstUser1];
    // Both sides are stored in the width's unit, each converted from the unit it was entered in;
    // the resolution is rounded to whole ppi.
    u.unit = widthUnit();
    u.dpi = int32_t(std::lround(dpi));
    u.width = zBUnit::convertUnit(FWidthUnitIndex, u.unit, FWidth, dpi);
    u.height = zBUnit::convertUnit(FHeightUnitIndex, u.unit, FHeight, dpi);
    u.transparent = RadTransparent->isChecked();
}

TNewDocumentValue TFormNew::value() const
{
    const float dpi = float(NumResolution->value());
    TNewDocumentValue v;
    v.Name = EdtFileName->text().toStdString();
    v.Width = newDoc::roundedPixels(FWidth, FWidthUnitIndex, dpi);
    v.Height = newDoc::roundedPixels(FHeight, FHeightUnitIndex, dpi);
    // Halves round up, as in roundedPixels.
    v.DPI = int(std::floor(dpi + 0.5f));
    v.Transparent = RadTransparent->isChecked();
    return v;
}

namespace {

// The size the clipboard's picture offers: this program's copy box when one
// came with it (a copied layer's picture is larger than what was
// selected), else the picture's own.
std::optional<QSize> clipboardPictureSize(QWidget* owner)
{
    const platform::TWindowHandle h(owner);
    if (!zbClip::canPasteImage(h)) return std::nullopt;
    // A copy box with a zero or negative side is passed over for the picture's own dimensions.
    if (sBox box{}; zbClip::pasteClipBox(h, box) && box.w > 0 && box.h > 0) return QSize(box.w, box.h);
    if (const std::unique_ptr<TMTC> img = zbClip::pasteImage(h))
        return QSize(int(img->m_dwWidth), int(img->m_dwHeight));
    return std::nullopt;
}

}  // namespace

bool execNewDocument(QWidget* parent, TNewDocumentValue& value, const std::function<int(QDialog*)>& show)
{
    // The dialog lives on the stack, so its destructor writes the user settings back to the
    // profile table when this function returns.
    TFormNew dlg(parent, appProfile().paperSizeTbl, clipboardPictureSize(parent));
    dlg.setName(value.Name);
    // A given show function replaces exec; its result is compared with QDialog::Accepted.
    if ((show ? show(&dlg) : dlg.exec()) != QDialog::Accepted) return false;
    value = dlg.value();
    return true;
}
