/*
 * Holds the installed cursor service, by default NoCursor, which ignores every request. The
 * exUtils wrappers always go through whatever install() last put in place.
 */
#include "platform/cursor.h"
#include "platform/scoped_install.h"

namespace platform {

namespace {
class NoCursor : public ICursor {
public:
    void setCursorById(int) override {}
};

}  // namespace

ICursor& cursor() { return ServiceSlot<ICursor, NoCursor>::get(); }

std::shared_ptr<ICursor> install(std::shared_ptr<ICursor> impl)
{
    return ServiceSlot<ICursor, NoCursor>::exchange(std::move(impl));
}

}  // namespace platform

namespace exUtils {
void setCursorById(int id) { platform::cursor().setCursorById(id); }
void setWaitCursor() { setCursorById(platform::IDC_WAIT); }
}  // namespace exUtils
