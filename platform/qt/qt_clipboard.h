// The clipboard on QClipboard. Each format number becomes the MIME type of
// the format table; CF_DIB travels as image/bmp (the file header is added on
// the way out and taken off on the way in). Formats announced without data
// are rendered by the render procedure when another program (or this one)
// asks for them.
#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>

#include <map>

#include "platform/clipboard.h"

class QMimeData;

namespace platform {

class LorvaneMimeData;

class QtClipboard : public IClipboard {
public:
    QtClipboard();
    ~QtClipboard() override;
    // Asking the system is a round trip to the display server, and the menus
    // ask on every timer tick: an answer holds until the clipboard says it
    // changed, this side writes it, or a second has passed.
    bool hasFormat(int format) override;
    TWindowHandle owner() override;
    bool clear(TWindowHandle window) override;
    bool setData(TWindowHandle window, int format, const ClipBlock& data) override;
    bool setDelayed(TWindowHandle window, int format) override;
    std::optional<ClipBlock> data(int format) override;
    void setRenderProc(TClipRenderProc proc) override;

private:
    bool ours() const;
    bool put(TWindowHandle window, int format, const ClipBlock* data);

    QPointer<LorvaneMimeData> m_current;
    TWindowHandle m_owner = nullptr;
    std::shared_ptr<TClipRenderProc> m_render;
    std::map<int, bool> m_known;
    QElapsedTimer m_knownAge;
    QMetaObject::Connection m_watch;
};

}  // namespace platform
