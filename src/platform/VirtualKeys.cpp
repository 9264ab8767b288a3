#include "VirtualKeys.h"

#include <iterator>

namespace {

constexpr int Keypad = int(Qt::KeypadModifier);

struct TKeyPair {
    uint8_t VirtualKey;
    int QtKey; // with Keypad for a keypad key
};

// Keys outside the runs of letters, digits and function keys. The first pair of a code gives its Qt key;
// the later ones are further Qt keys of the same key.
constexpr TKeyPair KeyPairs[] = {
    {0x08, Qt::Key_Backspace},
    {0x09, Qt::Key_Tab},
    {0x0D, Qt::Key_Return},
    {0x10, Qt::Key_Shift},
    {0x11, Qt::Key_Control},
    {0x12, Qt::Key_Alt},
    {0x13, Qt::Key_Pause},
    {0x14, Qt::Key_CapsLock},
    {0x1B, Qt::Key_Escape},
    {0x20, Qt::Key_Space},
    {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},
    {0x24, Qt::Key_Home},
    {0x25, Qt::Key_Left},
    {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},
    {0x28, Qt::Key_Down},
    {0x2C, Qt::Key_Print},
    {0x2D, Qt::Key_Insert},
    {0x2E, Qt::Key_Delete},
    {0x6A, Keypad | Qt::Key_Asterisk},
    {0x6B, Keypad | Qt::Key_Plus},
    {0x6D, Keypad | Qt::Key_Minus},
    {0x6E, Keypad | Qt::Key_Period},
    {0x6F, Keypad | Qt::Key_Slash},
    {0xBA, Qt::Key_Semicolon},
    {0xBB, Qt::Key_Equal},
    {0xBC, Qt::Key_Comma},
    {0xBD, Qt::Key_Minus},
    {0xBE, Qt::Key_Period},
    {0xBF, Qt::Key_Slash},
    {0xC0, Qt::Key_QuoteLeft},
    {0xDB, Qt::Key_BracketLeft},
    {0xDC, Qt::Key_Backslash},
    {0xDD, Qt::Key_BracketRight},
    {0xDE, Qt::Key_Apostrophe},
    // Shift+Tab and the keypad's Enter are the same keys.
    {0x09, Qt::Key_Backtab},
    {0x0D, Qt::Key_Enter},
    // The key that carries "+" whatever the layout; Qt names it by the character it types.
    {0xBB, Qt::Key_Plus},
};

} // namespace

uint16_t VirtualKeyOfQtKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    const bool keypad = Modifiers.testFlag(Qt::KeypadModifier);
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return uint16_t((keypad ? 0x60 : '0') + (Key - Qt::Key_0));
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return uint16_t('A' + (Key - Qt::Key_A));
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return uint16_t(0x70 + (Key - Qt::Key_F1));
    // A keypad key without a code of its own (its arrows and Enter) is the main key's.
    for (const int wanted : {keypad ? Keypad | Key : Key, Key})
        for (const TKeyPair& pair : KeyPairs)
            if (pair.QtKey == wanted) return pair.VirtualKey;
    return 0;
}

int QtKeyOfVirtualKey(uint8_t Key)
{
    if (Key >= '0' && Key <= '9') return Qt::Key_0 + (Key - '0');
    if (Key >= 'A' && Key <= 'Z') return Qt::Key_A + (Key - 'A');
    if (Key >= 0x60 && Key <= 0x69) return Keypad | (Qt::Key_0 + (Key - 0x60));
    if (Key >= 0x70 && Key <= 0x87) return Qt::Key_F1 + (Key - 0x70);
    for (const TKeyPair& pair : KeyPairs)
        if (pair.VirtualKey == Key) return pair.QtKey;
    return 0;
}
