/*
 * Shows, closes and arranges record windows through the ChildWindow interface, and fills their
 * link and option menus. ShowChild holds EventLock while a window comes up, and if a step fails it
 * closes the window through CloseForm, the forced path that ShowNotizia and CloseChild's fallback
 * use too. CloseChild first tries the main window's message bus, for which it must name the window
 * as the current form. Failures inside the window calls are mostly swallowed here, so callers
 * learn the outcome from return values and from whether their reference was emptied.
 */
#include "common/windows/ChildWindows.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/windows/MainWindow.h"
#include "common/windows/WindowPlacement.h"
#include "platform/forms/Application.h"
#include "platform/vb/Err.h"

#include <algorithm>

namespace kora {

namespace {

ChildWindow& Child(forms::Form& form) {
    auto* child = dynamic_cast<ChildWindow*>(&form);
    // A window without the record-window members answers as a late-bound
    // call to a missing member would.
    if (!child) vb::Raise(438, "ShowChild");
    return *child;
}
} // namespace

// Takes two kinds of failure: exceptions, and error numbers a window leaves in ErrState. Both end
// in the same clean-up, which force-closes the window, empties the caller's reference and returns
// -1. An empty reference takes that path too, by way of error 91.
int ShowChild(FormRef& form, int resize) {
    forms::Form* noted = nullptr;
    try {
        if (MainWindowHost* host = MainWindowServices()) noted = host->ActiveForm();
    } catch (...) {
    }
    try {
        if (!form) vb::Raise(91, "ShowChild");
        EndWait();
        // Stays set through Show, layout and activation. It is released before the opener's key is
        // handled, or at the end of the clean-up.
        EventLock = true;
        ErrClear(true);
        ChildWindow& child = Child(*form);
        child.SetNoResize(false);
        child.LinkLabel("HIDEOBJECTS");
        form->Show();
        SafeDoEvents();
        ErrRaise();
        BeginWait();
        bool failed = false;
        if (resize) {
            child.DoResize();
            // DoResize can leave its error in ErrState instead of throwing, so the number is read
            // straight after it and a failed layout skips the activation.
            failed = ErrState().Number != 0;
        }
        if (!failed) {
            child.SetNoEvents(false);
            child.DoActivate();
            failed = ErrState().Number != 0;
        }
        if (!failed) {
            EventLock = false;
            int key = child.KeyDown();
            form->Form_KeyDown(key, 0);
            // Reset once handled, so that showing the same window again does not replay the key.
            child.SetKeyDown(0);
            return 0;
        }
        ShowError(true);
    } catch (...) {
        // Raised here rather than saved by the window: reported as it stands.
        vb::Err().CaptureCurrent();
        ShowError(false);
    }
    {
        ErrLockGuard quiet;
        try {
            // The cast gives null for a null pointer, so no separate test is needed when no window
            // was active beforehand.
            if (auto* child = dynamic_cast<ChildWindow*>(noted)) child->SetNoResize(false);
        } catch (...) {
        }
        ErrClear(true);
        try {
            CloseForm(form, true);
        } catch (...) {
        }
        try {
            EndWait();
        } catch (...) {
        }
        EventLock = false;
    }
    vb::Err().Clear();
    return -1;
}

// Without force the window is asked first, and its nonzero Cancel value is returned with nothing
// changed.
int CloseForm(forms::Form& form, bool force) {
    try {
        if (!force) {
            int cancel = 0;
            form.Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
            if (cancel) return cancel;
        }
        // The previous lock state is put back instead of plain false, because this also runs
        // inside callers that hold the lock. When ShowChild cleans up with EventLock true it must
        // still be true on return.
        bool keep = EventLock;
        EventLock = true;
        try {
            if (auto* child = dynamic_cast<ChildWindow*>(&form)) child->SetNoResize(true);
            form.Hide();
            // Forced or agreed: the window goes without being asked again.
            form.ForceUnload();
            forms::DoEvents();
        } catch (...) {
        }
        EventLock = keep;
    } catch (...) {
    }
    vb::Err().Clear();
    return 0;
}

int CloseForm(FormRef& form, bool force) {
    if (!form) return 0;
    int cancel = CloseForm(*form, force);
    // A refused close leaves the caller's reference filled, since the window is still open.
    if (cancel) return cancel;
    form.reset();
    return 0;
}

void CloseChild(FormRef& form) {
    if (!form) return;
    forms::Form* main = MainWindow();
    MainWindowHost* host = MainWindowServices();
    if (main && host) {
        try {
            // The verb carries no window, so the current form has to be set before it is sent.
            SetCurrentForm(form.get());
            host->LinkLabel("UNLOAD");
            SetCurrentForm(nullptr);
            form.reset();
            return;
        } catch (...) {
        }
    }
    // Reached without a main window, or when the bus route threw and may have left the current
    // form pointing at this window.
    SetCurrentForm(nullptr);
    try {
        CloseForm(form, true);
    } catch (...) {
    }
    form.reset();
}

void BringToFront(forms::Form& form) {
    form.SetEnabled(true);
    form.ZOrder(0);
    SetTopMost(form, true);
    // Topmost is switched on to lift the window over the others, then given up again unless the
    // program keeps its windows on top.
    if (!BringToFrontKeepsOnTop) SetTopMost(form, false, false, true);
    EndWait();
    SafeDoEvents();
}

Hook<FormRef()>& NotiziaFactoryHook() {
    // A function-local static is built on first use, so the hook can be installed from other
    // start-up code whatever the initialisation order.
    static Hook<FormRef()> hook;
    return hook;
}

// The mode is copied before Load, so it is in place while the card loads. Show(1) is modal and
// returns once the card is dismissed, after which the card is closed without asking. Error 429 is
// raised when no factory is installed.
void ShowNotizia(forms::Form& owner) {
    if (!NotiziaFactoryHook().IsInstalled()) vb::Raise(429, "ShowNotizia");
    FormRef card = NotiziaFactoryHook()();
    ChildWindow& child = Child(*card);
    if (auto* from = dynamic_cast<ChildWindow*>(&owner)) child.SetMode(from->Mode());
    card->Load();
    child.SetFatherForm(&owner);
    card->Show(1);
    CloseForm(card, true);
}

Hook<bool(const std::string& tableName)>& NoKTableHook() {
    static Hook<bool(const std::string&)> hook;
    return hook;
}

// Works in two passes over one M_Lnk array: visible links first, then a hidden entry for each
// automatic link, whose index the M_Auto entry keeps in its tag. With A plain and B automatic,
// M_Lnk(0) is A, M_Lnk(1) is B, M_Lnk(2) is B again but hidden, and M_Auto(0) has the tag "2".
void BuildLinkMenus(LinkMenuHost& window, const std::vector<LinkEntry>& links) {
    window.MnuLink().SetTag("False");
    try {
        for (forms::ControlArray<forms::Menu>* array : {&window.M_Lnk(), &window.M_Auto()}) {
            // Entry 0 is never unloaded, only blanked and disabled, because both arrays are
            // refilled starting from it.
            for (int i = 1; array->Exists(i); ++i)
                array->Unload(i);
            (*array)(0).SetCaption(std::string());
            (*array)(0).SetTag(std::string());
            (*array)(0).SetEnabled(false);
        }
        int nextLink = 0;
        auto takeLink = [&]() -> forms::Menu& {
            int index = nextLink++;
            return index == 0 ? window.M_Lnk()(0) : window.M_Lnk().Load(index);
        };
        for (const LinkEntry& link : links) {
            if ((link.Search && link.Auto) || link.SqlUpdate) continue;
            window.MnuLink().SetTag("True");
            forms::Menu& m = takeLink();
            // Needed for entry 0 too: an earlier build may have used it as a hidden entry, and the
            // reset above does not touch visibility.
            m.SetVisible(true);
            m.SetEnabled(true);
            m.SetCaption(link.ShortKey.empty() ? link.Caption
                                               : link.Caption + "\t" + link.ShortKey);
            m.SetTag(link.Key);
        }
        int nextAuto = 0;
        for (const LinkEntry& link : links) {
            // Only Auto counts in this pass, so a link skipped above for Search or SqlUpdate can
            // still get an automatic entry.
            if (!link.Auto) continue;
            // Stays false if the hook throws, which keeps the link in the menu.
            bool noKTable = false;
            try {
                noKTable = NoKTableHook()(link.TableName);
            } catch (...) {
            }
            if (noKTable) continue;
            int hiddenIndex = nextLink;
            forms::Menu& hidden = takeLink();
            hidden.SetVisible(false);
            hidden.SetTag(link.Key);
            int index = nextAuto++;
            forms::Menu& a = index == 0 ? window.M_Auto()(0) : window.M_Auto().Load(index);
            a.SetVisible(true);
            a.SetEnabled(true);
            a.SetCaption(link.Caption);
            a.SetTag(std::to_string(hiddenIndex));
        }
    } catch (...) {
    }
    vb::Err().Clear();
}

// Returns true on failure, that is when an error number is still set after the form has closed.
bool ShowModalForm(forms::Form& form) {
    ErrClear();
    form.Show(1);
    ShowError();
    return ErrState().Number != 0;
}

void ClearOptionMenus(forms::Form& form) {
    auto* window = dynamic_cast<OptionMenuHost*>(&form);
    if (!window) return;
    try {
        window->MnuList().SetEnabled(false);
        window->MnuMask().SetEnabled(false);
        for (int i = 1; window->M_Mask().Exists(i); ++i)
            window->M_Mask().Unload(i);
        for (forms::ControlArray<forms::Menu>* array : {&window->M_List(), &window->M_Mask()}) {
            (*array)(0).SetCaption(std::string());
            (*array)(0).SetTag(std::string());
        }
    } catch (...) {
    }
    vb::Err().Clear();
}

void ShowNotAvailable() {
    ShowMessage("FUNZIONE NON DISPONIBILE", 0);
}

void ShowPendingTransactions() {
    ShowMessage("Attenzione: transazioni pendenti.\r\nCompletare le modifiche in corso sugli altri "
                "set di record e "
                "riprovare.",
                16);
}

// Each window is asked before the first one is unloaded, so a refusal, reported as true, leaves
// them all open. Windows whose tag equals that of the given form are passed over, which covers the
// form itself.
bool CloseOtherForms(forms::Form& form, bool force) {
    std::vector<forms::Form*> chosen;
    try {
        for (forms::Form* other : forms::LoadedForms()) {
            if (other->Tag() == form.Tag()) continue;
            if (!force) {
                int cancel = 0;
                other->Form_QueryUnload(cancel, forms::UnloadFromCode);
                if (cancel) return true;
            }
            chosen.push_back(other);
        }
        for (forms::Form* other : chosen)
            other->Unload(forms::UnloadFromCode);
    } catch (...) {
    }
    return false;
}

} // namespace kora
