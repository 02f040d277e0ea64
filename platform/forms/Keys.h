#pragma once
// Key codes and shift bits as the windows' key events carry them: Windows
// virtual-key codes, and Shift 1, Ctrl 2, Alt 4.

#include <Qt>

namespace forms {

namespace vk {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18;
inline constexpr int Pause = 19;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int Prior = 33;
inline constexpr int Next = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int Multiply = 106;
inline constexpr int Add = 107;
inline constexpr int Subtract = 109;
inline constexpr int Decimal = 110;
inline constexpr int Divide = 111;
inline constexpr int F1 = 112;
inline constexpr int F12 = 123;
} // namespace vk

inline constexpr int ShiftMask = 1;
inline constexpr int CtrlMask = 2;
inline constexpr int AltMask = 4;

// The virtual-key code of a Qt key (0 when it has none); the keypad modifier
// tells the numeric keypad's operators from the main keyboard's.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key of a virtual-key code (Qt::Key_unknown when none); a keypad
// code needs Qt::KeypadModifier besides.
Qt::Key QtKeyOf(int virtualKey);
// Shift bits of Qt modifiers.
int ShiftBitsOf(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ModifiersOf(int shiftBits);

} // namespace forms
