// Windows virtual-key codes of Qt keys, and back: what a key pressed here stands for in a module's
// shortcuts and in the tools that take keys by their virtual-key code.
#pragma once

#include <QtGlobal>
#include <cstdint>

// The virtual-key code of a Qt key; of Modifiers only Qt::KeypadModifier counts (the keypad's digits and
// operators have codes of their own). 0 for a key that has none.
uint16_t VirtualKeyOfQtKey(int Key, Qt::KeyboardModifiers Modifiers = {});

// The Qt key of a virtual-key code, with Qt::KeypadModifier for a keypad key; 0 for a code Qt has no key for.
int QtKeyOfVirtualKey(uint8_t Key);
