// Standard cursors through Qt's override cursor. Like the original platform's
// cursor, a cursor set here lasts until the event loop runs again: a long
// operation shows the wait cursor, and the normal cursors come back once it
// returns to the loop.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QObject>

#include "platform/cursor.h"

namespace platform {

class QtCursor : public QObject, public ICursor {
public:
    ~QtCursor() override;
    void setCursorById(int id) override;

private:
    void restore();
    bool m_active = false;
    bool m_restorePending = false;
};

// The hourglass for the life of a long command, put back however it ends.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace platform
