// Menu files and the menu tree: blocks, close items, counts, generated
// blocks, nested files and the faults a menu file can hold.
#include "shell/MenuTree.h"
#include "ShellTestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

using namespace kora;
using namespace kora::shell;
using kora::test::ScratchDir;
using kora::test::WriteFile;

namespace {

// Loads small menu files from a scratch folder into m_tree, with m_sources supplying the lists
// that generated blocks are filled from. GoogleTest builds a new fixture for each test, so the
// tree and the lists start empty apart from what SetUp fills in.
class MenuFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Queued answers and the error state live outside the fixture, so what an earlier test
        // left in them has to be cleared first.
        ClearNextAnswers();
        ErrClear(true);
        // Entries are separated by "#" and their fields by "/". Of these four, two become menu
        // entries: one of the two CATALOGO entries and AUTORI. NASCOSTO is marked NOVISIBLE and
        // gives none.
        MenuInit("CATALOGO/F=2/C=Catalogo#CATALOGO/F=1/C=Catalogo#AUTORI/F=2/C=Autori#NASCOSTO/F=2/"
                 "NOVISIBLE",
                 m_options);
        m_sources.DbOptions = &m_options;
        m_sources.Queries = &m_queries;
        m_sources.LoanOptions = &m_loans;
        // A function and not a copy, so a test can fill m_dbList after SetUp and still have its
        // entries used by the load.
        m_sources.DbList = [this] { return m_dbList; };
        m_sources.ArchiveList = [] { return std::vector<MenuListEntry>{}; };
    }
    void TearDown() override { ErrClear(true); }

    std::string File(const std::string& name, const std::string& text) {
        std::string path = m_dir.file(name);
        WriteFile(path, text);
        return path;
    }
    // The error text of a load that must fail.
    std::string LoadError(const std::string& path) {
        // An empty result means that the load succeeded. Errors come back in capitals, so the
        // texts looked for in them must be in capitals too; exceptions of other types pass through
        // and fail the test.
        try {
            LoadMenuFile(m_tree, path, m_sources);
        } catch (const vb::Error& e) {
            ErrClear(true);
            return vb::UCase(e.what());
        }
        return {};
    }

    ScratchDir m_dir;
    MenuTree m_tree;
    MenuItemCollection m_options;
    CommandCollection m_queries, m_loans;
    std::vector<MenuListEntry> m_dbList;
    MenuSources m_sources;
};

// ARCHIVI has its children generated, while ALTRO writes them out. ALTRO also carries two captions
// that must not be taken: one without quotes and one that follows a child block.
const char* TwoLevels = R"(' a comment
BEGIN MENU QUIT
  COMMAND = QUIT
  ACTION = QUIT
  CAPTION = "Uscita"
END
BEGIN MENU ARCHIVI /LOAD=MASK
  COMMAND = RECORD
  ACTION = MENU
  CAPTION = "Archivi"
  LABEL = "Scelta archivio"
END
BEGIN MENU ALTRO
  ACTION = MENU
  CAPTION = Senza virgolette
  BEGIN MENU UNO
    COMMAND = OPEN
  END
  CAPTION = "ignorata dopo un figlio"
  BEGIN MENU DUE
  END
END
)";

} // namespace

TEST_F(MenuFiles, BlocksCloseItemsAndGeneratedChildren) {
    LoadMenuFile(m_tree, File("A.MNU", TwoLevels), m_sources);
    const CommandCollection& top = m_tree.Level(1);
    ASSERT_EQ(top.Count(), 3);
    EXPECT_EQ(top.Item(vb::Variant(1))->ItemsCount, 3) << "depth 1 is one block";
    CommandItemRef archivi = m_tree.At(1, 2);
    EXPECT_EQ(archivi->Caption, "Archivi");
    EXPECT_EQ(archivi->Label, "Scelta archivio");
    // Generated: the close item, then the visible record options.
    CommandItemRef close = m_tree.At(2, archivi->FirstChild);
    // FirstChild is a position in the next level, counted from 1, and points to the block's close
    // item. The real entries start one place after it.
    EXPECT_EQ(close->Action, "CLOSE");
    EXPECT_EQ(close->Caption, "Chiude tutto");
    EXPECT_EQ(close->ItemsCount, 3) << "its own count includes itself";
    // Generated names are the kind with a running number, so MASK1 is the first option shown.
    EXPECT_EQ(m_tree.At(2, archivi->FirstChild + 1)->Name, "MASK1");
    EXPECT_EQ(m_tree.At(2, archivi->FirstChild + 1)->Argument, "CATALOGO");
    EXPECT_EQ(m_tree.At(2, archivi->FirstChild + 2)->Label, "Archivio Autori");

    CommandItemRef altro = m_tree.At(1, 3);
    EXPECT_EQ(altro->Caption, "") << "a caption without quotes is empty";
    CommandItemRef uno = m_tree.At(2, altro->FirstChild + 1);
    EXPECT_EQ(uno->Name, "UNO");
    EXPECT_EQ(uno->Command, "OPEN");
    EXPECT_EQ(uno->Father, altro->Index);
    // A block written out in the file gets a close item too: close, UNO and DUE make 3.
    EXPECT_EQ(m_tree.At(2, altro->FirstChild)->ItemsCount, 3);
}

TEST_F(MenuFiles, MainWrapperGivesTheSameTree) {
    LoadMenuFile(m_tree, File("A.MNU", TwoLevels), m_sources);
    MenuTree wrapped;
    // The outer MAIN block must add no level of its own, so QUIT stays at depth 1.
    LoadMenuFile(wrapped, File("B.MNU", std::string("BEGIN MENU MAIN\n") + TwoLevels + "END\n"),
                 m_sources);
    ASSERT_EQ(wrapped.Depths(), m_tree.Depths());
    for (int d = 1; d <= m_tree.Depths(); ++d) {
        ASSERT_EQ(wrapped.Level(d).Count(), m_tree.Level(d).Count()) << d;
        for (int i = 1; i <= m_tree.Level(d).Count(); ++i)
            EXPECT_EQ(wrapped.At(d, i)->Name, m_tree.At(d, i)->Name);
    }
}

TEST_F(MenuFiles, KindsKeepTheirCaseAndEmptyFillsLeaveAPlaceholder) {
    LoadMenuFile(
        m_tree,
        File("A.MNU",
             "BEGIN MENU R /LOAD=QUERY\nACTION = MENU\nEND\nBEGIN MENU S /LOAD=mask\nEND\n"),
        m_sources);
    CommandItemRef r = m_tree.At(1, 1);
    EXPECT_EQ(m_tree.At(2, r->FirstChild)->Action, "CLOSE");
    // m_queries is empty, so the block holds a hidden QUERY1 behind its close item instead of
    // ending there.
    CommandItemRef placeholder = m_tree.At(2, r->FirstChild + 1);
    EXPECT_EQ(placeholder->Name, "QUERY1");
    EXPECT_TRUE(placeholder->NoVisible);
    EXPECT_EQ(m_tree.At(1, 2)->FirstChild, 0) << "\"/LOAD=mask\" generates nothing";
}

TEST_F(MenuFiles, DatabaseListsLinkSelectAndRemoveEntries) {
    m_dbList = {{"Uno", "/a/UNO.MDB"}, {"Due", "/a/DUE.MDB"}};
    // Written in lower case while the list has DUE.MDB: the open database must be recognised
    // whatever the case of its path.
    m_sources.DbName = "/a/due.mdb";
    LoadMenuFile(
        m_tree,
        File("A.MNU",
             "BEGIN MENU DB\nACTION = MENU\nBEGIN MENU TOGLI /LOAD=DATABASE /ARGUMENT=DELETE\nEND\n"
             "BEGIN MENU APRI /LOAD=DATABASE /ARGUMENT=OPEN\nEND\nEND\n"),
        m_sources);
    const CommandCollection& level3 = m_tree.Level(3);
    ASSERT_EQ(level3.Count(), 6) << "two blocks, each a close item and two entries";
    // The removal block fills positions 1 to 3 and the opening block 4 to 6, each starting with
    // its close item. The second database is therefore at 3 and at 6.
    CommandItemRef remove2 = m_tree.At(3, 3), open2 = m_tree.At(3, 6);
    EXPECT_EQ(remove2->Command, "DELETE");
    EXPECT_EQ(open2->Command, "DATABASE");
    // The argument carries the entry's place in the database list, here 2, after the word from the
    // menu file.
    EXPECT_EQ(open2->Argument, "OPEN#INDEX#2");
    EXPECT_EQ(remove2->LinkedIndex, open2->Index);
    EXPECT_EQ(open2->LinkedIndex, remove2->Index);
    EXPECT_EQ(open2->ListPath, "/a/DUE.MDB");
    EXPECT_TRUE(open2->Font.Underline) << "the open database is marked";
    EXPECT_FALSE(m_tree.At(3, 5)->Font.Underline);
    // The load writes this back into the sources: the place of the open database in the list,
    // counted from 1.
    EXPECT_EQ(m_sources.DbIndex, 2);
}

TEST_F(MenuFiles, NestedFilesAndTheirFaults) {
    // The nested file is named without its suffix and is found in the folder of the file that
    // names it.
    File("FIGLI.MNU", "BEGIN MENU DENTRO\nCOMMAND = OPEN\nEND\n");
    LoadMenuFile(
        m_tree,
        File("A.MNU",
             "BEGIN MENU FUORI\nACTION = MENU\nARGUMENT = FIGLI\nLABEL = \"x\"\nEND\n"
             "BEGIN MENU ASSENTE\nACTION = MENU\nARGUMENT = NESSUNO\nLABEL = \"y\"\nEND\n"),
        m_sources);
    CommandItemRef outer = m_tree.At(1, 1);
    ASSERT_GT(outer->FirstChild, 0);
    EXPECT_EQ(m_tree.At(2, outer->FirstChild + 1)->Name, "DENTRO");
    EXPECT_EQ(m_tree.At(1, 2)->FirstChild, 0) << "a missing nested file is passed over";

    // A file that includes itself, directly or through another, stops with its name.
    File("CICLO.MNU", "BEGIN MENU C\nACTION = MENU\nARGUMENT = CICLO2\nLABEL = \"c\"\nEND\n");
    File("CICLO2.MNU", "BEGIN MENU D\nACTION = MENU\nARGUMENT = CICLO\nLABEL = \"d\"\nEND\n");
    std::string error = LoadError(m_dir.file("CICLO.MNU"));
    // CICLO2.MNU does not contain this text, so the match proves that the first file itself is
    // named.
    EXPECT_NE(error.find("CICLO.MNU"), std::string::npos) << error;
    EXPECT_NE(error.find("LOADMENU"), std::string::npos) << error;

    // A chain deeper than the limit stops too.
    for (int i = 0; i <= MaxMenuFileNesting + 1; ++i)
        File("L" + std::to_string(i) + ".MNU",
             "BEGIN MENU M" + std::to_string(i) + "\nACTION = MENU\nARGUMENT = L" +
                 std::to_string(i + 1) + "\nLABEL = \"l\"\nEND\n");
    // Every file in the chain names a different next one, so no cycle is involved and the depth
    // limit alone can stop the load.
    error = LoadError(m_dir.file("L0.MNU"));
    EXPECT_NE(error.find("TROPPI FILE DI MENU ANNIDATI"), std::string::npos) << error;
}

TEST_F(MenuFiles, BadFilesFailWithTheirNames) {
    // In order: a name used twice in one block, a property line without its equals sign, a BEGIN
    // cut short, and a file with nothing but a comment.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"BEGIN MENU A\nEND\nBEGIN MENU A\nEND\n", "(A)"},
        {"BEGIN MENU A\nCAPTION \"senza uguale\"\nEND\n", "ROTTO.MNU"},
        {"BEGIN\n", "ROTTO.MNU"},
        {"' nulla\n", "ROTTO.MNU"},
    };
    for (const Case& c : cases) {
        std::string error = LoadError(File("ROTTO.MNU", c.text));
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
    }
    std::string missing = LoadError(m_dir.file("MANCA.MNU"));
    EXPECT_NE(missing.find("MANCA.MNU"), std::string::npos) << missing;
}

TEST_F(MenuFiles, AMenuLineWithoutNameStopsWithAMessage) {
    // A missing name is reported in a message box and not thrown as an error, so an answer must be
    // waiting.
    SetNextAnswer(mb::IdOk);
    LoadMenuFile(m_tree, File("A.MNU", "BEGIN MENU A\nEND\nBEGIN MENU\nEND\nBEGIN MENU B\nEND\n"),
                 m_sources);
    EXPECT_EQ(LastShownMessage().text, "MISSING MENU NAME");
    // Item A came before the faulty line and is kept; B comes after it and is not read.
    EXPECT_EQ(m_tree.Level(1).Count(), 1) << "what was read stays";
}

TEST_F(MenuFiles, BuiltInMenu) {
    m_dbList = {{"Uno", "/a/UNO.MDB"}};
    LoadDefaultMenu(m_tree, m_sources);
    std::vector<std::string> names;
    for (const CommandItemRef& i : m_tree.Level(1))
        names.push_back(i->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"QUIT", "HELP", "MASK", "LIST", "DATABASE",
                                               "NOVERUM", "CONFIG"}));
    // DATABASE is fifth in the list above, hence At(1, 5).
    CommandItemRef db = m_tree.At(1, 5);
    CommandItemRef list = m_tree.At(2, db->FirstChild + 1);
    EXPECT_EQ(list->Name, "M_DB1");
    CommandItemRef entry = m_tree.At(3, list->FirstChild + 1);
    // The entry's name is that of its block followed by its number: M_DB1 and 1 give M_DB11.
    EXPECT_EQ(entry->Name, "M_DB11");
    EXPECT_EQ(entry->Caption, "Uno");
    EXPECT_EQ(entry->Label, "Seleziona Uno");
}

TEST(ChooseMenuFile, ProfileFileThenTheDatabasesOwn) {
    ScratchDir dir;
    std::string db = dir.file("CAT.MDB");
    EXPECT_EQ(ChooseMenuFile("", "X", "Y"), "");
    EXPECT_EQ(ChooseMenuFile(db, "X", "PROF"), "") << "neither file exists";
    // The database's own menu has the same name with another suffix: CAT.MDB leads to CAT.MNU.
    WriteFile(dir.file("CAT.MNU"), "x");
    EXPECT_EQ(ChooseMenuFile(db, "X", "PROF"), dir.file("CAT.MNU"))
        << "a missing profile file falls back";
    WriteFile(dir.file("prof.mnu"), "x");
    // Both menu files exist now and the profile's wins. The file on disk is in lower case but is
    // found all the same, and the path returned has the name in capitals.
    EXPECT_EQ(ChooseMenuFile(db, "X", "PROF"), dir.str() + "/PROF.MNU");
}
