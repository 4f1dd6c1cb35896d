#include "platform/qt/qt_virtual_keys.h"

#include "platform/virtual_keys.h"

namespace platform {

namespace {

struct KeyEntry {
    int qtKey;
    int vk;
    bool keypad;  // only with the keypad modifier
    // For a symbol two layouts put on different keys: only with Shift (1),
    // only without it (0), either way (-1).
    int shifted = -1;
};

// The one table from Qt keys to virtual keys. Letters and digits follow it
// by range (below).
constexpr KeyEntry kKeys[] = {
    {Qt::Key_Backspace, VK_BACK, false},
    {Qt::Key_Tab, VK_TAB, false},
    {Qt::Key_Backtab, VK_TAB, false},
    {Qt::Key_Clear, VK_CLEAR, false},
    {Qt::Key_Return, VK_RETURN, false},
    {Qt::Key_Enter, VK_RETURN, false},
    {Qt::Key_Shift, VK_SHIFT, false},
    {Qt::Key_Control, VK_CONTROL, false},
    {Qt::Key_Alt, VK_MENU, false},
    {Qt::Key_AltGr, VK_MENU, false},
    {Qt::Key_Pause, VK_PAUSE, false},
    {Qt::Key_CapsLock, VK_CAPITAL, false},
    {Qt::Key_Kana_Lock, VK_KANA, false},
    {Qt::Key_Hiragana_Katakana, VK_KANA, false},
    {Qt::Key_Kanji, VK_KANJI, false},
    {Qt::Key_Zenkaku_Hankaku, VK_KANJI, false},
    {Qt::Key_Escape, VK_ESCAPE, false},
    {Qt::Key_Henkan, VK_CONVERT, false},
    {Qt::Key_Muhenkan, VK_NONCONVERT, false},
    {Qt::Key_Space, VK_SPACE, false},
    {Qt::Key_PageUp, VK_PRIOR, false},
    {Qt::Key_PageDown, VK_NEXT, false},
    {Qt::Key_End, VK_END, false},
    {Qt::Key_Home, VK_HOME, false},
    {Qt::Key_Left, VK_LEFT, false},
    {Qt::Key_Up, VK_UP, false},
    {Qt::Key_Right, VK_RIGHT, false},
    {Qt::Key_Down, VK_DOWN, false},
    {Qt::Key_Select, VK_SELECT, false},
    {Qt::Key_Print, VK_SNAPSHOT, false},
    {Qt::Key_Insert, VK_INSERT, false},
    {Qt::Key_Delete, VK_DELETE, false},
    {Qt::Key_Help, VK_HELP, false},
    {Qt::Key_Meta, VK_LWIN, false},
    {Qt::Key_Super_L, VK_LWIN, false},
    {Qt::Key_Super_R, VK_RWIN, false},
    {Qt::Key_Menu, VK_APPS, false},
    {Qt::Key_NumLock, VK_NUMLOCK, false},
    {Qt::Key_ScrollLock, VK_SCROLL, false},
    // Numeric pad (digits are handled by range).
    {Qt::Key_Asterisk, VK_MULTIPLY, true},
    {Qt::Key_Plus, VK_ADD, true},
    {Qt::Key_Comma, VK_SEPARATOR, true},
    {Qt::Key_Minus, VK_SUBTRACT, true},
    {Qt::Key_Period, VK_DECIMAL, true},
    {Qt::Key_Slash, VK_DIVIDE, true},
    {Qt::Key_Enter, VK_RETURN, true},
    // Symbols by the keys that make them on the Japanese layout, unshifted
    // and shifted. "=" is the exception: unshifted it is the US face of the
    // key that carries "+", shifted the Japanese face of the one that
    // carries "-", so that Ctrl with either zooms the way its key says.
    {Qt::Key_Colon, VK_OEM_1, false},
    {Qt::Key_Asterisk, VK_OEM_1, false},
    {Qt::Key_Semicolon, VK_OEM_PLUS, false},
    {Qt::Key_Plus, VK_OEM_PLUS, false},
    {Qt::Key_Comma, VK_OEM_COMMA, false},
    {Qt::Key_Less, VK_OEM_COMMA, false},
    {Qt::Key_Minus, VK_OEM_MINUS, false},
    {Qt::Key_Equal, VK_OEM_MINUS, false, 1},
    {Qt::Key_Equal, VK_OEM_PLUS, false, 0},
    {Qt::Key_Period, VK_OEM_PERIOD, false},
    {Qt::Key_Greater, VK_OEM_PERIOD, false},
    {Qt::Key_Slash, VK_OEM_2, false},
    {Qt::Key_Question, VK_OEM_2, false},
    {Qt::Key_At, VK_OEM_3, false},
    {Qt::Key_QuoteLeft, VK_OEM_3, false},
    {Qt::Key_BracketLeft, VK_OEM_4, false},
    {Qt::Key_BraceLeft, VK_OEM_4, false},
    {Qt::Key_Backslash, VK_OEM_5, false},
    {Qt::Key_yen, VK_OEM_5, false},
    {Qt::Key_Bar, VK_OEM_5, false},
    {Qt::Key_BracketRight, VK_OEM_6, false},
    {Qt::Key_BraceRight, VK_OEM_6, false},
    {Qt::Key_AsciiCircum, VK_OEM_7, false},
    {Qt::Key_AsciiTilde, VK_OEM_7, false},
    {Qt::Key_Underscore, VK_OEM_102, false},
    {Qt::Key_Exclam, '1', false},
    {Qt::Key_QuoteDbl, '2', false},
    {Qt::Key_NumberSign, '3', false},
    {Qt::Key_Dollar, '4', false},
    {Qt::Key_Percent, '5', false},
    {Qt::Key_Ampersand, '6', false},
    {Qt::Key_Apostrophe, '7', false},
    {Qt::Key_ParenLeft, '8', false},
    {Qt::Key_ParenRight, '9', false},
};

}  // namespace

int qtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : qtKey;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
    if (keypad)
        for (const auto& e : kKeys)
            if (e.keypad && e.qtKey == qtKey) return e.vk;
    const int shift = modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0;
    for (const auto& e : kKeys)
        if (!e.keypad && e.qtKey == qtKey && (e.shifted < 0 || e.shifted == shift)) return e.vk;
    return 0;
}

}  // namespace platform
