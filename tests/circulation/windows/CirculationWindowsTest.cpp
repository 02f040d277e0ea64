// The reservation notices on the real prompt and the request slips printed
// to files, on a copy of the demo catalogue.
#include "circulation/windows/CirculationWindows.h"
#include "circulation/engine/CheckTestSupport.h"
#include "circulation/engine/LoanPrompts.h"
#include "circulation/engine/ReminderLetter.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/RequestSlips.h"
#include "circulation/windows/GenericDisp.h"
#include "circulation/windows/LoanPromptWindows.h"
#include "common/IniProfile.h"
#include "common/StringUtilities.h"
#include "common/windows/MainWindow.h"
#include "data/definition/SupportRoutines.h"
#include "platform/forms/Application.h"
#include "support/Fixtures.h"

#include <QTest>
#include <algorithm>

namespace kora::test {
namespace {

namespace fs = std::filesystem;

// Runs the reservation and reminder prompts as real windows and prints request slips into files,
// then checks the engine's answers, the stored rows and the printed bytes. The fixture connects
// the windows to the engine's hooks, and each test seeds its loan rows with Add before calling
// User. A modal prompt blocks its caller, so the key press is queued before the call that opens
// it. At the desk the work takes two calls instead: one opens the prompt for an owner window, the
// other brings back the key. Owner stands in for that window and records the verbs it is sent.
class Owner : public forms::Form, public MainWindowHost {
public:
    Owner() : forms::Form("Owner") {}
    forms::Label* LabelFont() override { return nullptr; }
    void LinkLabel(const std::string& verb) override { verbs.push_back(verb); }
    std::vector<std::string> verbs;
};

class CirculationWindowsTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        InstallCirculationWindows();
    }
    // The hooks outlive a test, so each one installed for the windows is emptied before the base
    // fixture takes its own state down. TakeDialogResult is called to drop a key that a test read
    // but did not take.
    void TearDown() override {
        forms::ClearModalHooks();
        ReminderWindowHook().Reset();
        ReservationPromptHook().Reset();
        SlipPrinterHook().Reset();
        RequestSlipHook().Reset();
        TakeDialogResult();
        MovementFixture::TearDown();
    }
    // Joins the flag and M_SOLLE so that one comparison covers both: a reservation seeded with
    // flag 8 and N would read "8N", and "8A" once the patron is told. The row must exist.
    std::string Solle(int unk) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT M_SOLLE, M_FLAG FROM Q_MOVIM WHERE UNK = " + std::to_string(unk),
            dao::dbOpenSnapshot);
        const std::string value = rs->Value("M_FLAG").ToString() + rs->Value("M_SOLLE").ToString();
        rs->Close();
        return value;
    }
    std::vector<std::string> Printed(const std::string& folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path());
        // A directory is listed in no fixed order, so the files are sorted by path to make the
        // jobs comparable.
        std::sort(files.begin(), files.end());
        std::vector<std::string> jobs;
        for (const fs::path& f : files)
            jobs.push_back(ReadBytes(f.string()));
        return jobs;
    }
    static void Screenshot(forms::Form& form, const std::string& name) {
        const fs::path folder = fs::path(KORA_BINARY_DIR) / "screenshots";
        fs::create_directories(folder);
        form.Window()->grab().save(QString::fromStdString((folder / name).string()));
    }
    static std::vector<std::string> Captions(GenericDisp& form) {
        // Button 0 is skipped, and the count stops at the first index that does not exist.
        std::vector<std::string> out;
        for (int i = 1; form.ActionButt.Exists(i); ++i)
            out.push_back(form.ActionButt(i).Caption());
        return out;
    }
};

TEST_F(CirculationWindowsTest, SlipsPrintedToFilesByteForByte) {
    User& user = Patron("00000001", "LOAN0");
    DbOptions().QPrint = -1; // ports are folders of print files
    const std::string folder = File("stampe");
    fs::create_directory(folder);
    ParmSaleCollection().Item("1")->LPTPRE = folder;
    // The stream is a temporary: it closes at the end of this statement, so the template is
    // complete on disk before StpScheda needs it. Binary mode keeps the line ends as written.
    std::ofstream(LoanParms().FSCHEDA, std::ios::binary)
        << "/* scheda di richiesta */$$ES$E$$TR$ $$NR$$$CR$\r\n"
           "$$AU$ - $$TIP001.010$$$CR$$$IFP$Restituire il $$DS$$$ENP$$$IFL$Lettura$$ENL$$$FF$";
    user.tipo = "2";
    user.Natura = "M";
    user.Sala = "1";
    user.Aut = "Niccol\xF2";
    user.Tit = "Il principe e altri scritti";
    user.DataRes = "25/03/2026";
    user.NumRic(7);
    // False is the expected answer even though the slip is printed; the proof of printing is the
    // file checked next.
    EXPECT_FALSE(user.StpScheda());
    // The value goes out in the printer's code page: o grave is 0x95.
    EXPECT_EQ(Printed(folder), (std::vector<std::string>{"\x1B"
                                                         "EPRESTITO N000000007\r\n"
                                                         "Niccol\x95 - Il princip\r\n"
                                                         "Restituire il 25/03/2026\f"}));
    // A failing output is reported, not swallowed.
    ParmSaleCollection().Item("1")->LPTPRE = File("manca") + "/cartella";
    // The folder above this path is never created, so the print file cannot be opened and the call
    // must raise an error.
    EXPECT_NE(ErrorOf([&] { user.StpScheda(); }), "");
}

TEST_F(CirculationWindowsTest, AReturnedItemsReservationOnThePrompt) {
    Add({.unk = 1, .cod = "00000001", .flag = "0", .data = -20});
    Add({.unk = 2, .cod = "00000002", .flag = "8", .data = -10, .solle = "N"});
    User& user = Patron("00000001");
    // SetPrenoD works from the movement read here, the returned loan of the first patron, and must
    // find the second patron's reservation by itself.
    user.ReadMovim(1);
    std::vector<std::string> captions;
    std::string lineOne;
    // Values are copied out while the prompt is up and compared after SetPrenoD returns. The cast
    // to a reference throws if another form opens.
    forms::QueueModalAction([&](forms::Form& f) {
        auto& prompt = dynamic_cast<GenericDisp&>(f);
        captions = Captions(prompt);
        lineOne = GetInfoLine(1);
        Screenshot(prompt, "reservation-notice.png");
        QTest::keyClick(prompt.Window(), Qt::Key_F2);
    });
    EXPECT_EQ(user.SetPrenoD(), "OK#MSG#Utente avvisato#");
    EXPECT_EQ(lineOne, "E' PRESENTE UNA PRENOTAZIONE PER QUEST'OPERA");
    EXPECT_EQ(captions, (std::vector<std::string>{"Avvisato [F2]", "Stampa [F5]",
                                                  "Annulla pren. [F9]", "Non avvisato [Esc]"}));
    EXPECT_EQ(Solle(2), "8A");
}

TEST_F(CirculationWindowsTest, TheDeskShowsANoticeAndCollectsTheKeyLater) {
    Add({.unk = 2, .cod = "00000001", .flag = "8", .data = -10, .solle = "N"});
    User& user = Patron("00000001");
    Owner desk;
    desk.Show();
    // With an owner the call returns an empty answer at once and leaves the prompt open. The later
    // call passes the key, 113 for F2, and only then is the row changed and the prompt closed.
    EXPECT_EQ(user.SetPrenoA(2, 12, OwnerOf(desk)), "");
    GenericDisp* prompt = OpenReservationPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->Visible());
    QTest::keyClick(prompt->Window(), Qt::Key_F2);
    EXPECT_EQ(desk.verbs, (std::vector<std::string>{"GENERICDISP"}));
    const int key = DialogResult();
    EXPECT_EQ(key, 113);
    EXPECT_EQ(user.SetPrenoA(2, 13, vb::Variant(key)), "OK#MSG#Utente avvisato#");
    EXPECT_EQ(OpenReservationPrompt(), nullptr);
    EXPECT_EQ(Solle(2), "8A");
    // The desk is a local, so it is unloaded here, after the prompt that reports to it has closed.
    desk.ForceUnload();
}

TEST_F(CirculationWindowsTest, AReminderOnItsWindowAtTheDesk) {
    Add({.unk = 1, .cod = "00000001", .flag = "4", .data = -40, .datares = "T-10"});
    User& user = Patron("00000001");
    Owner desk;
    desk.Show();
    EXPECT_EQ(user.Sollecita(1, "", 12, OwnerOf(desk)), "");
    GenericDisp* prompt = OpenReminderPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->Caption(), "Solleciti");
    Screenshot(*prompt, "reminder-notice.png");
    QTest::keyClick(prompt->Window(), Qt::Key_F2);
    EXPECT_EQ(desk.verbs, (std::vector<std::string>{"GENERICDISP"}));
    // The same two steps as for a reservation: the first call opened the window, this one hands
    // over the key and closes it.
    const std::string answer = user.Sollecita(1, "", 13, vb::Variant(DialogResult()));
    EXPECT_EQ(answer.substr(0, 3), "OK#") << answer;
    EXPECT_EQ(OpenReminderPrompt(), nullptr);
    desk.ForceUnload();
}

} // namespace
} // namespace kora::test
