/*
 * Imports one scanned page as a new document. newFromScanner closes the tablet for the whole
 * import and reopens it on the way out, then acquireToNewWindow runs acquireScanImage with the
 * main form's modal runner and turns its image into a new document. acquireScanImage opens a SANE
 * session, lists its devices under a wait cursor, lets the user pick one in TFormScanSource,
 * acquires frames from it and decodes them into one image.
 */
#include "shell/scan_import.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <cstdio>

#include "controls/base_forms.h"
#include "platform/qt/qt_cursor.h"
#include "platform/zb_config.h"
#include "raster/mtc.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/main_form.h"
#include "shell/main_form_docs.h"

namespace scanImport {

namespace {

QString qs(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

}  // namespace

TFormScanSource::TFormScanSource(QWidget* parent, const std::vector<saneDevice::SDeviceInfo>& devices)
    : TDialogBaseForm(parent), m_devices(devices)
{
    setWindowTitle(qs(zbStr::S_SCAN_SELECT_CAPTION));
    auto* lay = new QVBoxLayout(this);
    auto* label = new QLabel(qs(zbStr::S_SCAN_SELECT_LABEL), this);
    LstSource = new QListWidget(this);
    label->setBuddy(LstSource);
    for (const auto& d : m_devices)
        LstSource->addItem(QString::fromStdString(d.vendor + " " + d.model + " (" + d.name + ")"));
    // The first device is preselected, so accepting an untouched list chooses it.
    if (!m_devices.empty()) LstSource->setCurrentRow(0);
    auto* buttons = okCancelButtons(this);
    // A double click closes with OK, the same as the button.
    connect(LstSource, &QListWidget::itemDoubleClicked, this, [this] { done(mrOK); });
    lay->addWidget(label);
    lay->addWidget(LstSource);
    lay->addWidget(buttons);
    resize(360, 220);
}

std::string TFormScanSource::selected() const
{
    const int row = LstSource->currentRow();
    // Rows follow m_devices' order, so the row indexes it directly; no row, or one out of range,
    // gives an empty name.
    return row >= 0 && size_t(row) < m_devices.size() ? m_devices[size_t(row)].name : std::string();
}

std::string selectImageSource(QWidget* parent, const std::vector<saneDevice::SDeviceInfo>& devices,
                              const TShowModal& showModal)
{
    TFormScanSource form(parent, devices);
    return showModal(&form) == 1 ? form.selected() : std::string();
}

std::unique_ptr<TMTC> acquireScanImage(QWidget* parent, const TShowModal& showModal)
{
    saneDevice::TSaneSession session;
    std::vector<saneDevice::SDeviceInfo> devices;
    {
        platform::TWaitCursor wait;
        // A session that failed to open leaves the device list empty instead of stopping the
        // import.
        if (session.ok()) devices = session.devices();
    }
    // Without a device the choice shows an empty list. A cancelled choice, and
    // a scan that brings no image (cancelled, failed or unreadable), end the
    // import without a word.
    const std::string name = selectImageSource(parent, devices, showModal);
    if (name.empty()) return nullptr;
    std::vector<scanFrames::SFrame> frames;
    std::string error;
    saneDevice::EAcquire r;
    {
        platform::TWaitCursor wait;
        r = session.acquire(name, frames, error);
    }
    std::unique_ptr<TMTC> img;
    // Any acquire result other than acOK, or frames that do not decode, gives nullptr.
    if (r != saneDevice::acOK || scanFrames::decodeFrames(frames, img) != scanFrames::srOK) return nullptr;
    return img;
}

bool acquireToNewWindow(TMainForm& m)
{
    std::unique_ptr<TMTC> img = acquireScanImage(&m, [&m](QDialog* d) { return m.doShowModal(d); });
    return img && mainDocs::newImageDocument(m, *img, 0);
}

bool newFromScanner(TMainForm& m)
{
    // TabletOff closes the tablet and sets bDisableTablet on entry and undoes both in its
    // destructor, so a return or an exception still reopens the tablet.
    struct TabletOff {
        TMainForm& m;
        explicit TabletOff(TMainForm& f) : m(f)
        {
            m.closeTablet();
            m.bDisableTablet = true;
        }
        ~TabletOff()
        {
            m.bDisableTablet = false;
            m.openTablet();
        }
    } off(m);
    try {
        return acquireToNewWindow(m);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace scanImport
