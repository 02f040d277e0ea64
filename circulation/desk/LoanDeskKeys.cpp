// The desk's keys and the F11/F12 enquiries they open.

#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "common/ErrorConvention.h"

namespace kora::desk {

void LoanDesk::KeyDown(int keyCode) {
    if (EventLock) return;
    if (keyCode != KeyEnter) m_scanEnter = false;
    m_lastKeyDown = keyCode;
}

void LoanDesk::SetPermissiveFromKey(bool shiftHeld) {
    // Shift with a button's key asks for the override of the limits; the
    // engine grants it only with the operator access code, at the limit it
    // overrides (the program's check of the code leaves a trace).
    LoanVars& v = Vars();
    if (v.Permissive == 0 && shiftHeld) v.Permissive = 1;
}

bool LoanDesk::KeyUp(int keyCode, int shift) {
    if (EventLock || m_closed) return false;
    if (keyCode != m_lastKeyDown) {
        m_lastKeyDown = 0;
        return false;
    }
    m_lastKeyDown = 0;
    if (keyCode == KeyEnter && m_scanEnter) {
        // A scanner sends its Enter at once; an operator's later Enter counts.
        m_scanEnter = false;
        if (std::chrono::steady_clock::now() - m_scanAt < std::chrono::seconds(1)) return true;
    }
    try {
        const int k = ButtFromKey(m_buttons, keyCode);
        if (k >= 0) {
            SetPermissiveFromKey((shift & ShiftMask) != 0);
            ActionButt(k);
            return true;
        }
        if (keyCode == KeyEnter) {
            if (shift != 0) return false;
            if (Outside() && m_panelTag == "SCHEDA") return false;
            if (m_buttons[1].Visible && m_buttons[1].Enabled) ActionButt(1);
            return true;
        }
        if (keyCode == KeyEsc) {
            if (shift != 0) return false;
            if (m_close.Visible && m_close.Enabled) CmdClose();
            return true;
        }
        if (shift == 0 && keyCode == KeyF8) {
            ConservButt();
            return true;
        }
        if (shift == 0 && keyCode == KeyF11) {
            MnuUser();
            return true;
        }
        if (shift == 0 && keyCode == KeyF12) {
            MnuBook();
            return true;
        }
    } catch (...) {
        ErrSaveCurrent("Form_KeyUp");
        ShowError();
    }
    return false;
}

bool LoanDesk::UserEnquiryAvailable() const {
    return !Outside() && SlotFree(2) && ActOption() != "LOAN8" && !XCod().empty();
}

bool LoanDesk::BookEnquiryAvailable() const {
    return !Outside() && SlotFree(3) && ActOption() != "LOAN9" && !XInv().empty();
}

void LoanDesk::MnuUser() {
    if (Outside() || !SlotFree(2) || ActOption() == "LOAN8" || XCod().empty()) return;
    const std::string code = XCod();
    const std::string name = Vars().Nome;
    SetActSlot(2);
    m_slotOption[2] = "LOAN8";
    SetXCod(code);
    Vars().Nome = name;
    Vars().ActStep = 2;
    SelectAction();
}

void LoanDesk::MnuBook() {
    if (Outside() || !SlotFree(3) || ActOption() == "LOAN9" || XInv().empty()) return;
    const std::string inv = XInv();
    SetActSlot(3);
    m_slotOption[3] = "LOAN9";
    SetXInv(inv);
    Vars().ActStep = 2;
    SelectAction();
}

} // namespace kora::desk
