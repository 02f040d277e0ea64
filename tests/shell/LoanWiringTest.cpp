// The main window and the loan engine on the demo catalogue: the engine made
// when the database opens, the desk operations in the bars, the station lock
// through the engine's card check, and nothing left once the program ends.
#include "ShellWindowSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"
#include "shell/Station.h"

#include <utility>
#include <vector>

using namespace kora;
using namespace kora::shell;
using kora::test::BarPosition;
using kora::test::BarPositionOfCaption;
using kora::test::ClickButton;

namespace {

// The loan message boxes, recorded instead of shown.
class LoanMessages {
public:
    // Each message is kept in capitals with its flags and answered with OK, so the engine goes on
    // without a window. The hook holds a pointer to this object, which therefore must not be
    // copied or moved while it is installed.
    LoanMessages()
        : m_hook(LoanMessageHook(), [this](std::string& text, int flags, const std::string&) {
              shown.emplace_back(vb::UCase(text), flags);
              return mb::IdOk;
          }) {}
    // Both sides are put in capitals, so a part is found whatever the case in which the engine or
    // the test writes it.
    bool Saw(const std::string& part) const {
        for (const auto& [text, flags] : shown)
            if (text.find(vb::UCase(part)) != std::string::npos) return true;
        return false;
    }
    // Declared before the hook so that the list exists when the first message can arrive and is
    // destroyed only after the hook is gone.
    std::vector<std::pair<std::string, int>> shown;

private:
    ScopedHook<Hook<int(std::string&, int, const std::string&)>> m_hook;
};

constexpr const char* AccessCode = "4321";

// The profile gets the setting made from the code, not the code itself, because the check at the
// lock expects that form.
void SetAccessCode() {
    WriteIni("PARMS", "ACCESSCODE", AccessCodeSetting(AccessCode), AppProfile());
}

} // namespace

TEST(ShellLoans, TheDemoStartsTheEngineAndOffersTheDeskOperations) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    ASSERT_TRUE(w.LoanService()) << LastShownMessage().text;
    EXPECT_EQ(LoanHostMode(), HostMain);
    // Comparing addresses shows that the engine shares the window's database object and has not
    // opened the file a second time.
    EXPECT_EQ(LoanDb().get(), w.Database()) << "the engine works on the open database";
    EXPECT_EQ(LoanParms().IDBIB, "INV") << "loan parameters read";

    // Options count from 1, so item 13 is the last one.
    ASSERT_EQ(w.LoanOptions().Count(), 13);
    EXPECT_EQ(w.LoanOptions().Item(vb::Variant(1))->Name, "LOAN1");
    EXPECT_EQ(w.LoanOptions().Item(vb::Variant(1))->Caption, "Consegna richieste");
    EXPECT_EQ(w.LoanOptions().Item(vb::Variant(13))->Name, "LOAN13");

    int loan = BarPosition(w.MainBarItems(), "LOAN");
    // Without a position above zero there is no button to click, so the test stops here.
    ASSERT_GT(loan, 0);
    ClickButton(w.HPic, *w.HorizontalPan(), loan);
    ASSERT_TRUE(w.VerticalPan()) << LastShownMessage().text;
    EXPECT_TRUE(w.LoanService()->Connected()) << "the menu reloaded the loan parameters";
    int direct = BarPositionOfCaption(w.SideBarItems(), "Consegna diretta");
    ASSERT_GT(direct, 0);
    EXPECT_GT(BarPositionOfCaption(w.SideBarItems(), "Stampa etichette"), 0);
    test::SaveScreenshot(w.Window(), "shell-loan-menu");

    // The desk is not there yet: the operation says so and opens nothing.
    RegisterOptionWindow(KindLoan, nullptr);
    // The answer is queued before the click because the message is raised and answered while the
    // click is still being handled.
    SetNextAnswer(mb::IdOk);
    ClickButton(w.VPic, *w.VerticalPan(), direct);
    EXPECT_NE(LastShownMessage().text.find("banco prestiti"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_TRUE(w.OpenOptionItems().empty());
    // An operation that did not open must leave no trace: nothing on the option stack and no
    // underline on its button.
    EXPECT_FALSE(w.IsButtonUnderlined(direct));

    // The labels open their own dialog, with or without one registered, and
    // never stay on the option stack.
    int labels = BarPositionOfCaption(w.SideBarItems(), "Stampa etichette");
    RegisterOptionWindow(KindLabels, nullptr);
    SetNextAnswer(mb::IdOk);
    ClickButton(w.VPic, *w.VerticalPan(), labels);
    EXPECT_NE(LastShownMessage().text.find("etichette"), std::string::npos)
        << LastShownMessage().text;
    std::vector<std::string> asked;
    RegisterOptionWindow(KindLabels, [&](const OptionRequest& r) {
        asked.push_back(r.Kind + "/" + r.LoanOption);
        return OptionWindow{};
    });
    ClickButton(w.VPic, *w.VerticalPan(), labels);
    RegisterOptionWindow(KindLabels, nullptr);
    // One entry means one call. Both the kind and the loan option read LOAN13, the last of the
    // thirteen options.
    EXPECT_EQ(asked, std::vector<std::string>{"LOAN13/LOAN13"});
    EXPECT_TRUE(w.OpenOptionItems().empty());
    EXPECT_FALSE(w.IsButtonUnderlined(labels));
}

TEST(ShellLoans, TheStationLockTakesAStaffCardOrTheAccessCode) {
    struct Case {
        const char* what;
        std::vector<std::string> typed; // identification prompts and passwords, in order
        std::vector<std::string> messages;
        // Empty when the access code, and not a staff card, opened the station.
        std::string operatorName;
    };
    // Each case ends with an entry that opens the lock. After three wrong passwords the operation
    // is cancelled and the identification is asked again, so the fifth entry is the access code.
    // The password of card 00000004 is given once as abcd and once as ABCD, and both are accepted.
    const std::vector<Case> cases = {
        {"staff card and its password", {"00000004", "abcd"}, {}, "Neri Paolo"},
        {"unknown card, then the access code",
         {"99999999", AccessCode},
         {"IL CODICE 99999999 NON RISULTA IN ARCHIVIO"},
         ""},
        {"a reader's card is not staff",
         {"00000001", AccessCode},
         {"Utilizzo consentito solo al personale interno"},
         ""},
        {"a lost card", {"00000003", AccessCode}, {"smarrita"}, ""},
        {"wrong password three times",
         {"00000004", "AAAA", "BBBB", "CCCC", AccessCode},
         {"Password errata", "Operazione annullata!"},
         ""},
        {"a wrong access code is an unknown card",
         {"9999", "00000004", "ABCD"},
         {"CODICE 9999 ERRATO"},
         "Neri Paolo"},
    };
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    ASSERT_TRUE(w.Database()) << LastShownMessage().text;
    SetAccessCode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so messages of an earlier one cannot satisfy a later check.
        LoanMessages messages;
        // Everything typed is queued before DoLock, which takes the entries in this order for
        // identifications and passwords alike.
        for (const std::string& t : c.typed)
            SetNextInput(mb::IdOk, t);
        // The result is false however the station was opened, so the operator's name, the code and
        // the caption below tell a card from the access code.
        EXPECT_FALSE(w.DoLock());
        for (const std::string& m : c.messages)
            EXPECT_TRUE(messages.Saw(m)) << m;
        // Listed messages must appear but others may come with them. Only a case that lists none
        // demands silence.
        if (c.messages.empty()) {
            EXPECT_TRUE(messages.shown.empty());
        }
        // The flags can hold other bits too, so only the critical part is compared.
        for (const auto& [text, flags] : messages.shown)
            EXPECT_EQ(flags & mb::Critical, mb::Critical) << text;
        EXPECT_EQ(Station().OperatorName, c.operatorName);
        if (c.operatorName.empty()) {
            EXPECT_EQ(w.Database()->OpCode, "") << "the access code names no operator";
            EXPECT_NE(w.Caption().find(" - OP: SCONOSCIUTO"), std::string::npos) << w.Caption();
        } else {
            EXPECT_EQ(w.Database()->OpCode, "00000004");
            EXPECT_NE(w.Caption().find(" - OP: Neri Paolo"), std::string::npos) << w.Caption();
        }
        // Cleared so that a case opened with the access code does not meet the operator code left
        // by a staff card before it.
        w.Database()->OpCode.clear();
    }

    // Cancelling asks to quit; refused, the code is asked again.
    SetNextInput(mb::IdCancel, "");
    // The question about quitting takes its reply from the queued answers, apart from the typed
    // entries, so the access code below still goes to the second prompt.
    SetNextAnswer(mb::IdNo);
    SetNextInput(mb::IdOk, AccessCode);
    EXPECT_FALSE(w.DoLock());
    EXPECT_TRUE(w.IsLoaded());
}

TEST(ShellLoans, AnEmptyPatronArchiveKeepsTheStationLocked) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    ASSERT_TRUE(w.Database()) << LastShownMessage().text;
    SetAccessCode();
    // The patrons are deleted after the start, so the lock meets an empty table in a database that
    // is already open.
    w.Database()->WorkDb()->Execute("DELETE FROM Q_UTENTI");
    LoanMessages messages;
    SetNextInput(mb::IdOk, "00000004");
    SetNextInput(mb::IdOk, "00000004");
    // Even a staff card cannot be looked up now, so both cards bring the message and a new prompt,
    // and the access code is the way out.
    SetNextInput(mb::IdOk, AccessCode);
    EXPECT_FALSE(w.DoLock());
    // The count is asserted because the next check reads the first element.
    ASSERT_EQ(messages.shown.size(), 2u) << "asked again after each card";
    EXPECT_EQ(messages.shown[0].first, "ARCHIVIO UTENTI VUOTO");
    EXPECT_TRUE(Station().OperatorName.empty());
}

TEST(ShellLoans, ShutDownLeavesNothingOpen) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    ASSERT_TRUE(w.LoanService());
    // A desk context the engine keeps for a menu item is closed through it.
    CommandItemRef any;
    for (const CommandItemRef& item : w.Tree().Level(1))
        if (item->Name == "LOAN") any = item;
    ASSERT_TRUE(any);
    // The context is made directly by the engine, without opening a desk window, so that closing
    // the options has something to release.
    any->ID = w.LoanService()->InitLoans();
    // Closing must come before ShutDown here, as the emptied ID is checked while the engine still
    // exists.
    EXPECT_FALSE(w.CloseAllOptions(true));
    EXPECT_TRUE(any->ID.empty());
    w.ShutDown();
    EXPECT_FALSE(w.LoanService());
    EXPECT_FALSE(LoanDb()) << "the engine let the database go";
    EXPECT_EQ(CurrentLoans(), nullptr);
    EXPECT_FALSE(w.Database());
    EXPECT_TRUE(w.DbName.empty());
    EXPECT_TRUE(w.LoanOptions().Count() == 0);
    // The lock file beside the database exists while someone has it open, so its absence shows
    // that the last connection was closed.
    EXPECT_FALSE(std::filesystem::exists(program.install.HomeFile("CATALOGO.LDB")))
        << "nothing left open";
}

TEST(ShellLoans, TheLoanParametersDecideOnIdentificationAndTheirFaultsCloseTheDatabase) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    ASSERT_TRUE(w.Database()) << LastShownMessage().text;
    // A copy, because DbName changes with the open database and is empty after the failed opening,
    // while the path is needed for both reopenings.
    const std::string path = w.DbName;

    // LOGIN "S" in the library's parameters: reopening asks for a card.
    w.Database()->WorkDb()->Execute("UPDATE Q_PARBIB SET LOGIN = 'S'");
    SetNextInput(mb::IdOk, "00000004");
    SetNextInput(mb::IdOk, "ABCD");
    EXPECT_FALSE(w.OpenDb(path));
    ASSERT_TRUE(w.LoanService());
    EXPECT_EQ(Station().OperatorName, "Neri Paolo");
    EXPECT_EQ(w.Database()->OpCode, "00000004");

    // No library row: the loans cannot start and the database does not stay open.
    w.Database()->WorkDb()->Execute("DELETE FROM Q_PARBIB");
    SetNextAnswer(mb::IdOk);
    // The result is left unchecked; the message and the emptied state below show the failure.
    w.OpenDb(path);
    EXPECT_NE(LastShownMessage().text.find("Impossibile inizializzare il prestito"),
              std::string::npos)
        << LastShownMessage().text;
    EXPECT_FALSE(w.Database());
    EXPECT_FALSE(w.LoanService());
    EXPECT_FALSE(LoanDb());
    EXPECT_TRUE(w.DbName.empty());
    // The profile must not go on naming a database that could not be kept open.
    EXPECT_EQ(ReadIni("DATABASES", "LASTDB", std::string(), AppProfile()), "");
}
