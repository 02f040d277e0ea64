/*
 * Ties action codes to function keys and finds the button a pressed key fires. SetButtKeys writes
 * the key into each button's tag, and ButtFromKey later reads it back from there, so it must run
 * first.
 */
#include "circulation/desk/ButtonKeys.h"

#include "circulation/desk/LeadingNumber.h"
#include "common/TaggedStrings.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <array>
#include <cstdlib>

namespace kora::desk {

namespace {

// key is a Windows key code and place the slot in the key order, 1 to 9; key 0 means no key.
struct KeyPlace {
    int key = 0;
    int place = 0;
};

KeyPlace KeyOf(int code) {
    switch (code) {
    case 5:
        return {113, 1};
    case 13:
    case 15:
        return {114, 3};
    case 4:
    case 6:
    case 14:
        return {115, 4};
    case 7:
    case 16:
        return {116, 5};
    case 12:
        return {117, 6};
    case 2:
        return {118, 7};
    case 3:
        return {120, 9};
    default:
        return {};
    }
}

} // namespace

int ActionKey(int actionCode) {
    return KeyOf(actionCode).key;
}

int ButtFromKey(const std::vector<DeskButton>& buttons, int keyCode) {
    if (keyCode == 0) return -1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const DeskButton& b = buttons[i];
        if (LeadingNumber(GetParam(b.Tag, "KEY")) != keyCode) continue;
        if (!b.Visible) continue;
        // The first visible match decides: if it is disabled the search stops, while a hidden one
        // lets a later button with the same key answer.
        return b.Enabled ? static_cast<int>(i) : -1;
    }
    return -1;
}

void SetButtKeys(std::vector<DeskButton>& buttons, bool hideActions, bool mainHost) {
    std::array<int, 10> places{};
    places.fill(-1);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        DeskButton& b = buttons[i];
        const int code = LeadingNumber(b.Tag);
        if (code == 0) continue;
        const KeyPlace kp = KeyOf(code);
        if (kp.key == 0) vb::Raise(32000, "SetButtKeys", "Errore interno: SetButtKeys");
        // Codes sharing a key share a place, so with 13 and 15 both present the later button holds
        // place 3.
        places[static_cast<std::size_t>(kp.place)] = static_cast<int>(i);
        const std::string name = KeyName(kp.key);
        if (!name.empty()) b.Caption += " " + name;
        // Appended after the leading action code, which stays readable: "4" becomes "4#KEY#115". A
        // second call would append again.
        b.Tag += "#KEY#" + std::to_string(kp.key);
    }
    int p = 0;
    for (int place = 1; place <= 9; ++place) {
        const int index = places[static_cast<std::size_t>(place)];
        if (index <= 0) continue;
        DeskButton& b = buttons[static_cast<std::size_t>(index)];
        // Numbers run without gaps: places 1, 4 and 9 filled give 1, 2 and 3.
        b.Tag += "#TABINDEX#" + std::to_string(++p);
        if (hideActions)
            b.Visible = false;
        else
            b.ForeColor = (index == 1 && mainHost) ? 255 : 0;
    }
}

} // namespace kora::desk
