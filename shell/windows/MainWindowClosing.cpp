// Closing: the option windows, the open database, the program and its
// shutdown.

#include "shell/windows/MainWindow.h"

#include "common/Dialogs.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "shell/Station.h"
#include "shell/windows/MainWindowShared.h"

#include <QCoreApplication>

namespace kora::shell {

// Returns true when the windows stay, because one refused or an error occurred. Asking and closing
// are separate passes: if the third window refuses, the first two have not been closed yet. With
// force nobody is asked.
bool MainWindow::CloseAllOptions(bool force) {
    EventLockGuard busy;
    int pointer = BeginWait(std::nullopt, true);
    ShowEmptyForm();
    try {
        if (!force) {
            for (int d = 1; d <= m_tree.Depths(); ++d)
                for (const CommandItemRef& item : m_tree.Level(d))
                    // A desk window runs modally in the engine: nothing to ask.
                    if (item->ID.empty() && item->frm) {
                        int cancel = 0;
                        item->frm->Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
                        if (cancel) {
                            ReshowActiveOption();
                            EndWait(pointer);
                            return true;
                        }
                    }
        }
        for (int d = 1; d <= m_tree.Depths(); ++d)
            for (const CommandItemRef& item : m_tree.Level(d)) {
                // An item with an ID is closed through the loan engine, the others through their
                // form. Either way the item then drops its reference.
                if (!item->ID.empty()) {
                    if (m_loans) m_loans->LoanClose(item->ID);
                    item->ID.clear();
                } else if (item->frm) {
                    CloseForm(item->frm, true);
                }
                item->frm.reset();
            }
        EndWait(pointer);
        return false;
    } catch (...) {
        Quietly([&] { ReshowActiveOption(); });
        EndWait(pointer);
        return true;
    }
}

// Returns true, with the database still open, when CloseAllOptions does. RunMaintenance passes
// keepLists because it opens a database again afterwards.
bool MainWindow::CloseCurrentDb(bool force, bool keepLists) {
    if (CloseAllOptions(force)) return true;
    Quietly([&] {
        ClearVerticalBar();
        ClearMainBar();
        for (int d = 1; d <= m_tree.Depths(); ++d)
            m_tree.Level(d).Clear();
        // The engine shares m_db, so it is shut down and its share withdrawn before the database
        // itself is closed.
        if (m_loans) Quietly([&] { m_loans->ShutDown(); });
        m_loans.reset();
        CloseServer();
        Loans::ShareDatabase(nullptr);
        m_currentTop = 0;
        if (!keepLists) {
            m_loanOptions.Clear();
            m_queries.Clear();
            m_dbOptions.Clear();
        }
        if (m_db) m_db->ShutDown();
        DbName.clear();
        Station().OperatorCode.clear();
        Station().OperatorName.clear();
        m_db.reset();
        m_identificationRequired = false;
        ShowMainCaption();
        EnabledButtons(2);
        SafeDoEvents();
    });
    return false;
}

// Leaving cancel untouched lets the unload go on. A close from the control menu needs an enabled
// QUIT button and a confirmation when the bar exists, and then every option window must agree.
void MainWindow::Form_QueryUnload(int& cancel, int unloadMode) {
    if (unloadMode == forms::UnloadFromCode || m_unloading) return;
    if (EventLock) {
        cancel = 1;
        return;
    }
    if (unloadMode != forms::UnloadFromControlMenu) return;
    if (m_hPan) {
        int quit = TopItemPos("QUIT");
        if (quit == 0 || !m_hPan->ButtonEnabled(quit)) {
            cancel = 1;
            return;
        }
        if (ShowMessage("Confermi uscita dal programma?",
                        mb::YesNo | mb::Question | mb::DefaultButton2, AppTitle()) != mb::IdYes) {
            cancel = 1;
            return;
        }
    }
    cancel = CloseCurrentDb() ? 1 : 0;
}

// Returns true when the operator or a window stopped the exit, so that ExecuteCmd can free the
// button.
bool MainWindow::DoQuit() {
    int cancel = 0;
    {
        // Form_QueryUnload cancels at once while EventLock is set, so the lock is lifted for the
        // question and then put back.
        bool keep = EventLock;
        EventLock = false;
        Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
        EventLock = keep;
    }
    if (cancel) return true;
    EventLock = true;
    // With this set, Form_QueryUnload returns early and the operator is not asked a second time.
    m_unloading = true;
    Unload(forms::UnloadFromCode);
    return false;
}

void MainWindow::Form_Unload(int& cancel) {
    (void)cancel;
    ShutDown();
}

void MainWindow::ShutDown() {
    m_unloading = true;
    EventLock = true;
    // After DoQuit the database is already closed: m_loans and m_db are null and their steps are
    // skipped.
    Quietly([&] { CloseCurrentDb(true); });
    Quietly([&] {
        if (m_emptyForm) m_emptyForm->ForceUnload();
        m_emptyForm.reset();
    });
    SetMainWindow(nullptr);
    EventLock = false;
    EndWait();
    // Qt's quit would first ask every window to close, and the forms refuse
    // the window system's close requests: the loop is ended directly.
    if (QuitOnShutDown) QCoreApplication::exit(0);
}

} // namespace kora::shell
