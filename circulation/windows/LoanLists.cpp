// The desk's lists and the record window over them, and the patron's card.
#include "circulation/windows/Loan.h"

#include "catalogue/windows/QList.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/engine/LoanState.h"
#include "circulation/windows/GenericDisp.h"
#include "circulation/windows/LoanShared.h"
#include "common/Dialogs.h"
#include "common/IgnoreErrors.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/FieldValues.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/vb/Strings.h"

#include <QTimer>

namespace kora {

// A list window that is still loaded is shown again, not rebuilt: of the request only Row is then
// used, so a different set or caption takes CloseList first. Otherwise a new window is filled from
// the request and kept in m_listWindow. Either way the list runs modally, and the answer pairs the
// dialog result with the index the list stands on when it returns.
desk::ListAnswer Loan::ShowList(const desk::DeskList& list) {
    auto* shown = dynamic_cast<lists::QList*>(m_listWindow.get());
    if (!shown || !shown->IsLoaded()) {
        auto made = std::make_shared<lists::QList>(LoanDb().get());
        made->SetMode(9);
        made->MySet = list.Set;
        made->Origine = list.Origine;
        made->SetName = list.SetName;
        made->tipo = list.tipo;
        made->OptName = list.Option;
        made->Indice = list.Index;
        made->InsertValue = list.InsertValue;
        if (LoanDb()) made->Tdf = LoanDb()->TableDef(list.Set);
        made->SetFatherForm(this);
        made->SetTag(list.Tag);
        made->MyCaption = list.Caption;
        m_listWindow = made;
        shown = made.get();
    } else {
        // Back from the record window: the list as it now stands.
        if (m_recordWindow) IgnoreErrors([&] { CloseForm(m_recordWindow, true); });
        m_recordWindow.reset();
        shown->SetNoResize(false);
        shown->LinkLabel("CURRENT");
        EventLock = false;
        shown->SetNoEvents(false);
        shown->SetEnabled(true);
    }
    if (list.Row >= 0) shown->SetListIndex(list.Row);
    // Cleared before the list is shown, so that a result left by an earlier dialog is not taken
    // for this one's.
    SetDialogResult(0);
    IgnoreErrors([] { EndWait(); });
    shown->Show(1);
    return {TakeDialogResult(), shown->ListIndex()};
}

// The code picks the record: 1 a new one, 11 the patron whose UTECOD equals the MOVCOD of the
// set's current record, and every other code that current record itself, by its UNK. False means
// that no window is up: there was no database or set, or the window could not be shown.
bool Loan::ShowListRecord(const desk::DeskList& list, int code) {
    DbObjRef& db = LoanDb();
    if (!db || list.Set.empty()) return false;
    const bool patron = code == 11, insert = code == 1;
    shell::OptionRequest request;
    request.Kind = shell::KindRecGrid;
    request.SetName = patron ? Tables("USERS") : list.SetName;
    request.tipo = insert ? 1 : 2;
    if (insert) {
        request.Origine = list.Origine;
        request.Indice = list.Index;
    } else if (patron) {
        request.Origine = "SELECT * FROM " + request.SetName + " WHERE " + Fields("UTECOD") + "=" +
                          SqlLiteral(db->FieldValue(list.Set, Fields("MOVCOD")).ToString(), 10);
    } else {
        request.Origine = "SELECT * FROM " + request.SetName +
                          " WHERE UNK=" + SqlLiteral(db->FieldValue(list.Set, "UNK").ToString(), 4);
    }
    request.MyCaption = list.Caption;
    std::shared_ptr<forms::Form> window;
    if (shell::HasOptionWindow(shell::KindRecGrid))
        window = shell::CreateOptionWindow(request).Window;
    // The cast also fails for a window of another type, which is then replaced, so below this
    // block grid is never null and window owns it.
    auto* grid = dynamic_cast<editor::RecGrid*>(window.get());
    if (!grid) {
        auto made = std::make_shared<editor::RecGrid>();
        made->Db = db.get();
        window = made;
        grid = made.get();
    }
    // A grid made just above has been given only its database, so the request is copied onto it
    // here, whichever way it was created.
    grid->Origine = request.Origine;
    grid->SetName = request.SetName;
    grid->tipo = static_cast<std::int16_t>(request.tipo);
    grid->Indice = request.Indice;
    grid->MyCaption = request.MyCaption;
    grid->SetFatherForm(this);
    grid->SetTag(list.Tag);
    if (insert) {
        // A new record carrying the value sought in the list's first key
        // field, on a set of its own: the list's is read only.
        grid->SetMode(1);
        grid->InsertValue = list.InsertValue;
        // Where no index of the set bears the list's index name, or that index has no fields,
        // TableField is left as it was.
        if (dao::TableDefPtr tdf = db->TableDef(list.Set))
            for (int i = 0; i < tdf->Indexes().Count(); ++i)
                if (vb::SameText(tdf->Indexes(i)->Name(), list.Index) &&
                    tdf->Indexes(i)->Fields().Count() > 0)
                    grid->TableField = tdf->Indexes(i)->Fields(0)->Name();
        grid->SetKeyDown(45);
    } else {
        grid->SetMode(9);
    }
    m_recordWindow = window;
    // The member holds the window while it is shown. A nonzero answer lets go of it, so that
    // ListRecordValue does not read from a window that failed.
    if (ShowChild(m_recordWindow, 1) != 0) {
        m_recordWindow.reset();
        return false;
    }
    return true;
}

// An empty answer can mean a blank field, no record window, no set or a failed read: the caller
// cannot tell these apart.
std::string Loan::ListRecordValue(const std::string& field) {
    auto* grid = dynamic_cast<editor::RecGrid*>(m_recordWindow.get());
    if (!grid || !grid->Db || grid->MySet.empty()) return {};
    std::string value;
    IgnoreErrors([&] { value = vb::Trim(grid->Db->FieldValue(grid->MySet, field).ToString()); });
    return value;
}

void Loan::CloseList() {
    const bool wasOpen = m_recordWindow || m_listWindow;
    // The record window goes before the list it stands over. Each closing has its own IgnoreErrors
    // and reset, so an error in one neither stops the other nor leaves its pointer held.
    IgnoreErrors([&] {
        if (m_recordWindow) CloseForm(m_recordWindow, true);
    });
    m_recordWindow.reset();
    IgnoreErrors([&] {
        if (m_listWindow && m_listWindow->IsLoaded()) CloseForm(m_listWindow, true);
    });
    m_listWindow.reset();
    // The desk, not the window behind it, comes back to the front once the
    // list's closing has settled.
    if (wasOpen && !m_closing)
        QTimer::singleShot(0, Window(), [this] {
            // Tested again when the timer fires: by then the desk may be closing or hidden, or a
            // new list may be open that must keep the front.
            if (!m_closing && Visible() && !ListOpen()) IgnoreErrors([&] { SetFocus(); });
        });
}

bool Loan::ListOpen() const {
    return m_listWindow && m_listWindow->IsLoaded();
}

void Loan::ShowPatronCard(bool freshLines) {
    if (m_userDisp && m_userDisp->IsLoaded() && !freshLines) {
        ShowUserDisp(true);
        return;
    }
    ClosePatronCard();
    auto card = std::make_shared<GenericDisp>();
    card->DeskCard = true;
    card->SetFatherForm(this);
    m_userDisp = card;
    card->Load();
    card->Picture1.SetBackColor(SlipGrey);
    // Across the top of the screen, a quarter of the main window high.
    forms::Form* main = MainWindow();
    // A main window 800 high gives a card 200 high; without one the screen's height is divided
    // instead.
    const double height = (main ? main->Height() : forms::Screen::Height()) / 4;
    card->Move(0, 0, forms::Screen::Width(), height);
    // Over the desk, which the list shown below it leaves free.
    card->Show(0);
}

// ShowUserDisp(false) only moves the card aside, neither hiding nor unloading it, so a card put
// away like that still counts as open.
bool Loan::PatronCardOpen() const {
    return m_userDisp && m_userDisp->IsLoaded() && m_userDisp->Visible();
}

void Loan::ClosePatronCard() {
    if (!m_userDisp) return;
    // The member is emptied before the window closes, so a call that comes back here meanwhile
    // returns at once; the local pointer keeps the card alive until the closing is done.
    std::shared_ptr<GenericDisp> card = std::move(m_userDisp);
    IgnoreErrors([&] { CloseForm(*card, true); });
    // The desk comes back to the front, not the window behind the card.
    if (!m_closing && Visible()) IgnoreErrors([&] { SetFocus(); });
}

void Loan::ShowUserDisp(bool show) {
    if (!m_userDisp || !m_userDisp->IsLoaded()) return;
    IgnoreErrors([&] {
        if (!show) {
            // Put away by position alone: top and size are kept, so showing it again needs only
            // the left edge back at 0.
            m_userDisp->Move(-32000, m_userDisp->Top(), m_userDisp->Width(), m_userDisp->Height());
            return;
        }
        m_userDisp->Move(0, m_userDisp->Top(), m_userDisp->Width(), m_userDisp->Height());
        m_userDisp->ZOrder(0);
        SafeDoEvents();
    });
}

} // namespace kora
