#pragma once
// The keys of the desk's action buttons: which button a key fires, and the
// function keys, captions and key order the request slip's buttons get.

#include <string>
#include <vector>

namespace kora::desk {

// What the desk knows of one action button: its caption and its tag
// ("<action>#KEY#<code>#TABINDEX#<n>"), and whether it shows and responds.
struct DeskButton {
    std::string Caption;
    std::string Tag;
    bool Visible = true;
    bool Enabled = true;
    int ForeColor = 0;
};

// Index of the first visible button whose KEY is keyCode, when it is also
// enabled; -1 for none, for a disabled one, and for key code 0.
int ButtFromKey(const std::vector<DeskButton>& buttons, int keyCode);

// Gives every button with an action code its key (caption "Prestito [F4]",
// tag "#KEY#115") and its place in the key order ("#TABINDEX#<n>"). With
// hideActions the buttons are hidden (an outside client's enquiry);
// otherwise button 1 is red in the main program. An action code outside
// the table raises 32000 "Errore interno: SetButtKeys".
void SetButtKeys(std::vector<DeskButton>& buttons, bool hideActions, bool mainHost);

// The function key of an action code, 0 for none (code 0 or no number).
int ActionKey(int actionCode);

} // namespace kora::desk
