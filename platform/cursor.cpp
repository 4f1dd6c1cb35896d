#include "platform/cursor.h"

namespace platform {

namespace {
class NoCursor : public ICursor {
public:
    void setCursorById(int) override {}
};

std::shared_ptr<ICursor>& slot()
{
    static std::shared_ptr<ICursor> p;
    return p;
}
}  // namespace

ICursor& cursor()
{
    auto& p = slot();
    if (!p) p = std::make_shared<NoCursor>();
    return *p;
}

std::shared_ptr<ICursor> install(std::shared_ptr<ICursor> impl)
{
    auto old = std::move(slot());
    slot() = std::move(impl);
    return old;
}

}  // namespace platform

namespace exUtils {
void setCursorById(int id) { platform::cursor().setCursorById(id); }
void setWaitCursor() { setCursorById(platform::IDC_WAIT); }
}  // namespace exUtils
