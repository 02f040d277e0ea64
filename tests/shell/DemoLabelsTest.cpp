// The demo catalogue exactly as the first start makes it prints inventory
// labels and patron cards from its own templates, through the label
// window's routine, into the folders of its printer roles.
#include "ShellTestSupport.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"
#include "printing/windows/LabelSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kora;

namespace {

namespace fs = std::filesystem;

// Prints labels and patron cards from the demo's own templates into folders, then compares each
// file byte for byte with the expected text. SetUp opens the demo's database, starts the loans on
// it and takes from both the LabelSetup with ports, templates and number formats; the tests hand
// these values on to the range routines. Parts() supplies the inventory number in the pieces the
// label window would give, and Printed() reads back what reached a printer's folder.
const std::string Esc = "\x1B";

// The bytes of one label of the demo's template: PCL reset, the item's
// shelf mark, the two typed lines, author and title, the inventory in the
// Code 39 font between its asterisks and in clear, and the form feed.
std::string DemoLabel(const std::string& inventory, const std::string& shelf,
                      const std::string& line1, const std::string& line2, const std::string& author,
                      const std::string& title) {
    // Empty values still take up their line: a number without a catalogue record gives five bare
    // line ends before the bar code. Esc is joined on as a string of its own because in "\x1BE"
    // the E would be read as one more hexadecimal digit.
    return Esc + "E" + shelf + "\r\n" + line1 + "\r\n" + line2 + "\r\n" + author + "\r\n" + title +
           "\r\n" + Esc + "(39X*" + inventory + "*" + Esc + "(3@\r\n" + inventory + "\r\n\f";
}

class DemoLabelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        // Copied before the demo is made, since opening its database and printing work on these
        // globals.
        m_options = DbOptions();
        m_item = CurrentItem();
        ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
        LoanHostMode() = HostMain;
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(m_install.HomeFile("CATALOGO.MDB"));
        Loans::ShareDatabase(m_db);
        m_loans = std::make_unique<Loans>();
        // The handle belongs to this start of the loans, and TearDown has to give it back to
        // EndLoans.
        m_handle = m_loans->InitLoans();
        // The setup below is read from the loans, so a failed start is caught here by the error it
        // left.
        ASSERT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
        m_setup = LoanLabelSetup(*m_loans, *m_db);
    }
    void TearDown() override {
        // The handle is still empty if SetUp stopped before InitLoans. The loans are ended and
        // released while their database is open; only after that is the database shut down.
        if (m_loans && !m_handle.empty()) m_loans->EndLoans(m_handle);
        m_loans.reset();
        if (m_db) m_db->ShutDown();
        m_db.reset();
        Loans::ShareDatabase(nullptr);
        LoanHostMode() = 0;
        DbOptions() = m_options;
        CurrentItem() = m_item;
        ErrClear(true);
    }
    // The print files of a role's folder, in the order they were written.
    std::vector<std::string> Printed(const std::string& role) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(m_install.HomeFile("stampe/" + role)))
            files.push_back(entry.path());
        // Compares the names as numbers, so that the tenth print does not sort before the second.
        std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
            return std::stoll(a.stem().string()) < std::stoll(b.stem().string());
        });
        std::vector<std::string> jobs;
        for (const fs::path& f : files)
            jobs.push_back(test::ReadFile(f.string()));
        return jobs;
    }
    // The inventory parts as the window's boxes give them: each part's
    // default, the running number typed last.
    std::vector<std::string> Parts(const std::string& running) {
        // PartsInv has one line for each part, with the default in the second field after a tab.
        // Only the last part, the running number, is replaced by the caller's value.
        std::vector<std::string> parts;
        for (const std::string& line : vb::Split(m_setup.PartsInv, "\n")) {
            std::string text = line;
            // Splitting at the line feed leaves the carriage return of a CR LF at the end of the
            // piece, where it would become part of the default.
            if (!text.empty() && text.back() == '\r') text.pop_back();
            // A line end after the last part leaves an empty piece, which must not count as one
            // more part.
            if (text.empty()) continue;
            const std::vector<std::string> fields = vb::Split(text, "\t");
            parts.push_back(fields.size() > 1 ? fields[1] : std::string());
        }
        // back() on an empty list is undefined, hence the check.
        if (!parts.empty()) parts.back() = running;
        return parts;
    }

    test::Installation m_install;
    DbObjRef m_db;
    std::unique_ptr<Loans> m_loans;
    std::string m_handle;
    LabelSetup m_setup;
    DbOptionsRecord m_options;
    CurrentItemRecord m_item;
};

TEST_F(DemoLabelsTest, TheLabelOfADemoCopyPrintsItsInventoryInCode39) {
    EXPECT_NE(DbOptions().QPrint, 0) << "the demo's printer roles are folders";
    EXPECT_EQ(m_setup.Labels.Port, m_install.HomeFile("stampe/etichette"));
    ASSERT_TRUE(fs::is_regular_file(m_setup.Labels.TemplatePath)) << m_setup.Labels.TemplatePath;

    // final is the last number of the run, and 0 prints the running number alone. From 2 to 3
    // makes two labels, and the second is printed although the catalogue does not know INV000003.
    struct Case {
        const char* what;
        const char* running;
        std::int64_t final;
        const char* line1;
        const char* line2;
        std::vector<std::string> labels;
    } cases[] = {
        {"one copy, its shelf mark and title from the catalogue",
         "1",
         0,
         "",
         "",
         {DemoLabel("INV000001", "A.1.1", "", "", "", "Guida alla biblioteca")}},
        {"the two lines typed in the window",
         "2",
         0,
         "Sala A",
         "Scaffale 1",
         {DemoLabel("INV000002", "A.1.2", "Sala A", "Scaffale 1", "Rossi Mario",
                    "Storia della citta")}},
        {"a run of numbers, one not in the catalogue",
         "2",
         3,
         "",
         "",
         {DemoLabel("INV000002", "A.1.2", "", "", "Rossi Mario", "Storia della citta"),
          DemoLabel("INV000003", "", "", "", "", "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Leaves only this case's labels to be compared.
        for (const auto& entry : fs::directory_iterator(m_setup.Labels.Port))
            fs::remove(entry.path());
        const std::vector<std::string> parts = Parts(c.running);
        // Called with a full inventory number; for an unknown one it returns an item with empty
        // fields, and the label then shows the number alone.
        const ItemLookupHook lookup = [this](const std::string& inventory) {
            return LookupCatalogueItem(*m_db->WorkDb(), inventory);
        };
        const std::int64_t printed = PrintLabelRange(m_setup.Labels, parts, c.final, 1, c.line1,
                                                     c.line2, m_setup.FormatInv, lookup);
        EXPECT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
        // The routine's own count must agree with the labels expected, apart from the files
        // compared next.
        EXPECT_EQ(printed, static_cast<std::int64_t>(c.labels.size()));
        EXPECT_EQ(Printed("etichette"), c.labels);
    }
}

TEST_F(DemoLabelsTest, ThePatronCardOfTheDemoPrintsItsCodeInCode39) {
    EXPECT_EQ(m_setup.Cards.Port, m_install.HomeFile("stampe/tessere"));
    ASSERT_TRUE(fs::is_regular_file(m_setup.Cards.TemplatePath)) << m_setup.Cards.TemplatePath;
    // The expected code is composed from the same sign and length that the printing gets, so the
    // test follows the demo's setup and does not fix the code as text.
    const std::string code = ComposePatronCode(m_setup.Sign, 1, m_setup.CodeLength);
    // As with the labels, a final number of 0 prints a single card, the one for number 1.
    EXPECT_EQ(PrintCardRange(m_setup.Cards, "1", 0, 1, m_setup.Sign, m_setup.CodeLength), 1);
    EXPECT_EQ(Printed("tessere"),
              std::vector<std::string>{Esc + "EBiblioteca civica dimostrativa\r\n\r\n" + Esc +
                                       "(39X*" + code + "*" + Esc + "(3@\r\n" + code + "\r\n\f"});
}

} // namespace
