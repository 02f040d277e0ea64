/*
 * Shows the reminder and reservation prompts on a generic display and hands the operator's answer
 * back as a dialog result. Each prompt keeps its own window and wait caption between calls.
 * Without an owner window a call is modal and returns the answer itself; with one it returns 0 at
 * once, and a later call with show false closes the window and fetches the answer.
 */
#include "circulation/windows/LoanPromptWindows.h"

#include "circulation/engine/LoanPrompts.h"
#include "circulation/engine/ReminderLetter.h"
#include "circulation/windows/GenericDisp.h"
#include "common/Dialogs.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"

#include <optional>

namespace kora {

namespace {

// One prompt of a routine: its window and the wait caption it hid.
struct PromptState {
    std::shared_ptr<GenericDisp> window;
    std::optional<std::string> waitCaption;
    bool waitShown = false;
};

PromptState& Reminder() {
    static PromptState state;
    return state;
}

PromptState& Reservation() {
    static PromptState state;
    return state;
}

// Also sound with no window open: it then only puts back a hidden wait caption and takes the
// pending dialog result. The state ends empty, so a second call does not show the caption again.
int Close(PromptState& state) {
    if (state.window) {
        std::shared_ptr<GenericDisp> window = std::move(state.window);
        CloseForm(*window, true);
    }
    if (state.waitShown) ShowWaitMessage(state.waitCaption.value_or(std::string()));
    state.waitCaption.reset();
    state.waitShown = false;
    return TakeDialogResult();
}

int Prompt(PromptState& state, bool show, const std::string& text, const vb::Variant& owner) {
    if (!show) return Close(state);
    if (WaitForm()) {
        // The caption is read before the wait message is blanked; Close needs it to put the
        // message back.
        state.waitCaption = WaitCaption();
        state.waitShown = true;
        ShowWaitMessage();
    } else {
        state.waitCaption.reset();
        state.waitShown = false;
    }
    // A new use needs a new window.
    if (state.window) {
        std::shared_ptr<GenericDisp> old = std::move(state.window);
        CloseForm(*old, true);
    }
    // The display gets its title and its lines of label and key code through ResultText, not as an
    // argument, so the text is stored before the window is made.
    ResultText() = text;
    state.window = std::make_shared<GenericDisp>();
    if (forms::Form* father = OwnerForm(owner)) {
        state.window->SetFatherForm(father);
        state.window->Show();
        return 0;
    }
    state.window->Show(1);
    return Close(state);
}

} // namespace

// The variant holds a bare pointer to the form and does not keep it alive: the form must outlast
// every use of the owner.
vb::Variant OwnerOf(forms::Form& form) {
    return vb::Variant(vb::ObjectRef(std::make_shared<OwnerWindow>(form)));
}

// Null for a missing owner and for an object that is not an OwnerWindow; Prompt then runs modally.
forms::Form* OwnerForm(const vb::Variant& owner) {
    if (!HasOwner(owner)) return nullptr;
    auto window = std::dynamic_pointer_cast<OwnerWindow>(owner.ToObject());
    return window ? window->Form() : nullptr;
}

int ReminderPrompt(bool show, const vb::Variant& owner) {
    return Prompt(Reminder(), show,
                  "Solleciti\r\nNon Sollecitato\t27\r\nSollecitato\t113\r\nStampa lettera\t116\r\n"
                  "Stampa e sollecita\t117\r\n",
                  owner);
}

int ReservationPrompt(bool show, bool allowCancel, const vb::Variant& owner) {
    std::string text = "Avviso prenotazioni\r\nAvvisato\t113\r\nStampa\t116\r\n";
    if (allowCancel) text += "Annulla pren.\t120\r\n";
    text += "Non avvisato\t27\r\n";
    return Prompt(Reservation(), show, text, owner);
}

GenericDisp* OpenReminderPrompt() {
    return Reminder().window.get();
}

GenericDisp* OpenReservationPrompt() {
    return Reservation().window.get();
}

void InstallLoanPrompts() {
    ReminderWindowHook().Install(
        [](int show, const vb::Variant& owner) { return ReminderPrompt(show != 0, owner); });
    ReservationPromptHook().Install([](bool show, bool allowCancel, const vb::Variant& owner) {
        return ReservationPrompt(show, allowCancel, owner);
    });
}

} // namespace kora
