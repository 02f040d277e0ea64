// The record window on the demo catalogue, driven by keys and clicks
// through the event loop.
#include "catalogue/windows/RecGrid.h"
#include "app/RecGridRegistration.h"
#include "catalogue/windows/ButtonFiring.h"
#include "catalogue/windows/Zoom.h"
#include "common/PasswordHash.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "data/definition/LinkedTbl.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/windows/ParmsFrm.h"
#include "shell/ShellWindowSupport.h"
#include "support/RecordWindowDriver.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace kora::editor {
namespace {

using shell::CommandItemRef;

// Runs a fresh program for each test and drives it as an operator would. Windows come from two
// places: those opened through Open are tracked in opened, those opened from the side bar belong
// to the main window. TearDown walks both lists, because a test that stops at a failed ASSERT
// never reaches its own closing steps.
class RecGridWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown registers a null for this window kind, so the registration has to be repeated
        // before every start of the program.
        RegisterRecGrid();
        main = &program.Start();
    }
    void TearDown() override {
        // Windows that a test closed by itself are skipped by the IsLoaded test. Clearing the list
        // afterwards gives up the fixture's references.
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        // Windows opened with OpenFromBar are held by the main window's option items, not by
        // opened, so they need a second pass.
        for (const CommandItemRef& item : main->OpenOptionItems())
            if (item->frm) item->frm->ForceUnload();
        // Events left over from the unloading run here, before the hooks are reset below.
        forms::DoEvents();
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
        // The hooks outlive a test. Without the resets, a pick list or access code installed by
        // one test would still answer in the next; the access code test relies on this and never
        // resets its own hook.
        PickListHook().Reset();
        AccessCodeHook().Reset();
    }
    // The main table through its side-bar button, as an operator opens it.
    RecGrid* OpenFromBar(const std::string& argument) {
        // Zero or less means the argument has no button on the bar. The function returns a value,
        // so ASSERT cannot be used here; the failure is recorded with EXPECT and null is returned
        // for the caller's ASSERT_TRUE to stop on.
        int pos = test::BarPositionOfArgument(main->SideBarItems(), argument);
        EXPECT_GT(pos, 0) << argument;
        if (pos <= 0) return nullptr;
        test::ClickButton(main->VPic, *main->VerticalPan(), pos);
        forms::DoEvents();
        // The window is recognised by its type and its SetName. An item without a form yields null
        // from the cast and is passed over. The pointer returned is borrowed from the item, so it
        // must not be used once the main window has let the form go.
        for (const CommandItemRef& item : main->OpenOptionItems())
            if (auto* g = dynamic_cast<RecGrid*>(item->frm.get()); g && g->SetName == argument)
                return g;
        ADD_FAILURE() << "no record window for " << argument << ": " << LastShownMessage().text;
        return nullptr;
    }
    // Any table through the shell's factory, as its openers do.
    RecGrid* Open(const std::string& table) { return test::OpenRecordWindow(opened, table); }
    // Static, so that the captureless lambdas in the closing tests further down can call it.
    static void Key(RecGrid& g, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(g, key, mods);
    }
    static void Type(RecGrid& g, const std::string& text) { test::TypeText(g, text); }
    static int RowOf(RecGrid& g, const std::string& label) { return test::RowOfLabel(g, label); }
    // Declared before opened and therefore destroyed after it: the window references go first, the
    // program last.
    test::StartedProgram program;
    shell::MainWindow* main = nullptr;
    // Tests still read some windows after closing them, for instance IsLoaded after Chiudi, so the
    // form objects have to outlive their unloading.
    std::vector<FormRef> opened;
};

// Takes one record through its whole life: refused saves, validation against the authority table,
// a repeated field, saving, reopening, an abandoned edit and deletion. The steps build on each
// other, so their order matters.
TEST_F(RecGridWindow, AddsEditsSavesAndReopensACatalogueRecord) {
    // An author to look up first.
    RecGrid* authors = Open("AUTORI");
    ASSERT_TRUE(authors);
    Key(*authors, Qt::Key_Insert);
    ASSERT_TRUE(authors->mbAddNewFlag);
    Type(*authors, "Eco, Umberto");
    Key(*authors, Qt::Key_F2);
    // A save that is refused leaves the window editing, so Editing() being false is the sign that
    // F2 went through. The last message is printed because it holds the reason for a refusal.
    EXPECT_FALSE(authors->Editing()) << LastShownMessage().text;
    Key(*authors, Qt::Key_Insert);
    Type(*authors, "Calvino, Italo");
    Key(*authors, Qt::Key_F2);
    EXPECT_FALSE(authors->Editing()) << LastShownMessage().text;

    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Grid1.TextMatrix(0, 0), "Titolo");
    Key(*g, Qt::Key_Insert);
    ASSERT_TRUE(g->mbAddNewFlag);
    EXPECT_EQ(g->lblStatus.Caption(), "Aggiungi record");
    // The buttons follow the mode: during an insertion a further one cannot be started, and saving
    // becomes possible.
    EXPECT_FALSE(g->CmdAdd.Enabled());
    EXPECT_TRUE(g->cmdUpDate.Enabled());

    // A mandatory title left empty: an untouched row is checked by the
    // save, which names it and stays on it.
    SetNextAnswer(mb::IdOk);
    // The answer is queued before the key, since the message box comes up while the key is still
    // being handled.
    Key(*g, Qt::Key_F2);
    EXPECT_EQ(LastShownMessage().text, "Campo Titolo obbligatorio o errato");
    EXPECT_TRUE(g->mbAddNewFlag);
    EXPECT_EQ(g->CurrentRow(), 0);
    Type(*g, "Il nome della rosa");
    Key(*g, Qt::Key_Return);
    int author = RowOf(*g, "Autore");
    // Return on a valid title moves to the next row, which must be the author.
    ASSERT_EQ(g->CurrentRow(), author);

    // An author not in the authority table is refused.
    Type(*g, "Nessuno");
    SetNextAnswer(mb::IdOk);
    Key(*g, Qt::Key_Return);
    EXPECT_EQ(LastShownMessage().text,
              "Campo Autore=Nessuno : controllo validazione non superato!");
    // A refused value keeps the cursor on its row, where an accepted one would have moved on as
    // the title did.
    EXPECT_EQ(g->CurrentRow(), author);
    // The pick list (the list window's hook) gives the authority's form.
    PickListHook().Install([](RecGrid&, MaskField&, std::string& value) {
        // The hook hands its choice back through the reference, and true says that something was
        // picked. The row still holds Nessuno at this point, so the same Return that was refused
        // above now ends with the authority's form in the row.
        value = "Eco, Umberto";
        return true;
    });
    Key(*g, Qt::Key_Return);
    EXPECT_EQ(g->Rows().Row(author).Text, "Eco, Umberto");
    PickListHook().Reset();

    // A second occurrence of the replicable author, from the zoom.
    g->SetCurrentRow(author);
    // The action must be queued before the double click, because the zoom is modal and has to be
    // operated while it is open. An ASSERT in the lambda leaves the lambda, not the test.
    forms::QueueModalAction([](forms::Form& f) {
        auto* zoom = dynamic_cast<Zoom*>(&f);
        ASSERT_TRUE(zoom);
        EXPECT_TRUE(zoom->InsertButton.Visible());
        zoom->cData.SetText("Calvino, Italo");
        QTest::mouseClick(zoom->InsertButton.Widget(), Qt::LeftButton);
    });
    QTest::mouseDClick(g->Text1.Widget(), Qt::LeftButton);
    forms::DoEvents();
    // The new occurrence goes directly below the one it was made from and becomes the current row:
    // with the author on row 1, the copy is row 2.
    ASSERT_EQ(g->CurrentRow(), author + 1);
    EXPECT_EQ(g->Rows().Row(author + 1).Text, "Calvino, Italo");
    // Both rows must refer to the same field. This is what makes the second one a repetition of
    // the author and not a field of its own.
    EXPECT_EQ(g->Rows().Row(author + 1).Field, g->Rows().Row(author).Field);
    test::SaveScreenshot(g->Window(), "editor-catalogue-editing");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    EXPECT_EQ(g->lblStatus.Caption().find("Aggiungi"), std::string::npos);

    // Reopened, the window shows the stored values.
    Key(*g, Qt::Key_Escape);
    // Escape closes a window that is not editing, so a new one is opened and its pointer taken.
    // Its rows are filled from the database, which proves that both authors were stored and kept
    // their order.
    g = Open("CATALOGO");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "Il nome della rosa");
    author = RowOf(*g, "Autore");
    ASSERT_GE(author, 0);
    EXPECT_EQ(g->Rows().Row(author).Text, "Eco, Umberto");
    EXPECT_EQ(g->Rows().Row(author + 1).Text, "Calvino, Italo");
    EXPECT_TRUE(g->cmdEdit.Enabled());
    test::SaveScreenshot(g->Window(), "editor-catalogue");

    // Edit, change the title, abandon: nothing changes.
    Key(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag);
    // Sets the whole text of the current row, so the old title does not have to be selected and
    // overtyped.
    g->PutCurrentText("Altro titolo");
    // Yes confirms that the changed record may be abandoned.
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    EXPECT_FALSE(g->Editing());
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "Il nome della rosa");

    // Delete, answering No then Yes.
    SetNextAnswer(mb::IdNo);
    // With No the record must stay; the same key is pressed again below with Yes.
    Key(*g, Qt::Key_Delete);
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "Il nome della rosa");
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Delete);
    EXPECT_EQ(LastShownMessage().text, "Eliminare il record corrente?");
    // The record added above was the only one in the table. Its deletion leaves nothing to edit,
    // while adding must still be possible.
    EXPECT_TRUE(main->Database()->TbEmpty(g->MySet));
    EXPECT_FALSE(g->cmdEdit.Enabled());
    EXPECT_TRUE(g->CmdAdd.Enabled());
}

TEST_F(RecGridWindow, BadValuesAreRefusedAndNothingIsSaved) {
    RecGrid* g = Open("LINGUE");
    ASSERT_TRUE(g);
    DbObj& db = *main->Database();
    // Counts are compared with this starting value, so the test does not depend on how many
    // languages the demo data holds.
    const long before = db.RecordCount(g->MySet);
    Key(*g, Qt::Key_Insert);
    ASSERT_TRUE(g->mbAddNewFlag);
    // The box takes no more than the field's length.
    Type(*g, "abcd");
    // The code field takes three characters, so the fourth key has no effect: abcd becomes abc.
    EXPECT_EQ(g->Rows().Row(0).Text, "abc");
    // A value already used in a unique index.
    g->PutCurrentText("ita");
    SetNextAnswer(mb::IdOk);
    Key(*g, Qt::Key_F2);
    // A save refused for a duplicate key leaves the operator in the record with the value still
    // there to correct, and the count below shows that no row was written.
    EXPECT_TRUE(g->Editing());
    EXPECT_NE(LastShownMessage().text, "");
    EXPECT_EQ(db.RecordCount(g->MySet), before);
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    EXPECT_FALSE(g->Editing());
    EXPECT_EQ(db.RecordCount(g->MySet), before);

    // A wrong date on a patron.
    RecGrid* p = Open("Q_UTENTI");
    ASSERT_TRUE(p);
    const long patrons = db.RecordCount(p->MySet);
    Key(*p, Qt::Key_Insert);
    ASSERT_TRUE(p->mbAddNewFlag);
    Type(*p, "00000099");
    int date = RowOf(*p, "Valida dal");
    ASSERT_GE(date, 0);
    p->SetCurrentRow(date);
    // The date is well formed but does not exist, so a check of the pattern alone would let it
    // through.
    Type(*p, "31/02/2020");
    SetNextAnswer(mb::IdOk);
    Key(*p, Qt::Key_Return);
    // Return would go to the next row if the value were accepted.
    EXPECT_EQ(p->CurrentRow(), date) << LastShownMessage().text;
    EXPECT_NE(LastShownMessage().text, "");
    SetNextAnswer(mb::IdYes);
    Key(*p, Qt::Key_Escape);
    EXPECT_EQ(db.RecordCount(p->MySet), patrons);
}

TEST_F(RecGridWindow, ShiftF12NeedsTheConfiguredAccessCode) {
    RecGrid* g = Open("LINGUE");
    ASSERT_TRUE(g);
    g->Rules.NoInser = true;
    // Changing the rule does not touch the buttons by itself; they are worked out again here.
    g->EnabledButtons();
    EXPECT_FALSE(g->CmdAdd.Enabled());
    // No code configured: nothing is accepted.
    SetNextInput(mb::IdOk, "qualsiasi");
    Key(*g, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_FALSE(g->RulesOverride());
    EXPECT_FALSE(g->CmdAdd.Enabled());
    // The hook decides whether the typed code is right. The window never sees what it is compared
    // with.
    AccessCodeHook().Install([](const std::string& typed) { return typed == "segreto"; });
    SetNextInput(mb::IdOk, "segreto");
    Key(*g, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_TRUE(g->RulesOverride());
    // The override wins over NoInser, which is still set, and the key refreshes the buttons
    // without a further call to EnabledButtons.
    EXPECT_TRUE(g->CmdAdd.Enabled());
}

TEST_F(RecGridWindow, ANewPatronGetsARandomPasswordShownOnceAndStoredHashed) {
    RecGrid* g = Open("Q_UTENTI");
    ASSERT_TRUE(g);
    test::SaveScreenshot(g->Window(), "editor-patron");
    Key(*g, Qt::Key_Insert);
    ASSERT_TRUE(g->mbAddNewFlag);
    Type(*g, "00000077");
    Key(*g, Qt::Key_Return);
    Type(*g, "Bianchi Luca");
    SetNextAnswer(mb::IdOk);
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    // Copied at once, because any later message would replace the text, and the password can be
    // read nowhere else.
    const std::string shown = LastShownMessage().text;
    // A search with rfind limited to position 0 is a test for a prefix. The letter before the
    // colon is a single byte, as in the Western Windows code page, not a UTF-8 pair.
    ASSERT_EQ(shown.rfind("La password assegnata \xE8: \r\n", 0), 0u) << shown;
    // The password is everything after the first line feed, so the size check below also fails if
    // the message carries more text behind it.
    const std::string password = shown.substr(shown.find('\n') + 1);
    EXPECT_EQ(password.size(), 8u);
    const std::string stored = vb::CStr(main->Database()->FieldValue(g->MySet, "U_PASS"));
    // The column must hold a hash, and that hash must belong to the password just shown. Either
    // check alone would miss a clear text value or the hash of another password.
    EXPECT_TRUE(IsPasswordHash(stored)) << stored;
    EXPECT_TRUE(PasswordMatches(stored, password));
    // Nothing in the grid shows it.
    for (int r = 0; r < g->Grid1.Rows(); ++r)
        EXPECT_EQ(g->Grid1.TextMatrix(r, 1).find(password), std::string::npos);
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridWindow, FollowsALinkToTheHoldingsAndComesBack) {
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Le citta invisibili");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    // Links are counted from 1, so this is the first link of the catalogue table.
    g->FollowLink(1);
    auto* child = dynamic_cast<RecGrid*>(g->ChildForm.get());
    ASSERT_TRUE(child) << LastShownMessage().text;
    EXPECT_EQ(child->SetName, "POSSEDUTO");
    EXPECT_EQ(child->Mode(), 3);
    // The link's query takes values from the father's record in place of names between dollar
    // signs. The condition on MAINUNK shows that the child is restricted to this title, and a
    // remaining dollar sign would mean a name that was not replaced.
    EXPECT_NE(child->Origine.find("MAINUNK="), std::string::npos) << child->Origine;
    EXPECT_EQ(child->Origine.find('$'), std::string::npos) << child->Origine;
    test::SaveScreenshot(child->Window(), "editor-linked-holdings");
    Key(*child, Qt::Key_Escape);
    EXPECT_FALSE(child->IsLoaded());
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "Le citta invisibili");
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridWindow, TwoWindowsEditingOneRecordGetTheLockMessage) {
    RecGrid* first = Open("LINGUE");
    RecGrid* second = Open("LINGUE");
    ASSERT_TRUE(first && second);
    // Each window works on a record set of its own. If they shared one, the second edit would not
    // meet a lock held by somebody else.
    ASSERT_NE(first->MySet, second->MySet);
    Key(*first, Qt::Key_Return);
    ASSERT_TRUE(first->mbEditFlag);
    SetNextAnswer(mb::IdOk);
    // The refusal must leave the second window browsing with its edit button live, so that the
    // operator can simply try again.
    Key(*second, Qt::Key_Return);
    EXPECT_FALSE(second->Editing());
    EXPECT_NE(LastShownMessage().text, "");
    EXPECT_TRUE(second->cmdEdit.Enabled());
    // Once the first lets go, the second may edit.
    Key(*first, Qt::Key_Escape);
    EXPECT_FALSE(first->Editing());
    Key(*second, Qt::Key_Return);
    EXPECT_TRUE(second->mbEditFlag) << LastShownMessage().text;
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridWindow, BrowsingKeysMoveFindCopyAndPaste) {
    RecGrid* g = Open("LINGUE");
    ASSERT_TRUE(g);
    // The table shows two rows, the code on row 0 and the name on row 1. The later checks on the
    // last row depend on this.
    ASSERT_EQ(g->Rows().Count(), 2);
    EXPECT_EQ(g->CurrentRow(), 0);
    Key(*g, Qt::Key_Down);
    EXPECT_EQ(g->CurrentRow(), 1);
    Key(*g, Qt::Key_Up);
    EXPECT_EQ(g->CurrentRow(), 0);
    const std::string firstCode = g->Grid1.TextMatrix(0, 1);
    // The keypad modifier is what turns the sign into a record command; the same sign from the
    // main keyboard does not move the record.
    Key(*g, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_NE(g->Grid1.TextMatrix(0, 1), firstCode);
    Key(*g, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), firstCode);

    // F3 finds on the current order.
    SetNextInput(mb::IdOk, "fre");
    Key(*g, Qt::Key_F3);
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "fre");
    EXPECT_EQ(g->Grid1.TextMatrix(1, 1), "Francese");
    // An exact match must not be announced as the nearest key.
    EXPECT_NE(g->lblStatus.Caption(), kora::lists::NearestKeyText("fre"));
    // A value no record holds: the nearest record, and the status says so.
    for (const char* missing : {"fra", "zzz"}) {
        SetNextInput(mb::IdOk, missing);
        Key(*g, Qt::Key_F3);
        EXPECT_EQ(g->lblStatus.Caption(), kora::lists::NearestKeyText(missing)) << missing;
    }
    // Searched again after the two misses, to show that a hit clears the notice they left in the
    // status.
    SetNextInput(mb::IdOk, "fre");
    Key(*g, Qt::Key_F3);
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), "fre");
    EXPECT_NE(g->lblStatus.Caption(), kora::lists::NearestKeyText("fre"));

    // Ctrl+M keeps the record, Ctrl+I puts it into a new one.
    Key(*g, Qt::Key_M, Qt::ControlModifier);
    ASSERT_FALSE(g->RecordMemory.empty());
    // Each kept value carries its field's tags for a holdings record.
    for (const MemoryEntry& e : g->RecordMemory) {
        // Find gives a pointer to the stored reference and null for an unknown name, hence the
        // check and the double dereference.
        MaskFieldRef* f = main->Database()->MFIELDS(g->MySet)->Find(e.Fieldname);
        ASSERT_TRUE(f) << e.Fieldname;
        EXPECT_EQ(e.FieldTag, (*f)->FieldTag) << e.Fieldname;
        EXPECT_EQ(e.QPTag, (*f)->QPTag) << e.Fieldname;
    }
    Key(*g, Qt::Key_Insert);
    ASSERT_TRUE(g->mbAddNewFlag);
    Key(*g, Qt::Key_I, Qt::ControlModifier);
    // Francese was the name on the record kept with Ctrl+M, so it can have reached the new record
    // only from the memory.
    EXPECT_EQ(g->Rows().Row(1).Text, "Francese");
    // While adding, Down on the last row stays and Up on row 0 stays.
    g->SetCurrentRow(1);
    Key(*g, Qt::Key_Down);
    EXPECT_EQ(g->CurrentRow(), 1);
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    EXPECT_FALSE(g->Editing());

    // Ctrl+R opens the structure viewer of the list windows; without them
    // it says so. Ctrl+P answers with a box.
    SetNextAnswer(mb::IdOk);
    Key(*g, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(LastShownMessage().text, shell::NotAvailableText("TBLSTRUCT"));
    bool viewerAsked = false;
    {
        // The hook is taken out again at the end of the block. It captures local variables by
        // reference and must not stay installed after them.
        ScopedHook viewer(TableStructureHook(), [&](RecGrid& w) { viewerAsked = &w == g; });
        Key(*g, Qt::Key_R, Qt::ControlModifier);
    }
    EXPECT_TRUE(viewerAsked);
    SetNextAnswer(mb::IdOk);
    Key(*g, Qt::Key_P, Qt::ControlModifier);
    EXPECT_NE(LastShownMessage().text, "");
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridWindow, ALinkTableNamedByRecordDataMustBeATableOfTheDatabase) {
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    auto link = std::make_shared<LinkedTbl>();
    link->Key = "X";
    link->Caption = "&Rinvio";
    // The table name is itself a placeholder, so the title of the current record decides which
    // table the link opens.
    link->TableName = "$TITOLO$";
    link->SQL = "SELECT * FROM AUTORI WHERE NOME=$TITOLO$";
    link->BackLink = -1;
    std::shared_ptr<LinkCollection> links = main->Database()->LTABLES(g->MySet);
    ASSERT_TRUE(links);
    links->Add(link, vb::Variant(std::string("X")));
    // The link was added last and links are counted from 1, so the count is also its index.
    const int index = links->Count();

    // NONESISTE is no table at all. The second title begins with a real table name but continues
    // after a quote, so it must fail as a whole and not be accepted for its first part. Only the
    // exact name AUTORI opens a window.
    struct Case {
        const char* title;
        bool opens;
    } cases[] = {{"NONESISTE", false}, {"AUTORI' OR 1=1", false}, {"AUTORI", true}};
    for (const Case& c : cases) {
        Key(*g, Qt::Key_Insert);
        Type(*g, c.title);
        Key(*g, Qt::Key_F2);
        ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
        // Dropped before the link is followed, so that a child found afterwards can only come from
        // this case.
        g->ChildForm.reset();
        SetNextAnswer(mb::IdOk);
        g->FollowLink(index);
        auto* child = dynamic_cast<RecGrid*>(g->ChildForm.get());
        EXPECT_EQ(child != nullptr, c.opens) << c.title << ": " << LastShownMessage().text;
        if (child) {
            EXPECT_EQ(child->SetName, "AUTORI");
            // The value went in as a literal, quotes doubled.
            EXPECT_NE(child->Origine.find("NOME='AUTORI'"), std::string::npos) << child->Origine;
            Key(*child, Qt::Key_Escape);
        } else {
            EXPECT_NE(LastShownMessage().text.find("Archivio collegato non valido"),
                      std::string::npos)
                << "[" << LastShownMessage().text << "]" << LastShownMessage().title;
        }
    }
}

TEST_F(RecGridWindow, ZoomEditsALongNote) {
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Zoom");
    int note = RowOf(*g, "Note");
    ASSERT_GE(note, 0);
    g->SetCurrentRow(note);
    std::string long_text(200, 'x');
    // Read inside the zoom and checked after it has closed. It starts as false, so the check also
    // fails if the zoom never opened.
    bool saveVisible = false;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* zoom = dynamic_cast<Zoom*>(&f);
        ASSERT_TRUE(zoom);
        saveVisible = zoom->SaveButton.Visible();
        zoom->cData.SetText(long_text);
        test::SaveScreenshot(zoom->Window(), "editor-zoom");
        QTest::mouseClick(zoom->SaveButton.Widget(), Qt::LeftButton);
    });
    Key(*g, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(saveVisible);
    // Saving in the zoom only puts the text into the grid row; the database gets it with F2 and is
    // checked separately below.
    EXPECT_EQ(g->Rows().Row(note).Text, long_text);
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    EXPECT_EQ(vb::CStr(main->Database()->FieldValue(g->MySet, "NOTE")), long_text);
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridWindow, ARecordSavedFromALinkedWindowIsLinkedToTheFathersRecordInTheSameSave) {
    // The room timetable points to its owner through UNKLNK.
    RecGrid* father = Open("Q_ORASAL");
    ASSERT_TRUE(father);
    // The link is written into the father's current record, so there must be one. The demo data
    // may or may not supply it.
    if (main->Database()->TbEmpty(father->MySet)) {
        Key(*father, Qt::Key_Insert);
        Type(*father, "S");
        Key(*father, Qt::Key_F2);
    }
    ASSERT_FALSE(main->Database()->TbEmpty(father->MySet)) << LastShownMessage().text;

    // The child is put together by hand instead of through a link. Its table, mode and father are
    // set before ShowChild, which opens the window with them.
    auto child = std::make_shared<RecGrid>();
    child->Db = main->Database();
    child->Origine = "AUTORI";
    child->SetName = "AUTORI";
    child->tipo = 1;
    child->SetMode(5);
    child->SetFatherForm(father);
    child->SetTag("RECGRID");
    // Added before it is shown, so TearDown unloads it even if the next check stops the test.
    opened.push_back(child);
    ASSERT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;
    Key(*child, Qt::Key_Insert);
    ASSERT_TRUE(child->mbAddNewFlag);
    Type(*child, "Autore legato");
    // Answers the question that F2 asks about linking the father's record.
    SetNextAnswer(mb::IdYes);
    Key(*child, Qt::Key_F2);
    ASSERT_FALSE(child->Editing()) << LastShownMessage().text;
    EXPECT_EQ(LastShownMessage().text,
              "Vuoi legare la scheda dell'archivio Q_ORASAL a questa scheda?");
    EXPECT_TRUE(child->LinkState());
    DbObj& db = *main->Database();
    // The child's save changed the father's record in the database, so the father's record set is
    // read again before the comparison.
    db.RefreshRecordset(father->MySet);
    // UNKLNK in the father must hold the UNK that the new author received in this same save.
    EXPECT_EQ(vb::CStr(db.FieldValue(father->MySet, "UNKLNK")),
              vb::CStr(db.FieldValue(child->MySet, "UNK")));
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridWindow, TheOrderMenuListsTheIndexesAndChangesTheOrder) {
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    ASSERT_GE(g->O_Order.size(), 2u);
    EXPECT_TRUE(g->M_Order.Visible());
    EXPECT_TRUE(g->O_Order[0]->Checked());
    EXPECT_TRUE(g->MnuLink.Visible());
    g->O_Order[1]->Click();
    forms::DoEvents();
    // The menu item's tag holds the index name. The window's own idea of the order and that of the
    // record set must both equal it, or the grid and the searches would follow different orders.
    EXPECT_EQ(g->CurrentOrder(), g->O_Order[1]->Tag());
    EXPECT_TRUE(g->O_Order[1]->Checked());
    // The check mark moves, so exactly one of the two items carries it.
    EXPECT_FALSE(g->O_Order[0]->Checked());
    EXPECT_EQ(main->Database()->Order(g->MySet), g->O_Order[1]->Tag());
    // While adding, the order menu is off.
    Key(*g, Qt::Key_Insert);
    EXPECT_FALSE(g->M_Order.Enabled());
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    EXPECT_TRUE(g->M_Order.Enabled());
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

// The titles that took an author follow it when it is renamed, and lose it
// when it is deleted with its uses.
TEST_F(RecGridWindow, ARenamedOrDeletedAuthorIsCarriedIntoItsTitles) {
    RecGrid* authors = Open("AUTORI");
    ASSERT_TRUE(authors);
    Key(*authors, Qt::Key_Insert);
    Type(*authors, "Rossi, Mario");
    Key(*authors, Qt::Key_F2);
    ASSERT_FALSE(authors->Editing()) << LastShownMessage().text;

    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Uno");
    Key(*g, Qt::Key_Return);
    Type(*g, "Rossi, Mario");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    const std::string titles = g->MySet;
    DbObj& db = *main->Database();
    // The titles are changed from the authors' window, so the set is refreshed before each
    // reading; otherwise the old value could be read back. Trimming lets a blank field compare
    // equal to an empty string.
    auto author = [&] {
        db.RefreshRecordset(titles, {}, true);
        return vb::Trim(vb::CStr(db.FieldValue(titles, "AUTORE")));
    };
    ASSERT_EQ(author(), "Rossi, Mario");

    BringToFront(*authors);
    Key(*authors, Qt::Key_Return);
    ASSERT_TRUE(authors->mbEditFlag);
    authors->PutCurrentText("Rossi, Marco");
    Key(*authors, Qt::Key_F2);
    ASSERT_FALSE(authors->Editing()) << LastShownMessage().text;
    EXPECT_EQ(author(), "Rossi, Marco");

    // Kept in the titles when the operator says No.
    SetNextAnswer(mb::IdYes);
    SetNextAnswer(mb::IdNo);
    Key(*authors, Qt::Key_Delete);
    EXPECT_EQ(LastShownMessage().text, "Vuoi eliminare il valore anche dai record collegati?");
    EXPECT_EQ(author(), "Rossi, Marco");

    // Taken out of them with Yes.
    Key(*authors, Qt::Key_Insert);
    Type(*authors, "Verdi, Anna");
    Key(*authors, Qt::Key_F2);
    ASSERT_FALSE(authors->Editing()) << LastShownMessage().text;
    BringToFront(*g);
    // Brings the title up to date with the rename made from the other window before it is edited
    // here.
    db.RefreshRecordset(titles, {}, true);
    g->SetCurrentRow(0);
    Key(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag);
    const int row = RowOf(*g, "Autore");
    ASSERT_GE(row, 0);
    g->SetCurrentRow(row);
    g->PutCurrentText("Verdi, Anna");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    ASSERT_EQ(author(), "Verdi, Anna");
    BringToFront(*authors);
    SetNextAnswer(mb::IdYes);
    SetNextAnswer(mb::IdYes);
    Key(*authors, Qt::Key_Delete);
    // With both questions answered Yes, the title itself stays and only its author is emptied.
    EXPECT_EQ(author(), "");
}

// A new card may replace only a card reported lost; it then takes the old
// card's movements and authorisation date, and its name is split.
TEST_F(RecGridWindow, AReplacementCardMustReplaceALostCardAndTakesItsMovements) {
    RecGrid* g = Open("Q_UTENTI");
    ASSERT_TRUE(g);
    DbObj& db = *main->Database();
    db.SqlExecute(g->MyID, "INSERT INTO Q_MOVIM (M_NUMRIC, M_CODICE) VALUES (1, '00000001')");
    // Summing the constant 1 over the matching rows counts them: one movement gives 1, none gives
    // 0.
    auto movements = [&](const std::string& card) {
        return db.SumExecute("Q_MOVIM", "1", "M_CODICE='" + card + "'");
    };
    ASSERT_EQ(movements("00000001"), 1);
    Key(*g, Qt::Key_Insert);
    ASSERT_TRUE(g->mbAddNewFlag);
    Type(*g, "00000078");
    Key(*g, Qt::Key_Return);
    Type(*g, "Bianchi Luca");
    // The old card's code is set directly on the field instead of being typed into a row.
    MaskFieldRef* old = db.MFIELDS(g->MySet)->Find("U_OLDCOD");
    ASSERT_TRUE(old);
    (*old)->FieldValue = vb::Variant("00000001");
    SetNextAnswer(mb::IdOk);
    Key(*g, Qt::Key_F2);
    EXPECT_EQ(LastShownMessage().text, "LA TESSERA 00000001 NON RISULTA SMARRITA");
    ASSERT_TRUE(g->mbAddNewFlag);
    // The refusal must come before any movement is transferred, so the old card still has its one.
    EXPECT_EQ(movements("00000001"), 1);

    // This is what makes the card count as lost. It also gives it an authorisation date, written
    // as a date literal between number signs, for the new card to take over.
    db.SqlExecute(g->MyID, "UPDATE Q_UTENTI SET U_AUTORIZ='S', U_DATAUT=#2021-05-04# "
                           "WHERE U_CODICE='00000001'");
    (*old)->FieldValue = vb::Variant("00000001");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    // The movement is moved, not copied: the old card goes from 1 to 0 and the new one from 0 to
    // 1.
    EXPECT_EQ(movements("00000001"), 0);
    EXPECT_EQ(movements("00000078"), 1);
    // Bianchi Luca is divided into surname and first name. Both sides are compared in capitals, so
    // the case in which they are stored does not matter.
    EXPECT_EQ(vb::UCase(vb::Trim(vb::CStr(db.FieldValue(g->MySet, "U_COGNOME")))), "BIANCHI");
    EXPECT_EQ(vb::UCase(vb::Trim(vb::CStr(db.FieldValue(g->MySet, "U_FNOME")))), "LUCA");
    // No date was entered for the new card, so a value here can only have come from the old one.
    EXPECT_FALSE(db.FieldValue(g->MySet, "U_DATAUT").IsNull());
}

// "Con&figura" > "&Stampante" opens the printer settings, only while browsing.
TEST_F(RecGridWindow, ThePrinterMenuOpensThePrinterSettings) {
    RecGrid* g = Open("LINGUE");
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->MnuConfig.Enabled());
    bool shown = false;
    // Queued before the menu is clicked, because the settings window is modal. The flag is needed
    // since the checks in the lambda would go unnoticed if the window never opened.
    forms::QueueModalAction([&shown](forms::Form& f) {
        auto* settings = dynamic_cast<ParmsFrm*>(&f);
        ASSERT_TRUE(settings);
        shown = true;
        test::SaveScreenshot(settings->Window(), "editor-printer-settings");
        QTest::mouseClick(settings->CancelButton.Widget(), Qt::LeftButton);
    });
    g->M_PrintCfg.Click();
    forms::DoEvents();
    EXPECT_TRUE(shown);
    Key(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag);
    EXPECT_FALSE(g->MnuConfig.Enabled());
}
TEST_F(RecGridWindow, ALoadInProgressIsAskedToStopAndChiudiClosesTheWindow) {
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->MnuClose.Caption(), "&Chiudi");
    EXPECT_EQ(g->MnuLoadKor.Caption(), "Carica &Records");
    // The loaders work on the main table of a database without loans.
    EXPECT_TRUE(g->MnuLoadKor.Enabled());
    EXPECT_EQ(g->MnuFile.Enabled(), DbOptions().LoanOn == 0);

    // Stands in for a running load; no loader is started in this test.
    g->Parts.Validation().Unattended = true;
    SetNextAnswer(mb::IdNo);
    Key(*g, Qt::Key_Escape);
    EXPECT_EQ(LastShownMessage().text, "Interrompo caricamento?");
    // Escape asks instead of closing while a load runs. No leaves the flag alone, and Yes below
    // only raises it: the window has to stay loaded.
    EXPECT_FALSE(g->FlagStop);
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    EXPECT_TRUE(g->FlagStop);
    EXPECT_TRUE(g->IsLoaded());

    // Taken back so that Chiudi meets a window without a load in progress.
    g->Parts.Validation().Unattended = false;
    g->MnuClose.Click();
    forms::DoEvents();
    EXPECT_FALSE(g->IsLoaded());
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridWindow, SignsAreTypedIntoValuesAndOnlyTheKeypadsMoveRecords) {
    RecGrid* g = Open("LINGUE");
    ASSERT_TRUE(g);
    const std::string first = g->Grid1.TextMatrix(0, 1);
    // The main keyboard's "+" and "-" are no record commands.
    Key(*g, Qt::Key_Plus);
    Key(*g, Qt::Key_Minus);
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), first);
    Key(*g, Qt::Key_Plus, Qt::KeypadModifier);
    const std::string second = g->Grid1.TextMatrix(0, 1);
    EXPECT_NE(second, first);

    // While a value is typed every "+" and "-", the keypad's too, is a
    // character of it and the record stays.
    Key(*g, Qt::Key_Return);
    ASSERT_TRUE(g->mbEditFlag);
    const int name = RowOf(*g, "Lingua");
    ASSERT_GE(name, 0);
    g->SetCurrentRow(name);
    forms::DoEvents();
    // Selects the whole old name, so that the first typed character replaces it.
    g->Text1.SetSelStart(0);
    g->Text1.SetSelLength(static_cast<int>(g->Text1.Text().size()));
    Type(*g, "Anglo-sassone+1");
    Key(*g, Qt::Key_Minus, Qt::KeypadModifier);
    Key(*g, Qt::Key_Plus, Qt::KeypadModifier);
    // The typed text ends in +1, then the two keypad keys add a minus and a plus, which gives the
    // ending +1-+.
    EXPECT_EQ(g->Rows().Row(name).Text, "Anglo-sassone+1-+");
    // Alt+A opens the "&Azioni" menu, which shares the letter with
    // "&Aggiorna": nothing is saved behind the operator's back.
    EXPECT_EQ(g->cmdUpDate.Caption(), "&Aggiorna");
    Key(*g, Qt::Key_A, Qt::AltModifier);
    forms::DoEvents();
    EXPECT_TRUE(g->Editing());
    EXPECT_EQ(QApplication::activePopupWidget(), g->M_Action.QtMenu());
    // The open popup would take the next key, so it is hidden before F2.
    g->M_Action.QtMenu()->hide();
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    EXPECT_EQ(vb::CStr(main->Database()->FieldValue(g->MySet, "DESCRIZIONE")), "Anglo-sassone+1-+");
    // Still the second record: the signs typed during the edit did not move the window.
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), second);
    Key(*g, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(g->Grid1.TextMatrix(0, 1), first);
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

TEST_F(RecGridWindow, APriceTakesTheDecimalComma) {
    RecGrid* g = Open("POSSEDUTO");
    ASSERT_TRUE(g);
    struct Case {
        // Comma and point are both decimal signs here. Were the comma dropped, 12,50 would be
        // stored as 1250; were it taken as the end of the number, as 12.
        const char* typed;
        double stored;
    } cases[] = {{"12,50", 12.5}, {"12.50", 12.5}, {"7", 7}, {"0,05", 0.05}};
    int n = 0;
    for (const Case& c : cases) {
        Key(*g, Qt::Key_Insert);
        ASSERT_TRUE(g->mbAddNewFlag);
        // The counter gives each record its own number, INV000001 to INV000004.
        Type(*g, "INV00000" + std::to_string(++n));
        const int price = RowOf(*g, "Prezzo");
        ASSERT_GE(price, 0);
        g->SetCurrentRow(price);
        forms::DoEvents();
        Type(*g, c.typed);
        SetNextAnswer(mb::IdOk);
        Key(*g, Qt::Key_F2);
        ASSERT_FALSE(g->Editing()) << c.typed << ": " << LastShownMessage().text;
        // Compared with a small tolerance, because a value such as 0.05 has no exact binary form.
        EXPECT_DOUBLE_EQ(vb::CDbl(main->Database()->FieldValue(g->MySet, "PREZZO")), c.stored)
            << c.typed;
    }
}

} // namespace
} // namespace kora::editor

namespace kora::editor {
namespace {

// The record window as an operator sees it: maximised, its buttons showing.
void ExpectWholeWindow(RecGrid& g, const char* when) {
    EXPECT_EQ(g.WindowState(), forms::StateMaximized) << when;
    // The form's own state and the state of the Qt frame are checked separately, since one could
    // change without the other.
    EXPECT_TRUE(g.FrameWidget()->isMaximized()) << when;
    for (forms::CommandButton* b : {&g.CmdAdd, &g.cmdSeek, &g.cmdClose}) {
        // An ASSERT in this helper ends the helper only; the calling test goes on.
        ASSERT_TRUE(b->Widget()->isVisible()) << when << " " << b->Caption();
        const QRect shown = b->Widget()->geometry();
        // The button's bottom right corner in window coordinates. A button 80 by 25 placed at 10,
        // 400 gives 90, 425, so the window must be at least 90 wide and 425 high to show it whole.
        const QPoint corner = b->Widget()->mapTo(g.Window(), QPoint(shown.width(), shown.height()));
        EXPECT_LE(corner.y(), g.Window()->height()) << when << " " << b->Caption();
        EXPECT_LE(corner.x(), g.Window()->width()) << when << " " << b->Caption();
    }
}

TEST_F(RecGridWindow, ALinkedRecordClosedBringsItsFatherBackWholeWithLiveButtonKeys) {
    // Selects the MASK entry of the main bar first, so that the side bar offers the tables
    // OpenFromBar looks for.
    test::ClickButton(main->HPic, *main->HorizontalPan(),
                      test::BarPosition(main->MainBarItems(), "MASK"));
    RecGrid* g = OpenFromBar("CATALOGO");
    ASSERT_TRUE(g);
    ExpectWholeWindow(*g, "opened");
    Key(*g, Qt::Key_Insert);
    Type(*g, "Le citta invisibili");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    // Both ways out are tried, as they take different paths: a key handled by the window, and a
    // menu command that needs the event loop to run before its effect is seen.
    const struct {
        const char* how;
        std::function<void(RecGrid&)> close;
    } ways[] = {{"Esc", [](RecGrid& child) { Key(child, Qt::Key_Escape); }},
                {"Chiudi", [](RecGrid& child) {
                     child.MnuClose.Click();
                     forms::DoEvents();
                 }}};
    for (const auto& way : ways) {
        g->FollowLink(1);
        auto* child = dynamic_cast<RecGrid*>(g->ChildForm.get());
        ASSERT_TRUE(child) << LastShownMessage().text;
        // Closing may destroy the child, so it is watched through a weak pointer and the raw one
        // is not read afterwards. Expired and merely unloaded both count as closed.
        const std::weak_ptr<forms::Form> watch = child->weak_from_this();
        way.close(*child);
        forms::DoEvents();
        EXPECT_TRUE(watch.expired() || !watch.lock()->IsLoaded()) << way.how;
        ExpectWholeWindow(*g, way.how);
    }
    // Its button keys answer again: Alt+N starts a new record.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g->Window(),
                    Qt::Key_N, Qt::AltModifier);
    // The key goes to whatever has the focus, so it reaches the father only if closing the child
    // gave the focus back to it.
    forms::DoEvents();
    EXPECT_TRUE(g->mbAddNewFlag);
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    EXPECT_FALSE(g->Editing());
}

TEST_F(RecGridWindow, ARecordWindowClosedByItsOperatorOpensAgainFromItsOption) {
    test::ClickButton(main->HPic, *main->HorizontalPan(),
                      test::BarPosition(main->MainBarItems(), "MASK"));
    // The second round already opens the window again after Esc, and the opening after the loop
    // does the same after Chiudi.
    const struct {
        const char* how;
        std::function<void(RecGrid&)> close;
    } ways[] = {{"Esc", [](RecGrid& g) { Key(g, Qt::Key_Escape); }}, {"Chiudi", [](RecGrid& g) {
                                                                          g.MnuClose.Click();
                                                                          forms::DoEvents();
                                                                      }}};
    for (const auto& way : ways) {
        RecGrid* g = OpenFromBar("CATALOGO");
        ASSERT_TRUE(g) << way.how;
        ASSERT_TRUE(g->IsLoaded());
        // The main window lets go of the window it closes.
        const std::weak_ptr<forms::Form> watch = g->weak_from_this();
        way.close(*g);
        EXPECT_TRUE(watch.expired() || !watch.lock()->IsLoaded()) << way.how;
        // An item left behind would make the main window believe that the option is still open,
        // and the underline on its button would stay with it.
        EXPECT_TRUE(main->OpenOptionItems().empty()) << way.how;
        EXPECT_FALSE(
            main->IsButtonUnderlined(test::BarPositionOfArgument(main->SideBarItems(), "CATALOGO")))
            << way.how;
    }
    RecGrid* again = OpenFromBar("CATALOGO");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsLoaded());
    EXPECT_TRUE(again->Visible());
    // The reopened window must also come up maximised with its buttons in view, not just loaded.
    ExpectWholeWindow(*again, "opened again");
}

} // namespace
} // namespace kora::editor
