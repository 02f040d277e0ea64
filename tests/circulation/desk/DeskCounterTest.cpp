// The counter's own settings on a direct delivery and a return: the copy's
// label when the station prints labels, the site profiles that change the
// desk's steps, and the slip's monograph/serial choice.
#include "DeskFixture.h"
#include "circulation/engine/LoanCodes.h"
#include "common/IniProfile.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Clock.h"
#include "support/ScratchDir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kora::test {
namespace {

using desk::KeyEnter;
constexpr int KeyF4 = 115, KeyF7 = 118;

// AppProfile, DbIni and DbOptions return references to state shared by the whole process, and
// Station and the tests write straight into it. The fixture copies the three before a case and
// puts them back after it, so a station or site set in one case does not reach the next.
class DeskCounterTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        // Taken after the base set-up, so the copies hold whatever state that leaves behind.
        m_savedApp = AppProfile();
        m_savedDbIni = DbIni();
        m_savedOptions = DbOptions();
    }
    void TearDown() override {
        AppProfile() = m_savedApp;
        DbIni() = m_savedDbIni;
        DbOptions() = m_savedOptions;
        DeskTest::TearDown();
    }
    // The station: its label printer (a folder of print files) and VERANT.
    void Station(bool printer, const std::string& verant) {
        const std::string ini = m_dir.file("KORLIBRI.INI");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // Path names the file. Binary mode keeps the CRLF pairs as written. The last field of
        // ETICPRINTER is the folder that Printed reads.
        std::ofstream(ini, std::ios::binary | std::ios::trunc)
            << "[PARMS]\r\nVERANT=" << verant << "\r\n[SETTINGS]\r\n"
            << (printer ? "ETICPRINTER=Etichette,,drv,LPT2:,1," + Labels() + "\r\n" : "");
        AppProfile().Path = ini;
        if (!printer) {
            // Nor does the database's own INI name one.
            std::ifstream in(DbIni().Path, std::ios::binary);
            // getline cuts at the line feed and leaves the carriage return, so adding "\n" gives a
            // CRLF line back unchanged: "A=1\r\n" is read as "A=1\r" and kept as "A=1\r\n". Lines
            // that begin with ETICPRINTER= are dropped.
            std::string line, kept;
            while (std::getline(in, line))
                if (line.rfind("ETICPRINTER=", 0) != 0) kept += line + "\n";
            // The filtered text goes to a scratch file and Path is turned to it, so the INI that
            // DbIni named before is left untouched. TearDown puts the old path back.
            const std::string dbIni = m_dir.file("CATALOGO.INI");
            std::ofstream(dbIni, std::ios::binary | std::ios::trunc) << kept;
            DbIni().Path = dbIni;
        }
        DbOptions().QPrint = 1;
        // The scratch folder outlives a table row, so labels printed by an earlier row must go
        // before this one is counted. remove_all accepts a folder that does not exist yet.
        std::filesystem::remove_all(Labels());
        std::filesystem::create_directories(Labels());
        LoanParms().FETICHE = m_dir.file("ETICHETTA.STP");
        // A template of two fields with a literal bar between them. For copy INV000001 the label
        // reads "INV000001|Il nome della rosa".
        std::ofstream(LoanParms().FETICHE, std::ios::binary) << "$$NI$|$$TI$";
    }
    std::string Labels() const { return m_dir.file("etichette"); }
    std::vector<std::string> Printed() const {
        std::vector<std::string> texts;
        // directory_iterator throws on a missing folder; a station that never made one counts as
        // having printed nothing.
        if (!std::filesystem::exists(Labels())) return texts;
        // The order of the files is unspecified, so a caller may rely on a position only when it
        // expects a single label.
        for (const auto& f : std::filesystem::directory_iterator(Labels())) {
            std::ifstream in(f.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
        return texts;
    }

    // Built once with the fixture object. The TearDown and SetUp calls inside the loops do not
    // renew it, so the rows of a table share one folder.
    ScratchDir m_dir;
    IniProfile m_savedApp, m_savedDbIni;
    DbOptionsRecord m_savedOptions;
};

TEST_F(DeskCounterTest, ADeliveryAsksForTheLabelWhereTheStationPrintsThem) {
    struct Case {
        const char* what;
        bool printer;
        const char* verant;
        int answer; // to the question asked
        // Saw looks for a part of the message, yet the two wordings cannot be confused:
        // "CONSEGNA?" needs the question mark right after the word, which the longer question does
        // not have.
        const char* question;
        std::size_t labels;
        long lent;
    } cases[] = {
        {"etichetta si", true, "N", mb::IdYes, "CONSEGNA CON STAMPA ETICHETTA?", 1, 1},
        {"etichetta no", true, "N", mb::IdNo, "CONSEGNA CON STAMPA ETICHETTA?", 0, 1},
        {"annulla: la scheda resta", true, "N", mb::IdCancel, "CONSEGNA CON STAMPA ETICHETTA?", 0,
         0},
        {"stazione senza VERANT", true, "", mb::IdYes, "CONSEGNA?", 0, 1},
        {"nessuna stampante etichette", false, "N", mb::IdYes, "CONSEGNA?", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // GoogleTest has already called SetUp once and will call TearDown once more at the end, so
        // this order keeps the calls paired. The counts below are exact, so no loan of an earlier
        // row may remain.
        TearDown();
        SetUp();
        // SetUp does not touch the view, which would still hold the panels of the row before. It
        // is replaced while no desk exists, as TearDown has destroyed the last one.
        m_view = FakeDeskView();
        Open("LOAN2");
        // Must follow Open: opening the database reads its options again, which would undo the
        // QPrint set here.
        Station(c.printer, c.verant);
        ToSlip("00000001", "1");
        // Drops what was shown on the way to the slip, so the checks below see the messages of F4
        // alone.
        m_backend->shown.clear();
        m_backend->answers = {c.answer};
        Key(KeyF4);
        ASSERT_FALSE(m_backend->shown.empty());
        EXPECT_TRUE(m_backend->Saw(c.question)) << m_backend->shown.front();
        EXPECT_EQ(Count("M_FLAG='4' AND M_NINVENT='INV000001'"), c.lent);
        const std::vector<std::string> labels = Printed();
        // An assertion, not an expectation, because labels[0] is read next.
        ASSERT_EQ(labels.size(), c.labels);
        if (c.labels) {
            EXPECT_EQ(labels[0], "INV000001|Il nome della rosa");
        }
        // A registered delivery goes back to the card step; Cancel leaves the operator on the
        // slip.
        EXPECT_EQ(m_view.Panel(), c.lent ? "CODNOME" : "SCHEDA");
    }
}

TEST_F(DeskCounterTest, AReturnPrintsTheLabelWhenAskedAndAFailedLabelKeepsTheReturn) {
    struct Case {
        const char* what;
        bool templateOk;
        std::size_t labels;
    } cases[] = {{"etichetta stampata", true, 1},
                 {"modello rotto: detto, la restituzione resta", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        m_view = FakeDeskView();
        Open("LOAN2");
        ToSlip("00000001", "1");
        // The loan is made before Station is called, so the label settings under test apply to the
        // return alone.
        Key(KeyF4);
        ASSERT_EQ(Count("M_FLAG='4' AND M_NINVENT='INV000001'"), 1);
        Open("LOAN3");
        Station(true, "N");
        // Has to come after Station, which writes a good template to the same path.
        if (!c.templateOk) std::ofstream(LoanParms().FETICHE, std::ios::binary) << "/* aperto";
        m_desk->TypeInventory(0, "1");
        Key(KeyEnter);
        ASSERT_EQ(m_view.Panel(), "SCHEDA");
        m_backend->shown.clear();
        // Yes to the label; a label that cannot print is not tried again.
        m_backend->answers = {mb::IdYes, mb::IdNo};
        Key(KeyF7);
        EXPECT_TRUE(m_backend->Saw("RICONSEGNA CON STAMPA ETICHETTA?"));
        EXPECT_EQ(Count("M_FLAG='0' AND M_NINVENT='INV000001'"), 1);
        EXPECT_EQ(Printed().size(), c.labels);
        if (!c.templateOk) {
            EXPECT_TRUE(m_backend->Saw("Impossibile stampare l'etichetta"));
        }
        EXPECT_FALSE(m_desk->Closed());
    }
}

// Neighbouring rows isolate one cause. DEMO and PRIMENZO with shelving 1 and no management differ
// in the site alone, yet PRIMENZO starts on tab 2 and asks. The two VESCARA rows differ in
// TIPO_GEST alone, and the managed one asks for ASKSEGNA.
TEST_F(DeskCounterTest, SiteProfilesChangeTheStepsTheyName) {
    struct Case {
        const char* site;
        int scaf;           // shelving: 0 N, 1 M
        bool managed;       // TIPO_GEST
        int nameFirst;      // the tab the patron panel starts on
        const char* second; // the panel after the card
        bool asked;         // the delivery asks "Consegna?"
    } cases[] = {
        {"DEMO", 0, true, 1, "COLL", true},      {"DEMO", 1, false, 1, "COLL", false},
        {"PRIMENZO", 1, false, 2, "COLL", true}, {"VESCARA", 1, true, 1, "COLL:ASKSEGNA", false},
        {"VESCARA", 1, false, 1, "COLL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + std::to_string(c.scaf));
        TearDown();
        SetUp();
        m_view = FakeDeskView();
        desk::LoanDesk& d = Open("LOAN2");
        // The database's options are read when it opens: the site comes after.
        DbOptions().Person = c.site;
        LoanParms().TIPO_SCAF = static_cast<std::int16_t>(c.scaf);
        LoanParms().TIPO_GEST = c.managed;
        // Open has already activated the desk under the old settings; starting again makes the
        // first panel follow the new ones.
        d.Start();
        EXPECT_EQ(d.Vars().ActTab, c.nameFirst);
        d.TypeCard("00000001");
        EXPECT_EQ(m_view.Panel(), c.second);
        // A row that stops at another panel ends here, and its asked column is not read.
        if (std::string(c.second) != "COLL") continue;
        d.TypeInventory(0, "1");
        Key(KeyEnter);
        ASSERT_EQ(m_view.Panel(), "SCHEDA");
        d.TypeSlipField("TIT", "Il nome della rosa");
        m_backend->shown.clear();
        m_backend->answers = {mb::IdYes};
        Key(KeyF4);
        EXPECT_EQ(m_backend->Saw("Consegna?"), c.asked);
        EXPECT_EQ(Count("M_FLAG='4'"), 1);
    }
}

TEST_F(DeskCounterTest, TwoSitesListTheirDepositsToSaveWithTheirOwnQuery) {
    struct Case {
        const char* site;
        const char* query;
    } cases[] = {{"DURAN", "QDFLOAN116_1"}, {"ESKA", "QDFLOAN116_1"}, {"DEMO", "QDFLOAN16_1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        TearDown();
        SetUp();
        m_view = FakeDeskView();
        // Set after the view is replaced, which resets it to false. With it the view answers a
        // movement list by closing it instead of taking the first movement.
        m_view.closeLists = true;
        desk::LoanDesk& d = Open("LOAN16");
        DbOptions().Person = c.site;
        // An overdue loan, so that the list shows.
        LoanDb()->WorkDb()->Execute(
            "INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_NINVENT, M_TIT, M_AUT, M_DATA, M_DATACON, "
            "M_DATARES, M_SOLLE, M_FLAGS, M_NATURA) VALUES ('00000001', '4', 'INV000001', "
            "'Titolo', 'Autore', 46000, 46000, 46015, 'N', 'N', 'M')");
        Key(KeyEnter);
        ASSERT_FALSE(m_view.lists.empty());
        // The view records the query name, a space and the key. Matching the space too keeps a
        // longer name with the same beginning from passing.
        EXPECT_EQ(m_view.lists.front().rfind(c.query + std::string(" "), 0), 0u)
            << m_view.lists.front();
        EXPECT_FALSE(d.Closed());
    }
}

TEST_F(DeskCounterTest, TheSlipsNatureMayChangeOnlyWhereTheRequestAllowsIt) {
    // A copy the catalogue does not know may be told a serial; once the
    // catalogue describes it, its nature and description are locked. A
    // patron's request needs the service open: a weekday at noon.
    vb::ManualClock clock;
    // Declared after the clock, so it is destroyed before the clock it was given.
    vb::ScopedClock scoped(clock);
    desk::LoanDesk& d = Open("LOAN2");
    ToSlip("00000001", "1");
    EXPECT_TRUE(d.SlipShown().NatVisible);
    EXPECT_TRUE(d.SlipShown().NatEnabled);
    EXPECT_TRUE(d.SlipShown().Extras);
    // The flag alone does not lock the slip already shown: the next choice still goes through, and
    // the slip it leaves is locked, so the choice after that changes nothing.
    d.Vars().FlagInCatalogo = true;
    d.ChooseNature(true);
    EXPECT_EQ(d.Vars().Nat, "S");
    EXPECT_EQ(d.SlipShown().Heading, "Scheda richiesta opera seriale");
    EXPECT_FALSE(d.SlipShown().NatEnabled);
    EXPECT_TRUE(d.SlipShown().Locked);
    d.ChooseNature(false);
    EXPECT_EQ(d.Vars().Nat, "S") << "no longer the operator's choice";

    struct Case {
        bool serial;
        const char* heading;
    } cases[] = {{true, "Scheda richiesta opera seriale non in catalogo"},
                 {false, "Scheda richiesta monografia non in catalogo"}};
    // Open destroys the desk that d refers to; from here on r must be used.
    desk::LoanDesk& r = Open("LOAN0");
    r.TypeCard("00000002");
    ASSERT_EQ(m_view.Panel(), "COLL");
    r.TypeShelfMark("X.1");
    Key(KeyEnter);
    ASSERT_EQ(m_view.Panel(), "SCHEDA") << (m_backend->shown.empty() ? "" : m_backend->shown[0]);
    EXPECT_TRUE(r.SlipShown().NatEnabled);
    EXPECT_FALSE(r.SlipShown().Locked);
    EXPECT_FALSE(r.SlipShown().Extras) << "a patron's request has no days nor state";
    for (const Case& c : cases) {
        // Each ShowSlip adds one panel, so a growth of exactly one shows that the slip was rebuilt
        // once for the choice.
        const std::size_t shown = m_view.panels.size();
        r.ChooseNature(c.serial);
        EXPECT_EQ(r.Vars().Nat, c.serial ? "S" : "M");
        EXPECT_EQ(r.SlipShown().Heading, c.heading);
        EXPECT_EQ(m_view.panels.size(), shown + 1) << "the slip is built again";
        EXPECT_EQ(m_view.Panel(), "SCHEDA");
    }
    EXPECT_EQ(Count(), 0);
}

TEST_F(DeskCounterTest, AnAttachmentsHandedOverChoiceFollowsItsTextAndReachesTheLoan) {
    // A weekday at noon: the service is open.
    vb::ManualClock clock;
    vb::ScopedClock scoped(clock);
    // The steps are one sequence on the same slip, so their order matters. Text in an empty box
    // sets the choice to yes; editing text already there keeps the choice, as "CD audio e" keeps
    // the NO; emptying the box hides the choice and clears it, and a yes given then is ignored.
    struct Step {
        const char* text; // typed into the attachment's box, or nullptr
        int choice;       // 1 "SI", 0 "NO", -1 none
        bool shown, handedOver;
    } steps[] = {
        {nullptr, -1, false, false}, {"CD", -1, true, true},          {"CD audio", -1, true, true},
        {nullptr, 0, true, false},   {"CD audio e", -1, true, false}, {nullptr, 1, true, true},
        {"", -1, false, false},      {nullptr, 1, false, false},      {"CD audio", -1, true, true},
    };
    for (bool handedOver : {true, false}) {
        SCOPED_TRACE(handedOver ? "SI" : "NO");
        TearDown();
        SetUp();
        m_view = FakeDeskView();
        desk::LoanDesk& d = Open("LOAN2");
        ToSlip("00000001", "1");
        ASSERT_TRUE(d.SlipShown().AttachChoice);
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.text ? s.text : "-") + " " + std::to_string(s.choice));
            if (s.text) d.TypeSlipField("ALLEGATO", s.text);
            if (s.choice >= 0) d.ChooseAttachmentHandedOver(s.choice == 1);
            EXPECT_EQ(d.AttachOptionsShown(), s.shown);
            EXPECT_EQ(d.Vars().FlagAllegato, s.handedOver);
        }
        // The steps end on yes with "CD audio" in the box, so the NO round has to change the
        // choice before delivery.
        d.ChooseAttachmentHandedOver(handedOver);
        m_backend->answers = {mb::IdYes};
        Key(KeyF4);
        ASSERT_EQ(Count("M_FLAG='4'"), 1);
        EXPECT_EQ(Value("SELECT M_ALLEGATO FROM Q_MOVIM WHERE M_FLAG='4'").ToString(), "CD audio");
        const std::string flags = Value("SELECT M_FLAGS FROM Q_MOVIM WHERE M_FLAG='4'").ToString();
        // M_FLAGS may hold a decimal number or letters, and its first character decides how it is
        // read. The cast is needed because isdigit is undefined for negative char values.
        const std::int32_t bits =
            !flags.empty() && std::isdigit(static_cast<unsigned char>(flags[0]))
                ? std::stoi(flags)
                : LettersToFlags(flags);
        // The bit worth 2 carries the choice: a stored "6" (4 + 2) means handed over, a "5" (4 +
        // 1) does not.
        EXPECT_EQ((bits & 2) != 0, handedOver) << flags;
    }
}

} // namespace
} // namespace kora::test
