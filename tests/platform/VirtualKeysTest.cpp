#include "platform/ShortCuts.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

constexpr int Keypad = int(Qt::KeypadModifier);

// A key as Qt reports it (Keypad: the event carries Qt::KeypadModifier), its code, and the Qt key the code
// gives back: a key with two Qt names (Shift+Tab, the keypad's Enter, "+") gives back the first.
TEST(VirtualKeys, QtKeysAndTheirCodes)
{
    const struct {
        int Key;
        bool Keypad;
        uint16_t Code;
        int Back; // with Keypad for a keypad key; 0 for no way back
    } cases[] = {
        {Qt::Key_A, false, 'A', Qt::Key_A},
        {Qt::Key_Z, false, 'Z', Qt::Key_Z},
        {Qt::Key_0, false, '0', Qt::Key_0},
        {Qt::Key_9, false, '9', Qt::Key_9},
        {Qt::Key_0, true, 0x60, Keypad | Qt::Key_0},
        {Qt::Key_7, true, 0x67, Keypad | Qt::Key_7},
        {Qt::Key_F1, false, 0x70, Qt::Key_F1},
        {Qt::Key_F24, false, 0x87, Qt::Key_F24},
        {Qt::Key_Backspace, false, 0x08, Qt::Key_Backspace},
        {Qt::Key_Tab, false, 0x09, Qt::Key_Tab},
        {Qt::Key_Backtab, false, 0x09, Qt::Key_Tab},
        {Qt::Key_Return, false, 0x0D, Qt::Key_Return},
        {Qt::Key_Enter, true, 0x0D, Qt::Key_Return},
        {Qt::Key_Shift, false, 0x10, Qt::Key_Shift},
        {Qt::Key_Control, false, 0x11, Qt::Key_Control},
        {Qt::Key_Alt, false, 0x12, Qt::Key_Alt},
        {Qt::Key_Pause, false, 0x13, Qt::Key_Pause},
        {Qt::Key_CapsLock, false, 0x14, Qt::Key_CapsLock},
        {Qt::Key_Escape, false, 0x1B, Qt::Key_Escape},
        {Qt::Key_Space, false, 0x20, Qt::Key_Space},
        {Qt::Key_PageUp, false, 0x21, Qt::Key_PageUp},
        {Qt::Key_PageDown, false, 0x22, Qt::Key_PageDown},
        {Qt::Key_End, false, 0x23, Qt::Key_End},
        {Qt::Key_Home, false, 0x24, Qt::Key_Home},
        {Qt::Key_Home, true, 0x24, Qt::Key_Home},
        {Qt::Key_Left, false, 0x25, Qt::Key_Left},
        {Qt::Key_Up, false, 0x26, Qt::Key_Up},
        {Qt::Key_Right, false, 0x27, Qt::Key_Right},
        {Qt::Key_Down, true, 0x28, Qt::Key_Down},
        {Qt::Key_Print, false, 0x2C, Qt::Key_Print},
        {Qt::Key_Insert, false, 0x2D, Qt::Key_Insert},
        {Qt::Key_Delete, false, 0x2E, Qt::Key_Delete},
        {Qt::Key_Asterisk, true, 0x6A, Keypad | Qt::Key_Asterisk},
        {Qt::Key_Plus, true, 0x6B, Keypad | Qt::Key_Plus},
        {Qt::Key_Minus, true, 0x6D, Keypad | Qt::Key_Minus},
        {Qt::Key_Period, true, 0x6E, Keypad | Qt::Key_Period},
        {Qt::Key_Slash, true, 0x6F, Keypad | Qt::Key_Slash},
        {Qt::Key_Semicolon, false, 0xBA, Qt::Key_Semicolon},
        {Qt::Key_Equal, false, 0xBB, Qt::Key_Equal},
        {Qt::Key_Plus, false, 0xBB, Qt::Key_Equal},
        {Qt::Key_Comma, false, 0xBC, Qt::Key_Comma},
        {Qt::Key_Minus, false, 0xBD, Qt::Key_Minus},
        {Qt::Key_Period, false, 0xBE, Qt::Key_Period},
        {Qt::Key_Slash, false, 0xBF, Qt::Key_Slash},
        {Qt::Key_QuoteLeft, false, 0xC0, Qt::Key_QuoteLeft},
        {Qt::Key_BracketLeft, false, 0xDB, Qt::Key_BracketLeft},
        {Qt::Key_Backslash, false, 0xDC, Qt::Key_Backslash},
        {Qt::Key_BracketRight, false, 0xDD, Qt::Key_BracketRight},
        {Qt::Key_Apostrophe, false, 0xDE, Qt::Key_Apostrophe},
        // The character a shifted digit types names no key of its own.
        {Qt::Key_Asterisk, false, 0, 0},
        {Qt::Key_Exclam, false, 0, 0},
        {Qt::Key_unknown, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Key << (c.Keypad ? " on the keypad" : ""));
        EXPECT_EQ(VirtualKeyOfQtKey(c.Key, c.Keypad ? Qt::KeypadModifier : Qt::NoModifier), c.Code);
        // The other modifiers do not change the key.
        EXPECT_EQ(VirtualKeyOfQtKey(c.Key, (c.Keypad ? Qt::KeypadModifier : Qt::NoModifier) | Qt::ShiftModifier | Qt::ControlModifier),
                  c.Code);
        if (c.Code) {
            EXPECT_EQ(QtKeyOfVirtualKey(uint8_t(c.Code)), c.Back);
        }
    }
}

// Every key a shortcut can name is one a person can press: its Qt key gives the same code back, so a
// shortcut read from a module is pressed as it was written.
TEST(VirtualKeys, EveryNamedKeyHasAQtKey)
{
    for (int code = 1; code < 256; ++code) {
        if (KeyNameOf(uint8_t(code)).isEmpty()) continue;
        SCOPED_TRACE(KeyNameOf(uint8_t(code)).toStdString());
        const int key = QtKeyOfVirtualKey(uint8_t(code));
        ASSERT_NE(key, 0);
        EXPECT_EQ(VirtualKeyOfQtKey(key & ~Keypad, Qt::KeyboardModifiers(key & Keypad)), code);
    }
}

} // namespace
