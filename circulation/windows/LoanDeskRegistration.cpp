#include "circulation/windows/LoanDeskRegistration.h"

#include "circulation/desk/LocalCatalogue.h"
#include "circulation/engine/DeskWindow.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/windows/Loan.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/windows/OptionWindows.h"
#include "platform/vb/Strings.h"

#include <QTimer>

namespace kora {

namespace {

// The desk the loan service shows for a context of an outside program.
class ModalDesk : public DeskWindow {
public:
    void ShowModal(const DeskRequest& request) override {
        Loans* service = CurrentLoans();
        if (!service) return;
        m_window = std::make_unique<Loan>(*service);
        m_window->Handle = request.Handle;
        m_window->LoanOption = request.LoanOption;
        m_window->MyCaption = request.MyCaption;
        m_window->InfoBuf = request.InfoBuf;
        m_window->PosseOcc = request.PosseOcc;
        Loan* w = m_window.get();
        QTimer::singleShot(0, [w] { w->StartDesk(); });
        m_window->Show(1);
        m_window.reset();
    }
    void CloseForce() override {
        if (m_window) m_window->ForceUnload();
    }

private:
    std::unique_ptr<Loan> m_window;
};

} // namespace

void RegisterLoanDesk(std::function<Loans*()> loans) {
    shell::RegisterOptionWindow(
        shell::KindLoan, [loans](const shell::OptionRequest& r) -> shell::OptionWindow {
            Loans* service = loans ? loans() : nullptr;
            if (!service) {
                ShowMessage("Prestiti non abilitati per questo database.", mb::Information);
                return {};
            }
            auto w = std::make_shared<Loan>(*service);
            w->LoanOption = vb::UCase(r.LoanOption);
            w->MyCaption = r.MyCaption;
            w->SetMdiChild(true);
            Loan* raw = w.get();
            return shell::OptionWindow{w, [raw] { raw->StartDesk(); }};
        });
    DeskWindowHook().Install([] { return std::make_shared<ModalDesk>(); });
    // No outside catalogue server answers the desk: it finds the copies
    // among the holdings of the database's own catalogue.
    desk::CatalogueSearchHook().Install(
        [](const std::string& queryLine, const std::string& source) -> desk::CatalogueHit {
            if (source != "MAIN" || !LoanDb()) return {};
            return desk::SearchLocalCatalogue(*LoanDb(), queryLine);
        });
}

} // namespace kora
