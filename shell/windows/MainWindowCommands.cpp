// The command dispatcher and the windows, jobs and dialogs it opens.

#include "shell/windows/MainWindow.h"

#include "circulation/engine/PatronPasswords.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/TaggedStrings.h"
#include "data/definition/SwitchStrings.h"
#include "maintenance/ConsoleState.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "shell/Station.h"
#include "shell/windows/MainWindowShared.h"

namespace kora::shell {

namespace {

// Strips the folder and the last extension: "C:\dati\prova.mdb" gives "prova", and "a.b.mdb" gives
// "a.b". A name without a dot comes back whole.
std::string BaseName(const std::string& path) {
    std::string name = path.substr(
        path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

// The ending for a command that left no window open. It frees the button, takes the item off the
// stack kept by the first item of its block, and makes the item that GetStack then gives the
// active one.
void MainWindow::EndingA() {
    Quietly([&] {
        SetButtonUnderline(GetActiveOption(m_currentTop), false);
        int level = UsingVerticalBar() ? ShownLevel(m_currentTop) : 1;
        CommandItemRef item = m_tree.At(level, ButtonItemIndex(CmdIndex));
        if (!item) return;
        CommandItemRef head = m_tree.At(level, item->FirstItem);
        if (!head) return;
        head->DelStack(item->Index);
        SetActiveOption(m_currentTop, ButtonPosOfIndex(head->GetStack()));
    });
}

void MainWindow::EndingB() {
    EnabledButtons(2, 2);
}

// Frees the active button but leaves the stack of open windows as it is, unlike EndingA.
void MainWindow::EndingC() {
    Quietly([&] { SetButtonUnderline(GetActiveOption(m_currentTop), false); });
}

// Runs the command described by CmdIndex, CmdAction, CmdArgument and IsVMenu, which must be set
// before the call. The underlines and the current top button are settled first; then the action
// decides, and for SHOW the top button the command belongs to. The helpers it calls mostly return
// true, or nonzero, for failure or cancellation.
void MainWindow::ExecuteCmd() {
    // The record window in front, which a command that ends in nothing (a
    // cancelled login) gives back to the operator.
    forms::Form* front = ActiveForm();
    // The command may destroy the window, so the raw pointer is used again only after this token
    // shows that the form still exists.
    std::weak_ptr<bool> frontAlive = front ? front->AliveToken() : std::weak_ptr<bool>();
    auto giveBack = [&] {
        if (!front || frontAlive.expired() || front == m_emptyForm.get() || !front->IsLoaded())
            return;
        IgnoringErrors([&] {
            if (!front->Visible()) front->Show();
            front->ZOrder(0);
            front->SetFocus();
        });
    };
    try {
        std::string verb = GetParam(CmdArgument, "ACTION");
        bool rememberedBlock = false;
        int rememberedLevel = 0, rememberedFirst = 0, rememberedCount = 0;
        if (IsVMenu) {
            // An underlined button is already in effect: pressing it again beeps and changes
            // nothing.
            if (CmdIndex == GetActiveOption(m_currentTop) && IsButtonUnderlined(CmdIndex)) {
                forms::Beep();
                return;
            }
        } else {
            if (IsButtonUnderlined(CmdIndex, true)) {
                forms::Beep();
                return;
            }
            if (m_currentTop != CmdIndex && m_currentTop)
                SetButtonUnderline(m_currentTop, false, true);
            // From here on ShownLevel, the item lookups and OpenOption all refer to this top
            // button, so it is set before any of them is used.
            m_currentTop = CmdIndex;
            if (ShownLevel(m_currentTop) > 1) {
                if (CmdAction == "MENU") {
                    // The top button had a deeper block on show. Its level, first item and count
                    // are kept so that the press brings back that block: with level 3 remembered,
                    // MDIShowOthersMenu gets 3 and not the first submenu.
                    rememberedBlock = true;
                    rememberedLevel = m_shownLevel[m_currentTop];
                    rememberedFirst = m_shownFirst[m_currentTop];
                    rememberedCount = m_shownCount[m_currentTop];
                }
            } else if (CmdAction != "MENU") {
                ClearVerticalBar();
            }
            if (!rememberedBlock && CmdAction != "MENU" && ShownLevel(m_currentTop) > 1) {
                ClearVerticalBar();
                // OpenOption and ReshowCurrentLevel work at the shown level. A command on the main
                // bar is an item of level 1, so a level left deeper would make the lookup find the
                // wrong item.
                m_shownLevel[m_currentTop] = 1;
            }
        }
        // A menu opens no window, so it does not replace the active option of its top button.
        if (CmdAction != "MENU") SetActiveOption(m_currentTop, CmdIndex);
        SetButtonUnderline(CmdIndex, true, !IsVMenu);

        const std::string& action = CmdAction;
        // TopItemPos gives 0 for a button that is not there; without the first test it would match
        // an m_currentTop of 0.
        auto top = [&](const char* name) {
            return TopItemPos(name) != 0 && TopItemPos(name) == m_currentTop;
        };
        if (action == "QUIT") {
            // DoQuit returns true when the exit was cancelled; the button must then be free for
            // another try.
            if (DoQuit()) SetButtonUnderline(CmdIndex, false, !IsVMenu);
            return;
        }
        if (action == "CLOSE") {
            if (CloseLevel(CmdIndex))
                EndingC();
            else
                EndingB();
            return;
        }
        // A command that cannot act says why, and its button is free again.
        auto notAvailable = [&](const std::string& kind) {
            forms::Beep();
            ShowMessage(NotAvailableText(kind), mb::Information);
            Quietly([&] { SetButtonUnderline(CmdIndex, false, !IsVMenu); });
            EndingB();
        };
        if (action == "HELP") {
            forms::Beep();
            return EndingB();
        }
        if (action == "MENU") {
            if (rememberedBlock) {
                MDIShowOthersMenu(rememberedLevel, rememberedFirst, rememberedCount);
            } else {
                int level = ShownLevel(m_currentTop);
                CommandItemRef item = m_tree.At(level, ButtonItemIndex(CmdIndex));
                // The error raised here is caught at the end of this method and shown to the
                // operator.
                if (!item || item->FirstChild == 0)
                    vb::Raise(ErrGeneral, "ExecuteCmd",
                              "Il menu " + (item ? item->Caption : std::string()) + " non ha voci");
                // The vertical bar is about to show another block, so the button is freed and the
                // item itself carries the underline instead.
                if (IsVMenu) SetButtonUnderline(CmdIndex, false);
                CommandItemRef first = m_tree.At(level + 1, item->FirstChild);
                // The loan database is opened before the loan menu appears, ahead of the commands
                // that need it.
                if (m_loans && top("LOAN")) {
                    BeginWait();
                    m_loans->OpenDatabase();
                }
                item->Font.Underline = true;
                // The children sit one level down. An item of level 1 whose FirstChild is 5 shows
                // level 2 from item 5, for as many entries as that first child's ItemsCount says,
                // or 0 if it is not found.
                MDIShowOthersMenu(level + 1, item->FirstChild, first ? first->ItemsCount : 0);
            }
            EndingB();
            return;
        }
        if (action == "MASK" || action == "LIST") {
            // OpenOption gives 0, taken as false, when the item has its window, and -1 otherwise.
            // EndingA therefore belongs to the failure and EndingB to the success.
            if (OpenOption(action == "MASK" ? KindRecGrid : KindTList, ButtonItemIndex(CmdIndex),
                           verb, nullptr))
                EndingA();
            else
                EndingB();
            return;
        }
        if (action != "SHOW") {
            forms::Beep();
            EndingB();
            return;
        }
        // Tested ahead of the top buttons, so this argument opens the same window whichever of
        // them is current.
        if (CmdArgument == "SEGNA") {
            if (OpenOption(KindSegna, ButtonItemIndex(CmdIndex), "SEGNA", nullptr))
                EndingA();
            else
                EndingB();
            return;
        }
        if (CmdArgument == "PASSWORD") {
            RunMaintenance();
            return;
        }
        if (top("QUIT") || top("HELP")) return EndingB();
        if (top("OTHER")) return notAvailable(CmdArgument);
        if (top("LOAN") || top("MASK") || top("LIST") || top("QUERY")) {
            // The enclosing test admits four buttons, so what remains after the first three is
            // QUERY.
            const char* kind = top("LOAN")   ? KindLoan
                               : top("MASK") ? KindRecGrid
                               : top("LIST") ? KindTList
                                             : KindQuery;
            if (OpenOption(kind, ButtonItemIndex(CmdIndex), verb, nullptr))
                EndingA();
            else
                EndingB();
            return;
        }
        // The item is fetched before the lists are reloaded, because its ListPath is what
        // identifies the entry below.
        CommandItemRef pressed = ItemBehind(CmdIndex);
        if (top("DATABASE")) {
            if (verb == "OPEN") {
                // The entry the button was made for, found again by its path:
                // positions change when entries are removed.
                std::string path = pressed ? pressed->ListPath : std::string();
                LoadDbList();
                int at = FindDbEntry(m_dbList, path);
                if (path.empty() || at == 0) {
                    ShowMessage(A("Il database non fa più parte dell'elenco."), mb::Exclamation);
                    EndingC();
                    return;
                }
                // Positions in m_dbList count from 1 and 0 means none, hence the at - 1 on the
                // next line.
                m_dbIndex = at;
                // The argument refers into m_dbList, which LoadDbList replaces while the database
                // is being opened; OpenDb works on its own copy for that reason too. It returns
                // true on failure.
                if (OpenDb(m_dbList[at - 1].Path)) {
                    MDIShowMainMenu();
                    EndingC();
                } else {
                    MDIShowMainMenu();
                    EndingB();
                }
                return;
            }
            if (verb == "DELETE") {
                if (pressed) {
                    M_DbDel(*pressed);
                    // The entry is hidden and not taken out of the tree, so the indexes of the
                    // other items stay valid. LinkedIndex names a second item for the same entry,
                    // which must vanish with it; 0 means there is none.
                    pressed->NoVisible = true;
                    if (pressed->LinkedIndex > 0)
                        if (CommandItemRef twin =
                                m_tree.At(ShownLevel(m_currentTop), pressed->LinkedIndex))
                            twin->NoVisible = true;
                }
                ReshowCurrentLevel();
                return;
            }
            if (verb == "ADD") {
                // True means that the operator cancelled or the database did not open.
                if (NewWorkDb()) {
                    MDIShowMainMenu();
                    EndingC();
                } else {
                    EndingB();
                }
                return;
            }
            return EndingB();
        }
        if (top("NOVERUM")) {
            if (verb == "OPEN") {
                int at = static_cast<int>(vb::Val(GetParam(CmdArgument, "INDEX")));
                for (const ArchiveEntry& a : m_archives)
                    if (pressed && a.Folder + a.BaseName == pressed->ListPath) {
                        ShowMessage(a.Folder + a.BaseName);
                        return;
                    }
                (void)at;
                return;
            }
            if (verb == "DELETE") {
                if (pressed) {
                    for (const ArchiveEntry& a : m_archives)
                        if (a.Folder + a.BaseName == pressed->ListPath) {
                            // The stored text is read again and only this entry is taken out of
                            // it, so the file keeps the other entries.
                            WriteIni("NOVERUM", "ACTIVEDB",
                                     RemoveArchiveEntry(
                                         ReadIni("NOVERUM", "ACTIVEDB", std::string(), DbIni()), a),
                                     DbIni());
                            break;
                        }
                    pressed->NoVisible = true;
                    if (pressed->LinkedIndex > 0)
                        if (CommandItemRef twin =
                                m_tree.At(ShownLevel(m_currentTop), pressed->LinkedIndex))
                            twin->NoVisible = true;
                }
                ReshowCurrentLevel();
                return;
            }
            if (verb == "ADD") {
                // Opened again, the database shows its menu anew.
                if (AddCompareArchive())
                    EndingC();
                else
                    MDIShowMainMenu();
                return;
            }
            return EndingB();
        }
        if (top("CONFIG")) return RunMaintenance();
        if (top("LOGIN")) {
            // True stands for a login that did not go through: the button is freed and the window
            // that was in front returns.
            if (DoLogin()) {
                EndingC();
                // EndingC frees the active button without the main bar flag. This call passes the
                // flag that fits the bar the press came from.
                Quietly([&] { SetButtonUnderline(CmdIndex, false, !IsVMenu); });
                giveBack();
            } else {
                EndingB();
            }
            return;
        }
        if (top("LOCK")) {
            if (!DoLock()) EndingC();
            return;
        }
        EndingB();
    } catch (...) {
        ErrSaveCurrent("ExecuteCmd");
        ShowError();
    }
}

// Closes the database, runs the console in its place and then opens the database again. Each check
// that fails before the close leaves the current database open.
void MainWindow::RunMaintenance() {
    // The console works on the database with every right: the station's
    // profile must grant it.
    if (!m_db || !ProfileGrantsMaintenance(Station().Name, DbIni())) {
        ShowMessage("La manutenzione richiede un profilo abilitato: eseguire il login con un "
                    "profilo di manutenzione.",
                    mb::Exclamation);
        EndingC();
        return;
    }
    if (!HasOptionWindow(KindMaintenance)) {
        ShowMessage(NotAvailableText(KindMaintenance), mb::Information);
        EndingC();
        return;
    }
    // CloseCurrentDb empties DbName, so the path is saved first.
    std::string remembered = DbName;
    // True means that an option window refused to close; the console must not start while the
    // database is in use.
    if (CloseCurrentDb(false, true)) {
        EndingC();
        return;
    }
    // The console's jobs work on the file; some of them replace it.
    CurrentDbPath() = remembered;
    OptionRequest request;
    request.Kind = KindMaintenance;
    request.Short = GetSwitch(CmdArgument, "SHORT").Flag;
    OptionWindow console = CreateOptionWindow(request);
    if (console.Window) {
        {
            EventLockGuard busy;
            Hide();
        }
        // Shown modally: the lines below run once the console has been closed.
        console.Window->Show(1);
        EventLockGuard busy;
        Show();
    }
    // An emptied path falls back to the remembered one. OpenDb returns true on failure, and only
    // then is the button freed here.
    if (OpenDb(CurrentDbPath().empty() ? remembered : CurrentDbPath())) {
        MDIShowMainMenu();
        EndingC();
    }
}

// The request is taken by value, since its Kind is overwritten here. The dialog is modal and is
// released on return.
void MainWindow::ShowLabelDialog(OptionRequest request) {
    request.Kind = KindLabels;
    if (!HasOptionWindow(KindLabels)) {
        ShowMessage(NotAvailableText(KindLabels), mb::Information);
        return;
    }
    OptionWindow dialog = CreateOptionWindow(request);
    if (dialog.Window) dialog.Window->Show(1);
}

// Opens the option window of an item, or brings forward the one it already has. Returns 0 when the
// item holds a window at the end and -1 when it does not. An index of 0 means the item behind the
// active button. With no form, no window and no text there is nothing to open, except for
// KindSegna, which needs no text.
int MainWindow::OpenOption(const std::string& kind, int index, const std::string& text,
                           forms::Form* form) {
    int level = ShownLevel(m_currentTop);
    if (index == 0) index = ButtonItemIndex(GetActiveOption(m_currentTop));
    CommandItemRef item = m_tree.At(level, index);
    if (!item) return -1;
    try {
        forms::Form* target = form;
        if (!form) {
            if (!item->frm && text.empty() && kind != KindSegna) return -1;
            if (item->frm) target = item->frm.get();
        }
        if (!target) {
            OptionRequest request;
            request.Kind = kind;
            request.MyCaption = item->Caption;
            if (kind == KindRecGrid) {
                // Options are keyed by name plus a digit, 2 for the record form and 1 for the
                // list: the text "OPERE" looks up "OPERE2" here and "OPERE1" for a list.
                MenuItemRef* o = m_dbOptions.Find(text + "2");
                if (!o)
                    vb::Raise(ErrGeneral, "M_Mask",
                              "Archivio " + text + " non disponibile in formato scheda");
                request.Origine = (*o)->Origine;
                request.tipo = (*o)->tipo;
                request.Indice = (*o)->Indexes(0);
            } else if (kind == KindTList) {
                MenuItemRef* o = m_dbOptions.Find(text + "1");
                if (!o)
                    vb::Raise(ErrGeneral, "M_List",
                              "Archivio " + text + " non disponibile in formato elenco");
                request.Origine = (*o)->Origine;
                request.tipo = (*o)->tipo;
                // A list option without a record option of the same name
                // takes its own first index.
                MenuItemRef* mask = m_dbOptions.Find(text + "2");
                request.Indice = mask ? (*mask)->Indexes(0) : (*o)->Indexes(0);
            } else if (kind == KindQuery) {
                CommandItemRef* q = m_queries.Find(text);
                // A query that is unknown, or has no SQL in its argument, ends without a message
                // and counts as not opened.
                if (!q) return -1;
                request.Origine = GetParam((*q)->Argument, "SQL");
                if (request.Origine.empty()) return -1;
                request.SetName = GetParam((*q)->Argument, "TABLE");
                request.tipo = -2;
                request.OptName = text;
            } else if (kind == KindSegna) {
                request.Origine = "SELECT Q_SEGNAT.* FROM Q_SEGNAT WHERE ISBEGIN ORDER BY KEYROW";
                request.tipo = 2;
                request.SetName = "Q_SEGNAT";
            } else if (kind == KindLoan) {
                request.LoanOption = text;
                // These two open their own dialogs and never stay on the stack.
                if (vb::UCase(text) == KindLabels) {
                    ShowLabelDialog(request);
                    // The -1 sends ExecuteCmd to EndingA, which frees the button after the dialog
                    // is done.
                    return -1;
                }
                if (vb::UCase(text) == "LOAN15") {
                    Change_UserPassword();
                    return -1;
                }
            }
            if (!HasOptionWindow(kind)) {
                ShowMessage(NotAvailableText(kind), mb::Information);
                return -1;
            }
            OptionWindow made = CreateOptionWindow(request);
            if (!made.Window) return -1;
            SetButtonUnderline(GetActiveOption(m_currentTop), true);
            // The item goes on the stack before its window is shown. If that fails, the -1
            // returned below makes ExecuteCmd call EndingA, which takes it off again.
            if (CommandItemRef head = m_tree.At(level, item->FirstItem))
                head->AddStack(item->Index);
            item->frm = made.Window;
            item->frm->SetTag(kind);
            // A nonzero result means the window was not shown; the item must not keep it, or the
            // next press would try to bring it forward.
            if (ShowChild(item->frm, 1) != 0) {
                item->frm.reset();
                return -1;
            }
            if (made.AfterShow) made.AfterShow();
        } else {
            FormRef shown = item->frm;
            // A form passed by the caller is shown only if it is the item's own. Otherwise nothing
            // is moved and the result just tells whether the item has a window.
            if (form && (!shown || shown.get() != form)) return item->frm ? 0 : -1;
            if (ShowChild(shown, 0) != 0) item->frm.reset();
        }
    } catch (...) {
        ErrSaveCurrent(kind == KindRecGrid ? "M_Mask"
                       : kind == KindTList ? "M_List"
                       : kind == KindQuery ? "M_Query"
                       : kind == KindLoan  ? "M_Loan"
                                           : "M_Segna");
        ShowError();
        // A window that failed halfway is closed by force, without asking it, and dropped, so the
        // method ends with -1.
        if (item->frm) Quietly([&] { CloseForm(item->frm, true); });
        item->frm.reset();
    }
    EventLock = false;
    EndWait();
    return item->frm ? 0 : -1;
}

// Removes the entry with this name and path from the stored list, and writes the profile only if
// the text changed.
void MainWindow::M_DbDel(const CommandItem& item) {
    std::string stored = ReadIni("DATABASES", "ACTIVEDB", std::string(), AppProfile());
    std::string rest = RemoveDbEntry(stored, item.ListName, item.ListPath);
    if (rest != stored) WriteIni("DATABASES", "ACTIVEDB", rest, AppProfile());
}

// Adds a database file to the stored list and opens it. Returns true when the operator cancelled
// either dialog, gave no name, or the database could not be opened.
bool MainWindow::NewWorkDb() {
    try {
        std::string file = GetFileName(std::string("Database Access|*.mdb"), 1, std::string(),
                                       AppProfile().AppPath, std::string("Archivio di lavoro"));
        if (file.empty()) return true;
        std::string name;
        if (InputText("Immettere il nome da assegnare:", "Salva", BaseName(file), 40, name) != 1 ||
            name.empty())
            return true;
        // Separators of the stored list cannot be part of a name.
        for (char& c : name)
            if (c == ',' || c == ';') c = ' ';
        std::string stored = ReadIni("DATABASES", "ACTIVEDB", std::string(), AppProfile());
        // Written before OpenDb, because InitDb reads the list again and looks up the new database
        // there to name it in the caption. The entry stays even if the opening fails.
        WriteIni("DATABASES", "ACTIVEDB", stored + name + "," + file + ";", AppProfile());
        bool failed = OpenDb(file);
        EnabledButtons(2);
        return failed;
    } catch (...) {
        ErrSaveCurrent("NewWorkDb");
        ShowError();
        return true;
    }
}

} // namespace kora::shell
