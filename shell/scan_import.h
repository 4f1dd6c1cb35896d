// Importing a page from a scanner (SANE) as a new untitled document: the
// user picks a device from the ones the system lists, one page is acquired
// and becomes an opaque one-layer document of its pixel size.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/base_forms.h"
#include "platform/sane/sane_device.h"

class QListWidget;
class TMainForm;
class TMTC;

namespace scanImport {

// Shows a dialog modally; answers its result (1 OK, 2 cancel).
using TShowModal = std::function<int(QDialog*)>;

// The device choice: one row per device ("vendor model (name)").
class TFormScanSource : public TDialogBaseForm {
public:
    TFormScanSource(QWidget* parent, const std::vector<saneDevice::SDeviceInfo>& devices);
    // The chosen device's name; empty without a choice.
    std::string selected() const;

    QListWidget* LstSource = nullptr;

private:
    std::vector<saneDevice::SDeviceInfo> m_devices;
};

// The chosen device's name; empty on cancel.
std::string selectImageSource(QWidget* parent, const std::vector<saneDevice::SDeviceInfo>& devices,
                              const TShowModal& showModal);
// One page: nullptr when nothing was acquired. Cancelling is silent; no
// device, a device failure or an unreadable page is warned about.
std::unique_ptr<TMTC> acquireScanImage(QWidget* parent, const TShowModal& showModal);
// The page as a new window; false when none was made.
bool acquireToNewWindow(TMainForm& m);
// The File menu's command: the tablet is closed around the import and
// opened again afterwards, whatever happened.
bool newFromScanner(TMainForm& m);

}  // namespace scanImport
