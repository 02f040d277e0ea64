// The loans component in-process: the state its Loans objects share, the
// database INI's profile and group, its windows on the offscreen platform
// and its raw output without a serial port.
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/windows/Loan.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorNumbers.h"
#include "common/StringUtilities.h"
#include "common/windows/MainWindow.h"
#include "common/windows/MsgForm.h"
#include "common/windows/WaitWindow.h"
#include "common/windows/WindowPlacement.h"
#include "data/access/DbObj.h"
#include "data/access/RecordLayerServices.h"
#include "data/definition/DbOptions.h"
#include "lendwork/LoansObject.h"
#include "lendwork/windows/ComponentWindows.h"
#include "lendwork/windows/WorkFrm.h"
#include "platform/com/Com.h"
#include "platform/forms/Application.h"
#include "platform/vb/Error.h"
#include "platform/win/Profile.h"
#include "printing/PrintExecute.h"
#include "shell/ShellTestSupport.h"
#include "support/ScopedEnv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace kora::lendwork {
namespace {

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        ClearNextAnswers();
        com::RegisterProgId("WaitObj.Wait", std::string(KORA_BINARY_DIR) + "/lib/libwaitobj.so");
        EnsureComponentWindows();
    }
    void TearDown() override {
        ClearNextAnswers();
        ErrClear(true);
    }
    std::string Demo() {
        EXPECT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
        return m_install.HomeFile("CATALOGO.MDB");
    }
    static vb::Variant Call(LoansObject& object, const std::string& member,
                            std::vector<vb::Variant> args = {}) {
        return com::invoke(std::shared_ptr<vb::Object>(&object, [](vb::Object*) {}), member,
                           com::Method, std::move(args));
    }

    test::Installation m_install;
};

TEST_F(ComponentTest, OneObjectsShutDownLeavesTheSharedStateToTheOthers) {
    const std::string mdb = Demo();
    auto owner = std::make_unique<LoansObject>();
    const std::shared_ptr<vb::Object> firstWait = SharedWaitObject();
    auto other = std::make_unique<LoansObject>();
    // The object made last decides the engine's form id and the wait window.
    EXPECT_EQ(LoanFormId(), other->Id());
    EXPECT_NE(SharedWaitObject(), firstWait);
    owner->OpenDatabase(vb::Variant(mdb), vb::Variant::Missing(), vb::Variant::Missing());
    other->OpenDatabase(vb::Variant(std::string()), vb::Variant::Missing(), vb::Variant::Missing());
    EXPECT_TRUE(owner->Engine().OwnsDatabase());
    EXPECT_FALSE(other->Engine().OwnsDatabase());
    const std::shared_ptr<vb::Object> wait = SharedWaitObject();
    ASSERT_TRUE(wait);

    owner->ShutDown();
    EXPECT_TRUE(LoanDb()) << "the database stays for the other object";
    EXPECT_TRUE(LoanSet("USERS").IsOpen());
    EXPECT_TRUE(other->Engine().Connected());
    EXPECT_EQ(SharedWaitObject(), wait);
    EXPECT_EQ(CurrentLoans(), &other->Engine()) << "the desk windows call a living object";
    EXPECT_EQ(CurrentDbObj(), LoanDb().get());
    const std::string h = Call(*other, "InitLoans").ToString();
    EXPECT_FALSE(h.empty());

    // The last one releases everything.
    other->ShutDown();
    EXPECT_FALSE(LoanDb());
    EXPECT_FALSE(LoanSet("USERS").IsOpen());
    EXPECT_FALSE(SharedWaitObject());
    EXPECT_EQ(CurrentLoans(), nullptr);
    // A shut object reopens by itself and owns the new database.
    other->OpenDatabase(vb::Variant(mdb), vb::Variant::Missing(), vb::Variant::Missing());
    EXPECT_TRUE(other->Engine().OwnsDatabase());
    EXPECT_TRUE(LoanSet("USERS").IsOpen());
    other.reset();
    owner.reset();
    EXPECT_FALSE(LoanDb());
}

TEST_F(ComponentTest, CountersAreTakenUnderTheProfilesGroup) {
    struct Case {
        const char* what;
        const char* users;  // "[USERS]" lines
        const char* groups; // "[GROUPS]" lines
        const char* group;
    } cases[] = {
        {"the component's own profile", "LENDWORK=BANCO\nDEFAULT=ALTRO\n",
         "BANCO=PRESTITI\nDEFAULT=TUTTI\n", "PRESTITI"},
        {"the default profile", "DEFAULT=ALTRO\n", "ALTRO=SALA\nDEFAULT=TUTTI\n", "SALA"},
        {"the default group", "LENDWORK=BANCO\n", "DEFAULT=TUTTI\n", "TUTTI"},
        {"no entries", "", "", ""},
    };
    const std::string mdb = Demo();
    const std::string ini = m_install.HomeFile("CATALOGO.INI");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        win::WritePrivateProfileString("USERS", nullptr, nullptr, ini.c_str());
        win::WritePrivateProfileString("GROUPS", nullptr, nullptr, ini.c_str());
        std::ofstream(ini, std::ios::app) << "\n[USERS]\n" << c.users << "\n[GROUPS]\n" << c.groups;
        LoansObject loans;
        loans.OpenDatabase(vb::Variant(mdb), vb::Variant::Missing(), vb::Variant::Missing());
        EXPECT_EQ(StationGroup(), c.group);
    }
}

TEST_F(ComponentTest, TestShowsNoBoxToAClient) {
    int boxes = 0;
    class Counting : public DefaultDialogBackend {
    public:
        explicit Counting(int& n) : m_n(n) {}
        int ShowMessage(const std::string&, int, const std::optional<std::string>&) override {
            return ++m_n, 1;
        }

    private:
        int& m_n;
    } counting(boxes);
    ScopedHook hook(DialogBackendHook(), ServiceOf<DialogBackend>(counting));
    LoansObject loans;
    Call(loans, "Test");
    EXPECT_EQ(boxes, 0);
}

TEST_F(ComponentTest, WaitMessagesGoToTheOutsideWaitWindow) {
    LoansObject loans;
    ASSERT_TRUE(SharedWaitObject());
    EXPECT_FALSE(WaitForm());
    ShowWaitMessage(std::string("Ricerca in corso..."));
    EXPECT_TRUE(WaitForm());
    EXPECT_TRUE(com::invoke(SharedWaitObject(), "WaitForm", com::PropertyGet).ToBool());
    ShowWaitMessage();
    EXPECT_FALSE(WaitForm());
    loans.ShutDown();
    EXPECT_FALSE(SharedWaitObject()) << "released with the last object";
    ShowWaitMessage(std::string("Ricerca in corso..."));
    EXPECT_FALSE(WaitForm());
}

TEST_F(ComponentTest, SerialPortsTakeNothingAndRaiseNothing) {
    // Straight to the ports, not into print files.
    const std::int16_t printToFiles = DbOptions().QPrint;
    DbOptions().QPrint = 0;
    // Where the system's serial and parallel ports would write.
    const std::string folder = m_install.HomeFile("porte");
    std::filesystem::create_directories(folder);
    std::vector<std::unique_ptr<test::ScopedEnv>> devices;
    for (const char* port : {"COM1", "COM2", "COM3", "LPT1"}) {
        const std::string device = folder + "/" + port;
        std::ofstream{device};
        devices.push_back(
            std::make_unique<test::ScopedEnv>((std::string("KORA_") + port).c_str(), device));
    }
    for (const char* port : {"COM1:", "COM2", "com3:4800-E-7-1", "COM2:"}) {
        SCOPED_TRACE(port);
        ErrClear(true);
        EXPECT_NO_THROW(PrintExecute("SCHEDA\r\n", port));
        EXPECT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
    }
    for (const char* port : {"COM1", "COM2", "COM3"})
        EXPECT_EQ(std::filesystem::file_size(folder + "/" + port), 0u) << port;
    // The other ports print as in the program.
    PrintExecute("SCHEDA\r\n", "LPT1:");
    EXPECT_EQ(std::filesystem::file_size(folder + "/LPT1"), 8u);
    DbOptions().QPrint = printToFiles;
    ErrClear(true);
}

TEST_F(ComponentTest, WorkWindowStopIsItsOwnFlag) {
    WorkFrm work;
    work.Show();
    forms::ActivateWindow(work.Window());
    QApplication::processEvents();
    work.Form_Activate();
    EXPECT_TRUE(IsTopMost(work));
    EXPECT_FALSE(work.StopRequested());
    work.SetStatus("Scansione solleciti...");
    const std::string shots = std::string(KORA_BINARY_DIR) + "/screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(work.Window()->grab().save(QString::fromStdString(shots + "/lendwork_work.png")));

    EXPECT_EQ(OpenComponentWindows(), 1) << "its work has an operator for the boxes";
    work.StopButt.Click();
    EXPECT_TRUE(work.StopRequested());
    // A message box that answers meanwhile leaves the stop where it is.
    SetNextAnswer(mb::IdOk);
    ShowMessage("Elaborazione sospesa");
    SetDialogResult(std::int16_t{0});
    EXPECT_TRUE(work.StopRequested());

    // Esc is the Stop of a window loaded afresh.
    WorkFrm again;
    again.Show();
    EXPECT_FALSE(again.StopRequested());
    forms::ActivateWindow(again.Window());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(again.Window(), &esc);
    EXPECT_TRUE(again.StopRequested());

    work.Unload();
    EXPECT_FALSE(IsTopMost(work));
    EXPECT_FALSE(work.Visible());
}

TEST_F(ComponentTest, DeskStandsOnTopAndOwnsTheBoxesShownOverIt) {
    const std::string mdb = Demo();
    auto loans = std::make_shared<LoansObject>();
    loans->OpenDatabase(vb::Variant(mdb), vb::Variant::Missing(), vb::Variant::Missing());
    bool deskOnTop = false, deskIsMain = false, boxOwned = false, boxOnTop = false;
    int answer = -1;
    QTimer::singleShot(500, [&] {
        forms::Form* desk = MainWindow();
        deskIsMain = desk && dynamic_cast<Loan*>(desk);
        deskOnTop = desk && IsTopMost(*desk);
        QTimer::singleShot(500, [&, desk] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                forms::Form* form = forms::Form::FromWidget(w);
                if (!w->isVisible() || !form || form->Name() != "MsgForm") continue;
                boxOwned = desk && w->windowHandle() &&
                           w->windowHandle()->transientParent() == desk->Window()->windowHandle();
                boxOnTop = IsTopMost(*form);
                // The operator answers No, which no default would give.
                if (auto* box = dynamic_cast<MsgForm*>(form)) box->Command1(1).Click();
            }
        });
        // A box the desk shows: the operator is there to answer it.
        answer = ShowMessage("Tessera scaduta", mb::YesNo);
        QTimer::singleShot(0, [desk] {
            if (auto* loan = dynamic_cast<Loan*>(desk)) loan->CloseDesk();
        });
    });
    std::vector<vb::Variant> args{vb::Variant(std::string()), vb::Variant(std::string("LOAN8")),
                                  vb::Variant::Missing()};
    EXPECT_EQ(com::invoke(loans, "LoanShow", com::Method, args).ToLong(), 0);
    EXPECT_TRUE(deskIsMain);
    EXPECT_TRUE(deskOnTop);
    EXPECT_TRUE(boxOwned);
    EXPECT_TRUE(boxOnTop) << "brought to the front, the box stays above the desk";
    EXPECT_EQ(answer, mb::IdNo) << "the answer is the button the operator pressed, not a default";
    EXPECT_EQ(MainWindow(), nullptr) << "the desk's unload clears the reference";
}

// Each row of the member table takes the count of arguments its letters
// say: one more, or one required left out, is 450 before the engine runs.
TEST_F(ComponentTest, EveryMemberRefusesACountOutsideItsRow) {
    LoansObject loans;
    for (const Member& member : LoansObject::Members()) {
        const std::string letters = member.args;
        const std::size_t bar = letters.find('|');
        const std::size_t takes = letters.size() - (bar == std::string::npos ? 0 : 1);
        const std::size_t required = bar == std::string::npos ? takes : bar;
        const int kind = member.kinds & -member.kinds;
        std::vector<std::size_t> counts = {takes + 1};
        if (required > 0) counts.push_back(required - 1);
        for (std::size_t count : counts) {
            std::vector<vb::Variant> values(count, vb::Variant("1"));
            std::vector<vb::Variant*> args;
            for (vb::Variant& v : values)
                args.push_back(&v);
            try {
                loans.Invoke(member.name, kind, args);
                ADD_FAILURE() << member.name << " took " << count << " arguments";
            } catch (const vb::Error& e) {
                EXPECT_EQ(e.Number(), com::ErrWrongArguments) << member.name << " " << count;
            }
        }
    }
}

// Opening the loan sets before the database is the client's mistake, not
// the component's end.
TEST_F(ComponentTest, SetsOpenedBeforeTheDatabaseAnswerAnError) {
    LoansObject loans;
    for (const char* member : {"OpenUser", "OpenMovim", "OpenTables", "ReadPGen"}) {
        try {
            Call(loans, member);
            ADD_FAILURE() << member << " without a database";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), ErrGeneral) << member;
        }
    }
}

} // namespace
} // namespace kora::lendwork
