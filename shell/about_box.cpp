/*
 * Builds the About box and the memory figures it shows. The figures come from the texts of
 * /proc/meminfo and /proc/self/status plus the RLIMIT_AS limit: readMemoryState gathers them,
 * parseMemoryState turns them into an SMemoryState, and showMemory prints used and total through
 * formatMemorySize. The form is a frameless popup with its buttons hidden, so done(mrOK) is
 * reached by a key, by a click on the form or on any child through the event filter, or by losing
 * activation. FWasActive and the reset in showEvent decide when losing activation counts.
 */
#include "shell/about_box.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <sys/resource.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/main_status.h"

namespace DlgAbout {

std::string formatMemorySize(uint64_t n)
{
    char buf[64];
    // The GB case is tested first, so each later branch only sees values below one GiB.
    if (n >= 1073741824ull) std::snprintf(buf, sizeof buf, "%4.2f GB", double(n) / 1073741824.0);
    else if (n < 1024) std::snprintf(buf, sizeof buf, "%4d B", int(n));
    else if (n < 1048576) std::snprintf(buf, sizeof buf, "%4.2f KB", double(n) / 1024.0);
    else std::snprintf(buf, sizeof buf, "%4.2f MB", double(n) / 1048576.0);
    return buf;
}

namespace {

// The "Key:   123 kB" line's value in bytes; 0 when absent or malformed.
uint64_t kbField(const std::string& text, const char* key)
{
    // Only the first line that starts with the key followed directly by a colon counts. For
    // example "MemTotal:   16384 kB" gives 16384 << 10 = 16777216 bytes.
    std::istringstream in(text);
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, k.size(), k) != 0) continue;
        std::istringstream v(line.substr(k.size()));
        unsigned long long kb = 0;
        // A value above 2^54 kB would overflow when shifted left by 10, so it reads as 0, the same
        // as a malformed value.
        if (!(v >> kb) || kb > (~0ull >> 10)) return 0;
        return uint64_t(kb) << 10;
    }
    return 0;
}

// A missing or unreadable file gives empty text, and every field parsed from empty text stays 0.
std::string fileText(const char* path)
{
    std::ifstream f(path);
    std::ostringstream s;
    // The pseudo-files are small; a runaway one is cut.
    char buf[4096];
    size_t total = 0;
    // The limit is checked before each 4 KB read, so at most 1 MiB plus one chunk is kept.
    while (f && total < (1u << 20)) {
        f.read(buf, sizeof buf);
        s.write(buf, f.gcount());
        total += size_t(f.gcount());
    }
    return s.str();
}

}  // namespace

SMemoryState parseMemoryState(const std::string& meminfo, const std::string& status, uint64_t addressSpace)
{
    SMemoryState m;
    m.physTotal = kbField(meminfo, "MemTotal");
    // Available memory is capped at the total, so later subtractions of available from total
    // cannot wrap.
    m.physAvail = std::min(kbField(meminfo, "MemAvailable"), m.physTotal);
    m.pageTotal = kbField(meminfo, "SwapTotal");
    m.pageAvail = std::min(kbField(meminfo, "SwapFree"), m.pageTotal);
    m.virtTotal = addressSpace;
    const uint64_t used = kbField(status, "VmSize");
    // When VmSize is at least the address space, nothing is left, so the result is 0 rather than a
    // wrapped value.
    m.virtAvail = used < addressSpace ? addressSpace - used : 0;
    return m;
}

SMemoryState readMemoryState()
{
    // The process's address space: its limit, else the 47-bit user space.
    uint64_t space = 1ull << 47;
    rlimit rl{};
    // The limit replaces the 47-bit default only when it is set and smaller.
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && uint64_t(rl.rlim_cur) < space)
        space = uint64_t(rl.rlim_cur);
    return parseMemoryState(fileText("/proc/meminfo"), fileText("/proc/self/status"), space);
}

bool execAbout(QWidget* parent, const std::function<int(QDialog*)>& show)
{
    TFormAbout dlg(parent);
    // The show hook, when given, replaces exec, so a caller can drive the dialog and supply its
    // result.
    return (show ? show(&dlg) : dlg.exec()) == mrOK;
}

}  // namespace DlgAbout

namespace {

QString str(int id) { return QString::fromUtf8(zbRes::loadStr(id)); }

// Paints the form's FImage at its top-left corner. It holds a reference, so it draws the image as
// it is at paint time.
class TAboutImageBox : public QWidget {
public:
    TAboutImageBox(QWidget* parent, const QImage& img) : QWidget(parent), F(img) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, F); }

private:
    const QImage& F;
};

}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(str(zbStr::S_ABOUT_TITLE));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    SetDialogMode(dmOK);
    setFixedSize(382, 382);
    setAutoFillBackground(true);
    // With both buttons hidden, the box closes only through the key, mouse, filter and activation
    // handlers below.
    ButtonOK->hide();
    ButtonCancel->hide();

    // The picture on the window colour, in a box of its own size.
    const QImage pic = QImage(QStringLiteral(":/icons/lorvane-256.png")).convertToFormat(QImage::Format_ARGB32);
    // A missing picture leaves a blank 256x256 image of the window colour. Drawing the ARGB
    // picture over that colour blends its transparent parts into the background.
    FImage = QImage(pic.isNull() ? QSize(256, 256) : pic.size(), QImage::Format_ARGB32_Premultiplied);
    FImage.fill(palette().color(QPalette::Window));
    {
        QPainter p(&FImage);
        p.drawImage(0, 0, pic);
    }
    BoxImage = new TAboutImageBox(this, FImage);
    // Centred across the 382-pixel width: a 256-pixel image starts at x = (382 - 256) / 2 = 63.
    BoxImage->setGeometry((382 - FImage.width()) / 2, 12, FImage.width(), FImage.height());

    LblVersion = new QLabel(this);
    QFont f = LblVersion->font();
    f.setPointSize(f.pointSize() + 1);
    f.setBold(true);
    LblVersion->setFont(f);
    LblVersion->setText(str(zbStr::S_PRODUCT_NAME) + QLatin1Char(' ') + QString::fromStdString(mainStatus::getVersionString()));
    LblVersion->setAlignment(Qt::AlignCenter);
    LblVersion->setGeometry(8, 274, 366, 20);
    auto* note = new QLabel(str(zbStr::S_ABOUT_NOTE), this);
    note->setAlignment(Qt::AlignCenter);
    note->setGeometry(8, 296, 366, 16);
    // Adds a caption on the left and a right-aligned value label, and returns the value label. The
    // label shows a placeholder until showMemory fills it.
    auto row = [this](int captionId, int y) {
        auto* cap = new QLabel(str(captionId), this);
        cap->setGeometry(16, y, 176, 16);
        auto* v = new QLabel(QStringLiteral("0 KB / 0 KB"), this);
        v->setGeometry(192, y, 174, 16);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return v;
    };
    LblPhys = row(zbStr::S_ABOUT_PHYS, 320);
    LblVirtual = row(zbStr::S_ABOUT_VIRTUAL, 338);
    LblPageFile = row(zbStr::S_ABOUT_PAGEFILE, 356);
    // A click on the picture or any label closes the box as well.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The memory figures are read once, when the box is built, and are not refreshed while it is
    // open.
    showMemory(DlgAbout::readMemoryState());
}

void TFormAbout::showMemory(const DlgAbout::SMemoryState& m)
{
    // Used is total minus available, with available capped at total. For example 16 GiB total and
    // 4 GiB available show "12.00 GB" of "16.00 GB" through the table's format.
    auto text = [](uint64_t total, uint64_t avail) {
        return QString::asprintf(zbRes::loadStr(zbStr::S_ABOUT_MEM_FMT),
                                 DlgAbout::formatMemorySize(total - std::min(avail, total)).c_str(),
                                 DlgAbout::formatMemorySize(total).c_str());
    };
    LblPhys->setText(text(m.physTotal, m.physAvail));
    LblVirtual->setText(text(m.virtTotal, m.virtAvail));
    LblPageFile->setText(text(m.pageTotal, m.pageAvail));
}

void TFormAbout::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        done(mrOK);
        return;
    }
    TDialogBaseForm::keyPressEvent(e);
}

void TFormAbout::mousePressEvent(QMouseEvent*) { done(mrOK); }

bool TFormAbout::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        done(mrOK);
        // Consumes the press so the child does not also act on it.
        return true;
    }
    return TDialogBaseForm::eventFilter(o, e);
}

void TFormAbout::changeEvent(QEvent* e)
{
    TDialogBaseForm::changeEvent(e);
    // Losing activation closes it.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && result() == 0 &&
        FWasActive)
        done(mrOK);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FWasActive = true;
}

void TFormAbout::showEvent(QShowEvent* e)
{
    TDialogBaseForm::showEvent(e);
    // Clears the result left by an earlier close, so the deactivation test in changeEvent works
    // again when the box is shown anew.
    setResult(0);
}
