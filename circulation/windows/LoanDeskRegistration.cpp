/*
 * Connects the desk window to the rest of the program through three registrations: the loan option
 * window, the modal desk window and the catalogue search. Both ways of opening fill the window's
 * public fields first and call StartDesk afterwards, because StartDesk copies those fields into
 * the desk and runs only once per window. The search goes to the catalogue server when a database
 * is named and to the local catalogue otherwise, and either way answers with a CatalogueHit.
 */
#include "circulation/windows/LoanDeskRegistration.h"

#include "circulation/desk/DeskHooks.h"
#include "circulation/desk/LocalCatalogue.h"
#include "circulation/engine/DeskWindow.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/windows/Loan.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/IniProfile.h"
#include "common/windows/OptionWindows.h"
#include "maintenance/CatalogueServer.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <QTimer>

namespace kora {

namespace {

// The desk the loan service shows for a context of an outside program.
class ModalDesk : public DeskWindow {
public:
    // Blocks until the desk is closed. The window lives only for the length of this call, so each
    // request gets a fresh one.
    void ShowModal(const DeskRequest& request) override {
        Loans* service = CurrentLoans();
        if (!service) vb::Raise(32000, "Init", "Errore interno: Server Loans non inizializzato");
        m_window = std::make_unique<Loan>(*service);
        m_window->Handle = request.Handle;
        m_window->LoanOption = request.LoanOption;
        m_window->MyCaption = request.MyCaption;
        m_window->InfoBuf = request.InfoBuf;
        m_window->PosseOcc = request.PosseOcc;
        Loan* w = m_window.get();
        // Queued before the show because Show(1) holds this function until the window closes; the
        // modal event loop then runs the start.
        QTimer::singleShot(0, [w] { w->StartDesk(); });
        m_window->Show(1);
        m_window.reset();
    }
    void CloseForce() override {
        // Only unloads the window. ShowModal still owns it and destroys it once its Show(1)
        // returns.
        if (m_window) m_window->ForceUnload();
    }

private:
    std::unique_ptr<Loan> m_window;
};

// A field of the server's current record by its alias: its value, the
// third part of what the server answers.
std::string ServerField(const vb::ObjectRef& server, const char* alias) {
    if (!server) return {};
    std::string text;
    // A failed call leaves the text empty, so the caller gets an empty field instead of an error.
    IgnoreErrors([&] {
        vb::Variant name{std::string(alias)};
        std::vector<vb::Variant*> args{&name};
        text = server->Invoke("FieldValue", vb::vbMethod, args).ToString();
    });
    // With "a\tb\t Rossi " the tabs are at 1 and 3, and the text from 4 on is trimmed to "Rossi".
    // Fewer than two tabs give an empty value; later tabs stay in it.
    const std::size_t first = text.find('\t');
    const std::size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
    return second == std::string::npos ? std::string() : vb::Trim(text.substr(second + 1));
}

// One search on one of the catalogue server's databases; a failure of the
// server is shown and finds nothing.
desk::CatalogueHit SearchServer(const std::string& database, const std::string& queryLine,
                                const std::string& source) {
    desk::CatalogueHit hit;
    std::unique_ptr<CatalogueServer> server = CreateCatalogueServer();
    if (!server) return hit;
    const LoanParmsRecord& p = LoanParms();
    if (!server->OpenDatabase({p.NAVOREGISTRY, p.NAVOUSER, p.NAVOPASSWORD, database})) return hit;
    try {
        const std::int32_t found = server->Query(source, queryLine);
        // A negative result is the server's failure: it is reported and the hit stays empty.
        if (found < 0) {
            server->ReportError();
        } else {
            hit.Count = server->RecordCount();
            // Fields are read only for a single match; with several, the caller gets just the
            // count.
            if (hit.Count == 1) {
                const vb::ObjectRef object = server->Object();
                for (auto [key, alias] : {std::pair{"BID", "BID"},
                                          {"NAT", "NATURA"},
                                          {"TIT", "TITOLO"},
                                          {"AUT", "AUTORE"},
                                          {"ANNO", "ANNO"},
                                          {"EDIT", "EDITORE"},
                                          {"DEW", "DEWEY"},
                                          {"TITP", "TITOLOP"},
                                          {"PROVEN", "PROVENIENZA"},
                                          {"ALLEGATO", "ALLEGATO"},
                                          {"COLL", "COLLOCAZIONE"},
                                          {"CONSERV", "CONSERVAZIONE"}})
                    hit.Fields[key] = ServerField(object, alias);
                // A record that names no nature is a monograph.
                static const std::string monograph(1, 'M');
                std::string& nature = hit.Fields["NAT"];
                // ServerField also answers empty when the read fails, so that case becomes "M"
                // too.
                if (nature.empty()) nature = monograph;
            }
        }
    } catch (...) {
        ErrSaveCurrent("SearchInv");
        ShowError();
        // Drops a count or fields filled in before the failure, so a partial record is never
        // returned.
        hit = {};
    }
    // Reached after success and failure alike; an error while closing does not cost the caller the
    // hit.
    IgnoreErrors([&] { server->CloseDatabase(); });
    return hit;
}

} // namespace

void RegisterLoanDesk(std::function<Loans*()> loans) {
    shell::RegisterOptionWindow(
        shell::KindLoan, [loans](const shell::OptionRequest& r) -> shell::OptionWindow {
            // Asked at each opening, not at registration, so the service may come or go in
            // between.
            Loans* service = loans ? loans() : nullptr;
            if (!service) {
                ShowMessage("Prestiti non abilitati per questo database.", mb::Information);
                return {};
            }
            auto w = std::make_shared<Loan>(*service);
            w->LoanOption = vb::UCase(r.LoanOption);
            w->MyCaption = r.MyCaption;
            // CloseDesk checks this flag to close through the main window; the modal desk leaves
            // it unset here.
            w->SetMdiChild(true);
            Loan* raw = w.get();
            // The callback holds a plain pointer, so it does not itself keep the window alive.
            return shell::OptionWindow{w, [raw] { raw->StartDesk(); }};
        });
    DeskWindowHook().Install([] { return std::make_shared<ModalDesk>(); });
    // Without a catalogue server the desk finds the copies among the
    // holdings of the database's own catalogue.
    desk::CatalogueSearchHook().Install([](const std::string& database,
                                           const std::string& queryLine,
                                           const std::string& source) -> desk::CatalogueHit {
        if (!database.empty()) return SearchServer(database, queryLine, source);
        // The local catalogue answers only for the source "MAIN" and with a loan database present;
        // otherwise the hit is empty.
        if (source != "MAIN" || !LoanDb()) return {};
        return desk::SearchLocalCatalogue(*LoanDb(), queryLine);
    });
}

} // namespace kora
