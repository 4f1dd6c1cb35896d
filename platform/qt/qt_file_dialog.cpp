/*
 * Builds the program's open and save dialogs from a file type by turning the type's filter text
 * into Qt name filters and adding a preview frame to the dialog's grid. The file chosen or typed
 * reaches selectionChange, which loads the thumbnail, size and modified time into the frame. The
 * preview check box writes the flag that bindPreviewSetting selects, so its state carries from one
 * dialog to the next. runDialog applies the caller's filter index and folder before exec and
 * writes them back only on a confirmed choice. The event-file variants add a check box whose state
 * is returned beside the path.
 */
#include "platform/qt/qt_file_dialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStandardPaths>

#include <cstring>

#include <cstdio>

#include "raster/scale_image.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace platform {

namespace {

QString strOf(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// The paint box: the button shadow colour with the preview image on it.
class PaintBox : public QWidget {
public:
    // Keeps a reference, not a copy, so each repaint shows the frame's prevTC as it was last
    // filled.
    PaintBox(QWidget* parent, const TMTC& img) : QWidget(parent), m_img(img) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (!m_img.isEnable()) return;
        // Copied row by row because TMTC rows are reached through seek; each pixel is taken as 4
        // bytes in ARGB32 layout.
        QImage q(m_img.m_dwWidth, m_img.m_dwHeight, QImage::Format_ARGB32);
        for (int32_t y = 0; y < m_img.m_dwHeight; ++y)
            std::memcpy(q.scanLine(y), m_img.seek(0, y), size_t(m_img.m_dwWidth) * 4);
        // Centred: the 126 x 126 image in the 128 x 128 box leaves a 1-pixel border of the Dark
        // colour.
        p.drawImage((width() - q.width()) / 2, (height() - q.height()) / 2, q);
    }

private:
    const TMTC& m_img;
};

bool g_runPreview = true;
bool* g_previewSetting = &g_runPreview;

// Reads and writes whichever flag bindPreviewSetting last chose.
bool& usePreview() { return *g_previewSetting; }

}  // namespace

// Passing nullptr goes back to the run's own flag, which keeps whatever value it last held.
void bindPreviewSetting(bool* setting) { g_previewSetting = setting ? setting : &g_runPreview; }

TOpenFrame::TOpenFrame(QWidget* parent) : QWidget(parent), prevTC(126, 126)
{
    setFixedWidth(170);  // room for the date in the fonts of this platform
    setMinimumHeight(252);
    prevTC.fillAll(0xFF000000);
    PaintBox1 = new PaintBox(this, prevTC);
    PaintBox1->setGeometry(0, 5, 128, 128);
    LabelSize = new QLabel(strOf(zbStr::S_FD_SIZE_DESIGN), this);
    LabelSize->setGeometry(0, 142, 170, 16);
    LabelUpdateTime = new QLabel(strOf(zbStr::S_FD_UPDATE_TIME_DESIGN), this);
    LabelUpdateTime->setGeometry(0, 166, 170, 16);
    CheckBoxPreview = new QCheckBox(strOf(zbStr::S_FD_PREVIEW), this);
    CheckBoxPreview->setGeometry(0, 186, 140, 18);
    CheckBoxPreview->setChecked(usePreview());
    // Starts disabled to match FenbPrev's initial false, so the first SetPreviewEnabled(true)
    // actually enables the widgets.
    PaintBox1->setEnabled(false);
    LabelSize->setEnabled(false);
    LabelUpdateTime->setEnabled(false);
}

// The filter text alternates description and pattern parts separated by '|'; they are read in
// pairs, and an unpaired trailing part is dropped. Example: "Bitmap (*.BMP)|*.BMP;*.DIB" becomes
// "Bitmap (*.bmp *.dib)".
QStringList qtNameFilters(TOpenFilterType type)
{
    std::string f;
    fileTypes::MakeFileFilter(type, f);
    const QStringList parts = QString::fromStdString(f).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        // The description's own pattern list gives way to the real one.
        if (desc.endsWith(')') && desc.lastIndexOf(" (") > 0) desc.truncate(desc.lastIndexOf(" ("));
        QString pats = parts[i + 1].toLower();
        pats.replace(';', ' ');
        out << desc + " (" + pats + ")";
    }
    return out;
}

CPrevFileDialog::CPrevFileDialog(QWidget* parent, TOpenFilterType type, const std::string& name)
    : QFileDialog(parent), m_type(type)
{
    // Non-native, so the preview frame can join the dialog's grid layout and its fileNameEdit and
    // buttonBox children can be found by name.
    setOption(QFileDialog::DontUseNativeDialog, true);
    const bool save = fileTypes::isSaveType(type);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    setNameFilters(qtNameFilters(type));
    followFilter();
    const fileTypes::TDialogKind kind = fileTypes::dialogKind(type);
    if (kind == fileTypes::dkOpenPreview || kind == fileTypes::dkSavePreview) {
        prevFrame = new TOpenFrame(this);
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(prevFrame, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
        connect(this, &QFileDialog::currentChanged, this, [this](const QString& p) { selectionChange(p); });
        connect(prevFrame->CheckBoxPreview, &QCheckBox::toggled, this, [this](bool on) {
            usePreview() = on;
            // Rerunning the selection with the last path redraws or blanks the thumbnail at once.
            selectionChange(pathPrev);
        });
    }
    // A typed name is previewed too; connected after the dialog's own
    // handler, so that its verdict on the Open button can be mended.
    if (!save)
        if (auto* edit = findChild<QLineEdit*>("fileNameEdit"))
            connect(edit, &QLineEdit::textChanged, this, [this] { nameTyped(); });
    if (save)
        connect(this, &QFileDialog::filterSelected, this, [this](const QString&) {
            // The suffix follows first, so typeChange rewrites the name with the newly chosen
            // filter's extension.
            followFilter();
            typeChange(filterIndex());
        });
    selectFile(QString::fromStdString(name));
}

QCheckBox* CPrevFileDialog::addEventCheckBox(const QString& caption)
{
    // Without a preview frame the box becomes a plain child of the dialog, and no geometry is set
    // for it.
    auto* box = new QCheckBox(caption, prevFrame ? static_cast<QWidget*>(prevFrame) : this);
    box->setChecked(false);
    // Placed near the frame's bottom: 252 - 23 = 229, below the preview check box at 186.
    if (prevFrame) box->setGeometry(0, prevFrame->minimumHeight() - 23, 140, 14 + 4);
    return box;
}

QString CPrevFileDialog::nameText() const
{
    const auto* edit = findChild<QLineEdit*>("fileNameEdit");
    return edit ? edit->text() : QString();
}

// indexOf gives -1 when no filter matches, so the result is then 0.
int32_t CPrevFileDialog::filterIndex() const { return int32_t(nameFilters().indexOf(selectedNameFilter())) + 1; }

void CPrevFileDialog::selectFilterIndex(int32_t index)
{
    const QStringList f = nameFilters();
    // An out-of-range index leaves the selection alone but still refreshes the suffix.
    if (index >= 1 && index <= f.size()) selectNameFilter(f[index - 1]);
    followFilter();
}

void CPrevFileDialog::followFilter()
{
    // A name typed without an extension takes the chosen type's, so that the
    // type decides the format written.
    std::string ext = fileTypes::DefaultExtensionForFilter(m_type, filterIndex());
    // A filter without an extension of its own falls back to the type's default; a leading dot is
    // stripped, so ".png" becomes "png".
    if (ext.empty()) fileTypes::getDefaultExt(m_type, ext);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    setDefaultSuffix(QString::fromStdString(ext));
}

void CPrevFileDialog::typeChange(int32_t index)
{
    // Only the file-name part is kept; a typed folder part is dropped when the text is rewritten.
    const QString name = QFileInfo(nameText()).fileName();
    if (name.isEmpty()) return;
    const std::string n = fileTypes::nameForFilter(name.toStdString(), m_type, index);
    if (auto* edit = findChild<QLineEdit*>("fileNameEdit")) edit->setText(QString::fromStdString(n));
}

void CPrevFileDialog::SetPreviewEnabled(bool b)
{
    // With no frame only the flag is kept; an unchanged value skips the widget calls.
    if (b == FenbPrev || !prevFrame) {
        FenbPrev = b;
        return;
    }
    FenbPrev = b;
    prevFrame->LabelSize->setEnabled(b);
    prevFrame->LabelUpdateTime->setEnabled(b);
    prevFrame->PaintBox1->setEnabled(b);
}

void CPrevFileDialog::selectionChange(const QString& path)
{
    if (!prevFrame) return;
    pathPrev = path;
    const QFileInfo info(path);
    // Folders and missing paths turn the preview off, as does a file whose modified time is
    // invalid.
    SetPreviewEnabled(info.exists() && info.isFile());
    QDateTime time;
    if (FenbPrev) {
        time = info.lastModified().toLocalTime();
        if (!time.isValid()) SetPreviewEnabled(false);
    }
    // FenbPrev is tested again after this step because loadPreview may itself turn the preview off
    // when loading fails.
    if (FenbPrev) {
        loadPreview();
    } else {
        prevFrame->prevTC.fillAll(0xFF000000);
    }
    if (FenbPrev) {
        char buf[128];
        // buf holds 128 bytes, and snprintf truncates any longer text.
        std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_FD_SIZE), imgSize.x, imgSize.y);
        prevFrame->LabelSize->setText(QString::fromUtf8(buf));
        const QDate d = time.date();
        const QTime t = time.time();
        std::snprintf(buf, sizeof buf, zbRes::loadStr(zbStr::S_FD_UPDATE_TIME), d.year(), d.month(), d.day(), t.hour(),
                      t.minute());
        prevFrame->LabelUpdateTime->setText(QString::fromUtf8(buf));
    } else {
        prevFrame->LabelSize->setText(strOf(zbStr::S_FD_SIZE_NONE));
        prevFrame->LabelUpdateTime->setText(strOf(zbStr::S_FD_UPDATE_TIME_NONE));
    }
    prevFrame->PaintBox1->update();
}

void CPrevFileDialog::nameTyped()
{
    const QString text = nameText();
    if (text.isEmpty()) return;
    // A relative name is resolved against the folder shown; an absolute one stands as typed.
    const QString path = QDir(directory()).absoluteFilePath(text);
    if (!QFileInfo(path).isFile()) return;
    // A file the chosen filter hides is still one the program opens by its
    // own extension: Open stays available for it.
    if (auto* box = findChild<QDialogButtonBox*>("buttonBox"))
        if (QPushButton* open = box->button(QDialogButtonBox::Open)) open->setEnabled(true);
    // Keystrokes that leave the path unchanged do not reload the preview.
    if (path != pathPrev) selectionChange(path);
}

void CPrevFileDialog::loadPreview()
{
    std::unique_ptr<TMTC> img;
    sSize size{0, 0};
    const bool ok = fileTypes::loadPreview(pathPrev.toStdString(), img, size);
    SetPreviewEnabled(ok);
    // On failure imgSize keeps its previous value, but the labels are not filled from it because
    // FenbPrev is then false.
    if (!ok) {
        prevFrame->prevTC.fillAll(0xFF000000);
        return;
    }
    imgSize = size;
    // The check box controls only the thumbnail: the size and time labels are still filled in when
    // it is off.
    if (prevFrame->CheckBoxPreview->isChecked())
        gutil::scaleImageToFit(&prevFrame->prevTC, img.get(), true, 0xFF000000);
    else
        prevFrame->prevTC.fillAll(0xFF000000);
}

QString startFolder(const std::string* lastFolder)
{
    if (lastFolder && !lastFolder->empty()) {
        const QString last = QString::fromStdString(*lastFolder);
        if (QFileInfo(last).isDir()) return last;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

namespace {

bool runDialog(CPrevFileDialog& dlg, std::string& path, int32_t* filterIndex, std::string* folder)
{
    const bool save = fileTypes::isSaveType(dlg.filterType());
    // The filter is set before the folder and name, so the suffix and nameForFilter both use the
    // caller's filter.
    if (filterIndex) dlg.selectFilterIndex(*filterIndex);
    dlg.setDirectory(startFolder(folder));
    // A save dialog's name takes the current filter's extension at once,
    // whether or not the caller keeps a filter index.
    if (save) {
        const QString name = QFileInfo(dlg.nameText()).fileName();
        if (!name.isEmpty())
            dlg.selectFile(QString::fromStdString(fileTypes::nameForFilter(name.toStdString(), dlg.filterType(),
                                                                          dlg.filterIndex())));
    }
    // Cancel, or an accept with no selection, leaves path, filterIndex and folder untouched.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    const QString chosen = dlg.selectedFiles().first();
    // An open dialog can be accepted with a typed name; anything that is not an existing file is
    // refused.
    if (!save && !QFileInfo(chosen).isFile()) return false;
    if (filterIndex) *filterIndex = dlg.filterIndex();
    // The stored folder is the chosen file's, so the next dialog opens there.
    if (folder) *folder = QFileInfo(chosen).absolutePath().toStdString();
    path = chosen.toStdString();
    return true;
}

}  // namespace

bool execFileDialog(std::string& path, TOpenFilterType type, const std::string& name, int32_t* filterIndex,
                    std::string* folder, QWidget* parent)
{
    CPrevFileDialog dlg(parent, type, name);
    return runDialog(dlg, path, filterIndex, folder);
}

namespace {

bool eventDialog(std::string& path, bool& flag, TOpenFilterType type, int captionId, const std::string& name,
                 int32_t* filterIndex, std::string* folder, QWidget* parent)
{
    // The name's last extension is dropped before it seeds the dialog; "a.b.c" gives "a.b".
    const std::string base = QFileInfo(QString::fromStdString(name)).completeBaseName().toStdString();
    CPrevFileDialog dlg(parent, type, base);
    QCheckBox* box = dlg.addEventCheckBox(strOf(captionId));
    if (!runDialog(dlg, path, filterIndex, folder)) return false;
    // The box is read only when the choice is confirmed; on cancel, flag keeps its old value.
    flag = box->isChecked();
    return true;
}

}  // namespace

bool execOpenEventDialog(std::string& path, bool& paused, const std::string& name, int32_t* filterIndex,
                         std::string* folder, QWidget* parent)
{
    return eventDialog(path, paused, ofEventsR, zbStr::S_FD_OPEN_PAUSED, name, filterIndex, folder, parent);
}

bool execSaveEventDialog(std::string& path, bool& guarded, const std::string& name, int32_t* filterIndex,
                         std::string* folder, QWidget* parent)
{
    return eventDialog(path, guarded, ofEventsW, zbStr::S_FD_SAVE_GUARDED, name, filterIndex, folder, parent);
}

}  // namespace platform
