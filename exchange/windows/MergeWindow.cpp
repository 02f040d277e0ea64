/*
 * Runs an automatic merge for the procedure dialog: the actions the dialog raises come in through
 * one hook, drive a merge session and leave the dialog in the mode that matches the session's
 * state. Dialog, editor, comparison view, progress panel and session hang together on one shared
 * link, which the session's callbacks reach by plain pointer. When a candidate goes to the record
 * editor the dialog is hidden in mode 4 and the modal call returns; the verb SHOW brings it back,
 * and its activation raises Resume. RegisterMergeRun has to come first, since the hooks it
 * installs carry this traffic.
 */
#include "exchange/windows/MergeWindow.h"

#include <QTimer>
#include <memory>

#include "catalogue/windows/EditorParts.h"
#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/Paths.h"
#include "common/RetryPauses.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "exchange/import/ArchiveFill.h"
#include "exchange/merge/MergeSession.h"
#include "exchange/windows/MergeFoundView.h"
#include "exchange/windows/ProcedureDialog.h"
#include "platform/vb/DoEvents.h"

namespace kora {

namespace {

// What one merge window runs with.
struct MergeLink {
    ProcedureDialog* Dialog = nullptr;
    editor::RecGrid* Editor = nullptr;
    ProcParms* Procedure = nullptr;
    std::unique_ptr<MergeFoundView> View;
    std::unique_ptr<MergeProgressPanel> Progress;
    // Declared last, so it is destroyed first, while the view and the progress panel its callbacks
    // use still exist.
    std::unique_ptr<MergeSession> Session;
};

// The window is modal: one at a time.
std::unique_ptr<MergeLink>& Link() {
    static std::unique_ptr<MergeLink> link;
    return link;
}

// The merge window of "&Merge automatico", kept while it waits hidden for
// the record editor; windows done with go at the next turn of events.
std::unique_ptr<ProcedureDialog>& Held() {
    static std::unique_ptr<ProcedureDialog> held;
    return held;
}
// Dialogs moved here are destroyed from the event loop, because the code that retires one may
// still be running beneath that dialog's own handlers.
std::vector<std::unique_ptr<ProcedureDialog>>& Retired() {
    static std::vector<std::unique_ptr<ProcedureDialog>> retired;
    return retired;
}

void Tell(editor::RecGrid* editor, const std::string& verb) {
    if (editor) editor->LinkLabel(verb);
}

// The state the window shows after a step of the session.
void AfterStep(MergeLink& link, MergeStart& start) {
    MergeSession& session = *link.Session;
    const bool validationWaits =
        session.Validation() && session.Validation()->Running() && session.Validation()->Waiting();
    if (session.Mode() == MergeRun::Waiting || validationWaits) {
        start.SetMode(4);
        return;
    }
    if (session.Validating()) return; // a button of the view acts below us
    if (session.Mode() != MergeRun::Idle) {
        start.SetMode(session.Mode());
        return;
    }
    // Ended: the procedure as it stands, the caption back.
    if (link.View) link.View->Close();
    link.Dialog->SetEnabled(true);
    link.Dialog->ShowProc();
    link.Dialog->SetCaption("Noverum Merge");
    start.SetMode(0);
}

// Keeps the link while the same dialog calls and replaces it, session included, for another one.
// The cast of start.Dialog throws unless it holds exactly a ProcedureDialog*, whereas an opener of
// another type just leaves Editor null.
MergeLink& LinkOf(MergeStart& start) {
    auto* dialog = std::any_cast<ProcedureDialog*>(start.Dialog);
    std::unique_ptr<MergeLink>& link = Link();
    if (!link || link->Dialog != dialog) {
        link = std::make_unique<MergeLink>();
        link->Dialog = dialog;
        if (start.Request && start.Request->Opener.has_value())
            if (auto* const* editor = std::any_cast<editor::RecGrid*>(&start.Request->Opener))
                link->Editor = *editor;
        link->View = std::make_unique<MergeFoundView>(*dialog, dialog->SSTab1);
        link->View->SetFieldTable(dialog->MergeFieldRows());
        link->View->SetDoEvents([] { SafeDoEvents(); });
        // The view knows two states: 0 at rest and 2 for everything else, so a paused run (mode 3)
        // also reads as 2.
        link->View->SetMode([dialog] { return dialog->Mode() == 0 ? 0 : 2; });
        link->Progress = std::make_unique<MergeProgressPanel>(*dialog);
    }
    return *link;
}

// Dereferences Request and Procedure, so neither may be null; RunHook checks the procedure first.
// The callbacks keep plain pointers to the link, the dialog and the procedure, which must
// therefore outlive the session.
void BuildSession(MergeLink& link, MergeStart& start) {
    const ProcedureDialogRequest& request = *start.Request;
    link.Session.reset();
    link.Procedure = start.Procedure;
    MergeSessionSetup setup;
    setup.Db = request.Db;
    setup.ActiveSet = request.ActiveSet;
    setup.FormId = link.Editor ? link.Editor->MyID : std::string("MERGE");
    setup.SiteProfile = DbOptions().Person;
    setup.Save = start.Save;
    setup.DoEvents = [] { SafeDoEvents(); };
    // One-based: the first row of the list, index 0, gives procedure 1.
    setup.ProcedureNumber = link.Dialog->ProcLst.ListIndex() + 1;
    ProcedureDialog* dialog = link.Dialog;
    setup.Caption = [dialog, procedure = start.Procedure](const std::string& status) {
        dialog->SetCaption(status);
        // The counters and the next start as the run has them so far.
        dialog->RunLab(0).SetCaption(std::to_string(procedure->ReadCount));
        dialog->RunLab(1).SetCaption(std::to_string(procedure->ConfirmedCount));
        dialog->RunLab(2).SetCaption(std::to_string(procedure->FoundCount));
        dialog->StartRec.SetText(std::to_string(procedure->StartRec));
    };
    MergeLink* self = &link;
    setup.Progress = [self](bool visible, int percent) {
        self->Progress->Show(visible, percent);
        // The bar is drawn and the buttons answer as the run goes.
        if (visible) SafeDoEvents();
    };
    setup.ShowFound = [self](bitidx::HeldSet& candidates, std::int32_t count,
                             std::int32_t& chosen) {
        // The session is looked up through the link when a record is wanted, because link.Session
        // is assigned only after this setup has been handed over.
        return self->View->ShowFound(candidates, count, chosen, [self](std::int32_t record) {
            self->Session->Run().LoadArchiveRecord(record);
        });
    };
    setup.SendToEditor = [self](const std::string& message) {
        // A test for the beginning of the message, so more text may follow this verb;
        // MERGE-REVISED below must match as a whole.
        if (message.rfind("MERGE-CONFIRMED", 0) == 0) {
            self->Dialog->SetMode(4);
            Tell(self->Editor, message);
            // The editor could not copy the candidate: as a cancel, the run
            // goes on at once.
            if (self->Editor && self->Editor->Parts.Validation().MergeState == 0) {
                self->Dialog->SetMode(2);
                self->Session->Resume();
                return;
            }
            // The window waits hidden while the editor holds the record.
            self->Dialog->Hide();
            return;
        }
        if (message == "MERGE-REVISED") {
            // No answer is read back for this message, so the window can hide before the editor is
            // told.
            self->Dialog->SetMode(4);
            self->Dialog->Hide();
        }
        Tell(self->Editor, message);
    };
    MaskCollection* record = request.Db ? request.Db->MFIELDS(request.ActiveSet).get() : nullptr;
    link.Session = std::make_unique<MergeSession>(*start.Procedure, std::move(setup));
    link.View->SetRecords(record, link.Session->ArchiveFields());
}

void RunHook(MergeStart& start) {
    // Handled ahead of LinkOf, which could otherwise build a new link, view and progress panel for
    // a dialog that is going away.
    if (start.Action == MergeAction::Close) {
        auto* dialog = std::any_cast<ProcedureDialog*>(start.Dialog);
        std::unique_ptr<MergeLink> gone;
        // Once moved out, CurrentMergeView and CurrentMergeProgress answer null, while the local
        // pointer keeps the link alive for callbacks made as the session stops.
        if (Link() && Link()->Dialog == dialog) gone = std::move(Link());
        editor::RecGrid* editor = nullptr;
        if (start.Request)
            if (auto* const* e = std::any_cast<editor::RecGrid*>(&start.Request->Opener))
                editor = *e;
        if (gone) {
            IgnoreErrors([&] {
                if (gone->Session) gone->Session->Stop();
            });
            IgnoreErrors([&] { gone->Session.reset(); });
        }
        // Each verb has its own guard: if MERGE-STOP fails, the editor still gets SETORDER,
        // REFRESH and MERGE-CLOSE, in that order.
        for (const char* verb : {"MERGE-STOP", "SETORDER", "REFRESH", "MERGE-CLOSE"})
            IgnoreErrors([&] { Tell(editor, verb); });
        return;
    }
    MergeLink& link = LinkOf(start);
    switch (start.Action) {
    case MergeAction::Close:
        return;
    case MergeAction::Stop:
        if (link.Session) link.Session->Stop();
        if (link.View) link.View->Close();
        return;
    case MergeAction::Pause:
        if (link.Session) link.Session->Pause();
        return;
    case MergeAction::Resume:
        if (!link.Session) return start.SetMode(0);
        link.Dialog->SetEnabled(true);
        // The hand-back belongs to the validation if that is what waits, otherwise to the merge
        // run.
        if (link.Session->Validation() && link.Session->Validation()->Waiting())
            link.Session->ResumeValidation();
        else
            link.Session->Resume();
        return AfterStep(link, start);
    case MergeAction::Start:
        break;
    }
    if (!start.Procedure) return start.SetMode(0);
    if (link.Session && link.Session->Mode() == MergeRun::Paused) {
        link.Session->Start();
        return start.SetMode(link.Session->Mode());
    }
    // A session per window; another procedure chosen since gets its own.
    if (!link.Session || (link.Procedure != start.Procedure &&
                          link.Session->Mode() == MergeRun::Idle && !link.Session->Validating()))
        BuildSession(link, start);
    if (start.ValidateFound) {
        link.Dialog->SetCaption("Records: ");
        MergeLink* self = &link;
        // The validation is fetched inside the callback, when the session asks for a choice, and
        // not before Validate has been called.
        link.Session->Validate([self] {
            MergeValidation& v = *self->Session->Validation();
            return self->View->Choose(v.CandidateCount(), true);
        });
    } else {
        link.Session->Start();
    }
    AfterStep(link, start);
}

// The move empties Held() at once, so a new window can take its place before the old one is
// destroyed.
void Retire() {
    if (!Held()) return;
    Retired().push_back(std::move(Held()));
    QTimer::singleShot(0, [] { Retired().clear(); });
}

void ShowHeld() {
    ProcedureDialog* dialog = Held().get();
    if (!dialog) return;
    // Read before Show, as the dialog may no longer be the held one when that call returns.
    editor::RecGrid* editor = nullptr;
    if (auto* const* e = std::any_cast<editor::RecGrid*>(&dialog->Request().Opener)) editor = *e;
    dialog->Show(1);
    // Handlers that ran during the modal call may have put another dialog in Held(). The pointer
    // is only compared, not used, until it is known to be current.
    if (Held().get() != dialog) return;
    // Waiting for the editor: kept, hidden, until the editor shows it again.
    if (dialog->IsLoaded() && dialog->Mode() == 4 && !dialog->Visible()) return;
    if (dialog->IsLoaded()) dialog->ForceUnload();
    if (editor) editor->Parts.Validation().MergeState = 0;
    Retire();
}

} // namespace

// The 0 returned says nothing of the outcome: the call also returns while the dialog merely waits
// hidden for the editor.
int RunMergeWindow(const ProcedureDialogRequest& request) {
    SetDialogResult(0);
    // A window still waiting for an editor that went is dropped.
    if (Held()) {
        IgnoreErrors([] {
            if (Held()->IsLoaded()) Held()->ForceUnload();
        });
        Retire();
    }
    Held() = std::make_unique<ProcedureDialog>(request);
    ShowHeld();
    return 0;
}

MergeFoundView* CurrentMergeView() {
    return Link() ? Link()->View.get() : nullptr;
}

MergeProgressPanel* CurrentMergeProgress() {
    return Link() ? Link()->Progress.get() : nullptr;
}

void RegisterMergeRun() {
    MergeRunHook().Install([](MergeStart& start) {
        try {
            RunHook(start);
        } catch (...) {
            ErrSaveCurrent(std::string("Merge"));
            ShowError(true);
            // Back to mode 0, or the dialog would keep the locked controls of a run that has
            // failed.
            IgnoreErrors([&] { start.SetMode(0); });
        }
    });
    // The editor copies the procedure's fields of the candidate on show
    // (in the record tag buffer) into its record.
    editor::CompareRecordHook().Install([](editor::RecGrid& window, int) {
        MergeLink* link = Link().get();
        if (!link || !link->Procedure) return false;
        std::string drive, folder, name, ext;
        PathSplit(link->Procedure->ArchiveFile, drive, folder, name, ext);
        ArchiveFillOptions options;
        options.ArchiveName = name;
        options.ChosenFields = &link->Procedure->Fields;
        options.RecordIdIndex = TagPosition(window.Mask(), "1");
        try {
            // The editor hears true only when the fill reports 0; no link, no procedure or an
            // error gives false.
            return FillFromArchive(window.Mask(), options, ArchiveFieldCheck{}) == 0;
        } catch (...) {
            ErrSaveCurrent(std::string("LinkLabel"));
            ShowError(true);
            return false;
        }
    });
    editor::MergeWindowHook().Install([](const std::string& verb) {
        try {
            if (verb == "SHOW") {
                // Showing the dialog activates it, and in mode 4 the activation resumes the
                // session; nothing needs to be sent to the session here.
                if (Held() && Held()->IsLoaded()) ShowHeld();
            } else if (MergeLink* link = Link().get(); link && link->Session) {
                // "MERGE-UPDATE": the unattended update is done, the run goes on.
                link->Session->LinkLabel(verb);
            }
        } catch (...) {
            ErrSaveCurrent(std::string("LinkLabel"));
            ShowError(true);
        }
    });
}

} // namespace kora
