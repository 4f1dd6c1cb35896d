// Qt keys to the program's virtual-key numbers (platform/virtual_keys.h).
#pragma once

#include <Qt>

namespace platform {

// The virtual key of a Qt key (Qt::Key) with its modifiers (the keypad
// modifier picks the numeric-pad keys); 0 when the table has none.
// Symbols map as on the Japanese 106/109-key layout.
int qtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace platform
