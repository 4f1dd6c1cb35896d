/*
 * Creates a Qt implementation of each platform interface and installs each as a shared pointer of
 * its interface type, with the settings store first and the message boxes last.
 */
#include "platform/qt/qt_platform.h"

#include <memory>

#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_cursor.h"
#include "platform/qt/qt_key_state.h"
#include "platform/qt/qt_message_boxes.h"
#include "platform/qt/qt_registry_store.h"
#include "platform/qt/qt_screen.h"

namespace platform {

QtMessageBoxes& installQtPlatform()
{
    install(std::shared_ptr<IRegistryStore>(std::make_shared<QtRegistryStore>(QtRegistryStore::defaultPath())));
    install(std::shared_ptr<IClipboard>(std::make_shared<QtClipboard>()));
    install(std::shared_ptr<IKeyState>(std::make_shared<QtKeyState>()));
    install(std::shared_ptr<ICursor>(std::make_shared<QtCursor>()));
    install(std::shared_ptr<IScreen>(std::make_shared<QtScreen>()));
    // Held by name so that the returned reference is to the same object that was installed.
    auto boxes = std::make_shared<QtMessageBoxes>();
    install(std::shared_ptr<IMessageBoxes>(boxes));
    return *boxes;
}

}  // namespace platform
