// The About box: the product name and version, the program's picture and
// the machine's memory figures. It closes at the first key (Enter, Esc),
// click, or when it loses activation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QImage>

#include "controls/base_forms.h"

class QLabel;

namespace DlgAbout {

// Sizes as "%4d B", "%4.2f KB", "%4.2f MB" or "%4.2f GB".
std::string formatMemorySize(uint64_t n);

// Used and total bytes of physical memory, of the process's address space
// and of the swap space (the page file).
struct SMemoryState {
    uint64_t physTotal = 0, physAvail = 0;
    uint64_t virtTotal = 0, virtAvail = 0;
    uint64_t pageTotal = 0, pageAvail = 0;
};
// From the texts of /proc/meminfo and /proc/self/status; fields that are
// missing or malformed stay 0.
SMemoryState parseMemoryState(const std::string& meminfo, const std::string& status, uint64_t addressSpace);
SMemoryState readMemoryState();

}  // namespace DlgAbout

class TFormAbout : public TDialogBaseForm {
public:
    explicit TFormAbout(QWidget* parent = nullptr);

    QWidget* BoxImage;
    QLabel* LblVersion;
    QLabel* LblPhys;
    QLabel* LblVirtual;
    QLabel* LblPageFile;
    QImage FImage;

    void showMemory(const DlgAbout::SMemoryState& m);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool FWasActive = false;
};

namespace DlgAbout {
// Shows the box modally; true when it closed with result 1 (it always does).
bool execAbout(QWidget* parent, const std::function<int(QDialog*)>& show = {});
}  // namespace DlgAbout
