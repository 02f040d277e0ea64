#pragma once
// The reminder and reservation prompts on the generic display, and the
// object through which a window is handed to the engine as a prompt's owner.

#include "platform/forms/Form.h"
#include "platform/vb/Variant.h"

#include <memory>

namespace kora {

class GenericDisp;

// A window as the engine's owner argument; the prompt tells it "GENERICDISP".
class OwnerWindow : public vb::Object {
public:
    explicit OwnerWindow(forms::Form& form) : m_form(&form) {}
    forms::Form* Form() const { return m_form; }

private:
    forms::Form* m_form;
};
vb::Variant OwnerOf(forms::Form& form);
forms::Form* OwnerForm(const vb::Variant& owner);

// "Solleciti": Esc not reminded, F2 reminded, F5 print the letter, F6 print
// and remind.
int ReminderPrompt(bool show, const vb::Variant& owner = vb::Variant::Missing());
// "Avviso prenotazioni": F2 notified, F5 print, F9 cancel (only with
// allowCancel), Esc not notified.
int ReservationPrompt(bool show, bool allowCancel = false,
                      const vb::Variant& owner = vb::Variant::Missing());
// The prompt window of each routine while one is open (tests, the desk).
GenericDisp* OpenReminderPrompt();
GenericDisp* OpenReservationPrompt();

// The engine's prompt hooks answered by these windows.
void InstallLoanPrompts();

} // namespace kora
