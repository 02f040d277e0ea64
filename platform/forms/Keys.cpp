/*
 * Translates keys and modifiers between Qt and Windows virtual-key codes, in both directions.
 * Letters, digits and function keys are converted by arithmetic on contiguous ranges, the rest by
 * scanning two tables. The functions keep no state. Going from Qt, the keypad table is consulted
 * first when the keypad modifier is set; going back, the modifier is not part of the result.
 */
#include "platform/forms/Keys.h"

namespace forms {

namespace {
struct KeyPair {
    int qt;
    int vk;
};
// Order matters where two Qt keys share a code, because QtKeyOf returns the first match: Tab must
// stay before Backtab and Return before Enter.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, vk::Back},  {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},     {Qt::Key_Return, vk::Return},
    {Qt::Key_Enter, vk::Return},    {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control}, {Qt::Key_Alt, vk::Menu},
    {Qt::Key_Pause, vk::Pause},     {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Space, vk::Space},     {Qt::Key_PageUp, vk::Prior},
    {Qt::Key_PageDown, vk::Next},   {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},       {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},           {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},       {Qt::Key_Insert, vk::Insert},
    {Qt::Key_Delete, vk::Delete},   {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},           {Qt::Key_Minus, 189},
    {Qt::Key_Period, 190},          {Qt::Key_Slash, 191},
};
// The numeric keypad's operators have codes of their own: the windows give
// them commands (next and previous record) that the main keyboard's "+" and
// "-" must not trigger, since those are typed into values.
const KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, vk::Multiply}, {Qt::Key_Plus, vk::Add},      {Qt::Key_Minus, vk::Subtract},
    {Qt::Key_Period, vk::Decimal},    {Qt::Key_Comma, vk::Decimal}, {Qt::Key_Slash, vk::Divide},
};
} // namespace

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Must come before the general lookup, since both tables hold some of the same Qt keys:
    // Key_Plus gives 107 with the keypad modifier and 187 without it. A keypad key missing from
    // this table, such as a digit or Enter, falls through to the lookups below.
    if (modifiers & Qt::KeypadModifier)
        for (const auto& k : kKeypadKeys)
            if (k.qt == qtKey) return k.vk;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    // F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::F1 + (qtKey - Qt::Key_F1);
    for (const auto& k : kKeys)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

Qt::Key QtKeyOf(int virtualKey) {
    // Matches capital letters' codes; 'a' (97) is in no range or table and ends as Key_unknown.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<Qt::Key>(Qt::Key_A + (virtualKey - 'A'));
    if (virtualKey >= '0' && virtualKey <= '9')
        return static_cast<Qt::Key>(Qt::Key_0 + (virtualKey - '0'));
    if (virtualKey >= vk::F1 && virtualKey <= vk::F1 + 23)
        return static_cast<Qt::Key>(Qt::Key_F1 + (virtualKey - vk::F1));
    for (const auto& k : kKeys)
        if (k.vk == virtualKey) return static_cast<Qt::Key>(k.qt);
    // No code occurs in both tables, so searching this one second hides nothing.
    for (const auto& k : kKeypadKeys)
        if (k.vk == virtualKey) return static_cast<Qt::Key>(k.qt);
    return Qt::Key_unknown;
}

// Ctrl+Alt gives 2 + 4 = 6. Other modifiers, the keypad one included, are dropped, so ModifiersOf
// cannot bring them back.
int ShiftBitsOf(Qt::KeyboardModifiers modifiers) {
    int bits = 0;
    if (modifiers & Qt::ShiftModifier) bits |= ShiftMask;
    if (modifiers & Qt::ControlModifier) bits |= CtrlMask;
    if (modifiers & Qt::AltModifier) bits |= AltMask;
    return bits;
}

Qt::KeyboardModifiers ModifiersOf(int shiftBits) {
    Qt::KeyboardModifiers m;
    if (shiftBits & ShiftMask) m |= Qt::ShiftModifier;
    if (shiftBits & CtrlMask) m |= Qt::ControlModifier;
    if (shiftBits & AltMask) m |= Qt::AltModifier;
    return m;
}

} // namespace forms
