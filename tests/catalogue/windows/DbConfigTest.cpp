// The list and mask configuration dialog: the texts it stores, and the
// dialog itself opened from a table list ("&Lista") and from a record
// window ("&Maschera") on the demo catalogue.
#include "catalogue/windows/DbConfig.h"
#include "ListCatalogue.h"
#include "ListTestSupport.h"
#include "catalogue/lists/ConfigurationText.h"
#include "catalogue/windows/ListWindows.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/windows/OptionWindows.h"
#include "platform/forms/Application.h"
#include "support/ListWindowHooks.h"
#include "support/RecordWindowDriver.h"
#include "support/ScratchDir.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kora::lists {
namespace {

// ---- The stored texts ------------------------------------------------------------

TEST(ConfigurationText, ListColumnsKeepTheirOtherSwitchesInTheNewOrder) {
    // A stored text is a run of entries, each a column name with its switches, then the width
    // between two # signs. The column list decides order, label and width; the current text
    // supplies the other switches. So AUTORE/T=AUTORI/L=Autore/TOTAL#30# with a new label and
    // width 25 becomes AUTORE/T=AUTORI/TOTAL/L=Autore principale#25#: the old L= goes and the new
    // one is written last.
    const struct {
        const char* what;
        const char* current;
        std::vector<ConfiguredColumn> columns;
        const char* expected;
    } cases[] = {
        {"label replaced, lookup and total kept",
         "TITOLO/L=Titolo#50#AUTORE/T=AUTORI/L=Autore/TOTAL#30#",
         {{"AUTORE", "Autore principale", 25}, {"TITOLO", "Titolo", 50}},
         "AUTORE/T=AUTORI/TOTAL/L=Autore principale#25#TITOLO/L=Titolo#50#"},
        {"a column left out is dropped",
         "TITOLO/L=Titolo#50#AUTORE/L=Autore#30#ANNO#6#",
         {{"ANNO", "Anno", 4}},
         "ANNO/L=Anno#4#"},
        {"a new column, and names matched without case",
         "titolo/ALIAS=T1#50#",
         {{"TITOLO", "Titolo", 40}, {"LUOGO", "Luogo", 30}},
         "titolo/ALIAS=T1/L=Titolo#40#LUOGO/L=Luogo#30#"},
        {"the default text has no switches",
         "UNK#11#TITOLO#250#",
         {{"TITOLO", "Titolo", 60}},
         "TITOLO/L=Titolo#60#"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the case's
    // description tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(ComposeListFields(c.current, c.columns), c.expected) << c.what;
}

// Builds a field that belongs to no mask yet. The flags are numbers, with -1 for on and 0 for off.
MaskFieldRef Field(const char* name, const char* label, std::int16_t length, bool hidden = false,
                   bool notInMask = false) {
    auto f = std::make_shared<MaskField>();
    f->Fieldname = name;
    f->FieldLabel = label;
    f->FieldLen = length;
    f->NoVisible(hidden ? -1 : 0);
    f->NoInMask = notInMask ? -1 : 0;
    return f;
}

TEST(ConfigurationText, TheMaskPutsTheVisibleFieldsFirstAndHidesTheOthers) {
    // The four entries cover the starting states: NOME and DATE visible, NOTE marked NOINMASK, UNK
    // already NOVISIBLE and without a label. EXTRA, used below, is in the mask but not in this
    // text.
    const std::string current = "NOME/L=Nome/NOEMPTY#60#DATE/L=Date#20#NOTE/L=Note/NOINMASK#255#"
                                "UNK/NOVISIBLE/NOEDITABLE#11#";
    struct Case {
        const char* what;
        std::vector<const char*> visible;
        const char* expected;
    };
    // A chosen field loses NOVISIBLE and NOINMASK: NOTE/L=Note/NOINMASK#255# becomes
    // NOTE/L=Note#255#. A field not chosen gets NOVISIBLE and keeps its other switches, and UNK
    // gains the label the mask has for it. EXTRA is written only when it is chosen, with label and
    // length taken from the mask; while hidden it stays out of the text.
    const Case cases[] = {
        {"reordered, the rest hidden in their old order",
         {"NOTE", "NOME"},
         "NOTE/L=Note#255#NOME/L=Nome/NOEMPTY#60#DATE/L=Date/NOVISIBLE#20#"
         "UNK/L=UNK/NOEDITABLE/NOVISIBLE#11#"},
        {"an empty right list hides every field",
         {},
         "NOME/L=Nome/NOEMPTY/NOVISIBLE#60#DATE/L=Date/NOVISIBLE#20#"
         "NOTE/L=Note/NOVISIBLE/NOINMASK#255#UNK/L=UNK/NOEDITABLE/NOVISIBLE#11#"},
        {"a field the text does not name",
         {"NOME", "EXTRA"},
         "NOME/L=Nome/NOEMPTY#60#EXTRA/L=Altro#8#DATE/L=Date/NOVISIBLE#20#"
         "NOTE/L=Note/NOVISIBLE/NOINMASK#255#UNK/L=UNK/NOEDITABLE/NOVISIBLE#11#"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh mask, because composing the text also changes the flags of the
        // fields in it, as the loop at the end checks.
        MaskCollection mask;
        for (const MaskFieldRef& f :
             {Field("NOME", "Nome", 60), Field("DATE", "Date", 20),
              Field("NOTE", "Note", 255, true, true), Field("UNK", "UNK", 11, true),
              Field("EXTRA", "Altro", 8, true)})
            mask.Add(f, vb::Variant(f->Fieldname));
        std::vector<MaskFieldRef> visible;
        // The result of Find is dereferenced unchecked, so a case may name only fields added
        // above. The references point to the mask's own fields, which lets the search below match
        // them by identity.
        for (const char* name : c.visible)
            visible.push_back(*mask.Find(name));
        EXPECT_EQ(ComposeMaskFields(current, visible, mask), c.expected) << c.what;
        for (const MaskFieldRef& f : mask) {
            const bool shown = std::find(visible.begin(), visible.end(), f) != visible.end();
            // NOTE, UNK and EXTRA start hidden and NOME and DATE visible, so the flag has to be
            // changed in both directions for this to hold.
            EXPECT_EQ(f->NoVisible() == 0, shown) << c.what << ": " << f->Fieldname;
            // NoInMask is checked for shown fields only, since a hidden one may keep it, as NOTE
            // does in the second and third case.
            if (shown) {
                EXPECT_EQ(f->NoInMask, 0) << c.what << ": " << f->Fieldname;
            }
        }
    }
}

// Within an entry a slash starts the next switch and # starts the width, so a label holding either
// could not be read back whole. An empty label is allowed.
TEST(ConfigurationText, LabelsThatWouldEndTheirEntryAreRefused) {
    EXPECT_TRUE(IsStorableLabel("Titolo proprio"));
    EXPECT_TRUE(IsStorableLabel(""));
    EXPECT_FALSE(IsStorableLabel("Autore/Curatore"));
    EXPECT_FALSE(IsStorableLabel("N#"));
}

// ---- The dialog ------------------------------------------------------------------

class DbConfigWindows : public ::testing::Test {
protected:
    // Answers and errors are kept outside the fixture, so whatever an earlier test left is cleared
    // before anything here can show a box.
    void SetUp() override {
        ClearNextAnswers();
        ErrClear(true);
        path =
            test::MakeCatalogue(folder.path() / "cat", std::string(KORA_SOURCE_DIR) + "/examples");
        test::FillCatalogue(path, 30);
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        dao::sql::RegisterJet(raw);
        test::Exec(raw, "INSERT INTO AUTORI(UNK, NOME, DATE) VALUES(1, 'Calvino, Italo', "
                        "'1923-1985')");
        // The author record goes in through a connection of its own, which is closed before DbObj
        // opens the same file.
        sqlite3_close(raw);
        db = std::make_unique<DbObj>();
        db->OpenDatabase(path);
        // The callback looks up the pointer when it is called, so it must be unregistered before
        // the fixture lets go of the database.
        RegisterListWindows([this] { return db.get(); });
    }
    // The order matters: the windows hold a plain pointer to the database, so they are unloaded
    // and released, and pending events run, before it is shut down and destroyed. The null check
    // covers a SetUp that stopped before creating it.
    void TearDown() override {
        kora::test::UnregisterListWindows();
        for (auto& w : windows)
            if (w->IsLoaded()) w->ForceUnload();
        windows.clear();
        forms::DoEvents();
        if (db) db->ShutDown();
        db.reset();
        ClearNextAnswers();
    }
    // The window belongs to the windows vector; the returned reference is good only until that is
    // cleared. The properties are set before Load so that loading finds them.
    TList& OpenList() {
        auto list = std::make_shared<TList>(db.get());
        list->SetMdiChild(false);
        list->Origine = "CATALOGO";
        list->tipo = 1;
        list->Indice = "TITOLO";
        list->MyCaption = "Catalogo";
        list->Load();
        list->Show();
        list->DoActivate();
        forms::DoEvents();
        windows.push_back(list);
        return *list;
    }
    // The header labels joined, without the padding.
    static std::string Header(TList& list) {
        std::string text;
        // The label array may have gaps, so each index is tested before it is used.
        for (int i = 0; i < list.LabelHeader.Count(); ++i)
            if (list.LabelHeader.Exists(i)) text += list.LabelHeader(i).Caption();
        std::string squeezed;
        // A space is kept only after a character that is not a space, and leading ones are
        // dropped: "Titolo", five spaces, then "|Autore" becomes "Titolo |Autore".
        for (char c : text)
            if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
        return squeezed;
    }
    static std::vector<std::string> Rows(const forms::ListBox& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.ListCount(); ++i)
            rows.push_back(list.List(i));
        return rows;
    }
    static void Click(forms::CommandButton& button) {
        QTest::mouseClick(button.Widget(), Qt::LeftButton);
        forms::DoEvents();
    }
    static void DoubleClickRow(forms::ListBox& list, int row) {
        // The clicks go to the middle of the row, in the coordinates of the viewport. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        int left, top, right, bottom;
        ASSERT_TRUE(list.ItemRect(row, left, top, right, bottom));
        const QPoint at((left + right) / 2, (top + bottom) / 2);
        QTest::mouseClick(list.ListWidget()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list.ListWidget()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        forms::DoEvents();
    }
    // Needs at least one row, since the first one given becomes the current row. The rows are
    // selected a second time so that the selection holds whatever moving the current row did to
    // it.
    static void Select(forms::ListBox& list, std::initializer_list<int> rows) {
        for (int i = 0; i < list.ListCount(); ++i)
            list.SetSelected(i, false);
        for (int r : rows)
            list.SetSelected(r, true);
        list.SetListIndex(*rows.begin());
        for (int r : rows)
            list.SetSelected(r, true);
    }
    // The box is emptied first, so the keys replace its text instead of adding to it. The text is
    // read as Latin-1.
    static void Type(forms::TextBox& box, const std::string& text) {
        box.SetText("");
        box.SetFocus();
        QTest::keyClicks(box.Widget(), QString::fromLatin1(text.c_str()));
        forms::DoEvents();
    }
    // Runs what the operator does once the dialog shows.
    static void WhenShown(std::function<void(DbConfig&)> act) {
        // Has to be called before the click that opens the dialog, because the action is only
        // queued here.
        forms::QueueModalAction([act](forms::Form& form) {
            auto* dialog = dynamic_cast<DbConfig*>(&form);
            ASSERT_TRUE(dialog) << form.Name();
            // A failed ASSERT inside the action returns from the action alone, so the unload below
            // still runs and the modal dialog does not stay open.
            act(*dialog);
            // Whatever the test left open goes without saving.
            if (dialog->IsLoaded()) dialog->Unload();
        });
    }

    // Declared first and so destroyed last, after the windows and the database that use files in
    // it.
    kora::test::ScratchDir folder;
    std::string path;
    std::unique_ptr<DbObj> db;
    std::vector<std::shared_ptr<forms::Form>> windows;
};

// Moved up, relabelled and shortened, the author column shows first in the
// open list; kept with the set only it is gone from a list opened again,
// stored in the database it stays.
TEST_F(DbConfigWindows, TheListShowsTheChangedColumnForTheOpenSetOrForGood) {
    // The pass that is not permanent must come first: it leaves the database as it was, so the
    // second pass still finds the original header. The other way round, the header check below
    // would fail.
    for (const bool permanent : {false, true}) {
        TList& list = OpenList();
        ASSERT_GT(list.List1.ListCount(), 0) << LastShownMessage().text;
        ASSERT_EQ(Header(list), "Titolo |Autore |Anno ") << permanent;
        EXPECT_EQ(list.MnuConfig.Caption(), "Con&figura");
        EXPECT_EQ(list.M_ListCfg.Caption(), "&Lista");
        std::vector<std::string> seen;
        WhenShown([&](DbConfig& d) {
            EXPECT_EQ(d.CurrentTab(), ListTab);
            EXPECT_FALSE(d.SSTab1.TabVisible(MaskTab));
            DbConfigPage& page = d.Current();
            EXPECT_TRUE(page.Command2.Default());
            seen = Rows(page.List2);
            Select(page.List2, {1});
            // The author column moves from row 1 to row 0, which is why row 0 is double-clicked
            // next.
            page.Spin1.SpinUp();
            DoubleClickRow(page.List2, 0);
            ASSERT_TRUE(d.EditorOpen());
            EXPECT_EQ(page.FieldName.Text(), "AUTORE");
            EXPECT_FALSE(page.List2.Enabled());
            Type(page.FieldLabel, "Autore principale");
            Type(page.FieldLen, "20");
            // The same button serves twice: with the editor open it takes over the edited column,
            // and with the editor closed it saves the configuration.
            Click(page.Command2);
            EXPECT_FALSE(d.EditorOpen());
            EXPECT_EQ(Rows(page.List2),
                      (std::vector<std::string>{"Autore principale\t20", "Titolo\t50", "Anno\t6"}));
            // Answers are used in the order they are queued: first whether to store the change in
            // the database, then the OK for the "Dati salvati" box.
            SetNextAnswer(permanent ? mb::IdYes : mb::IdNo);
            SetNextAnswer(mb::IdOk);
            Click(page.Command2);
        });
        list.M_ListCfg.Click();
        forms::DoEvents();
        // Checked out here as well because an action that never ran would leave the vector empty.
        EXPECT_EQ(seen, (std::vector<std::string>{"Titolo\t50", "Autore\t30", "Anno\t6"}));
        EXPECT_EQ(LastShownMessage().text, "Dati salvati");
        EXPECT_EQ(Header(list), "Autore principale |Titolo |Anno ") << permanent;
        // The author of the first title, cut to its new width, then the title.
        std::string author = test::Numbered("Autore", 0);
        // Pads or cuts the name to exactly 20 characters, the width typed above.
        author.resize(20, ' ');
        // The row's first character is skipped; the 21 taken are the 20 of the column and the bar
        // after it.
        EXPECT_EQ(list.List1.List(0).substr(1, 21), author + "|") << list.List1.List(0);
        EXPECT_EQ(list.Window()->focusWidget(), list.List1.Widget());
        list.ForceUnload();
        // Releases the window; the reference to it must not be used after this.
        windows.clear();

        TList& again = OpenList();
        EXPECT_EQ(Header(again),
                  permanent ? "Autore principale |Titolo |Anno " : "Titolo |Autore |Anno ");
        again.ForceUnload();
        windows.clear();
    }
}

// The buttons of the list tab: "Copia" adds only fields not yet chosen,
// "Cancella" removes every selected row, "Svuota" all of them, and
// "Annulla" brings back what the database holds.
TEST_F(DbConfigWindows, TheListTabCopiesRemovesAndReloadsItsColumns) {
    TList& list = OpenList();
    const std::string header = Header(list);
    WhenShown([&](DbConfig& d) {
        DbConfigPage& page = d.Current();
        std::vector<std::string> left = Rows(page.List1);
        // Gives -1 for a text that is not in the list, which the checks below turn into a clear
        // failure instead of a bad selection.
        auto rowOf = [&](const std::string& text) {
            auto it = std::find(left.begin(), left.end(), text);
            return it == left.end() ? -1 : static_cast<int>(it - left.begin());
        };
        // Chosen columns show their own label; the others the mask's label
        // and the field's full width.
        const int title = rowOf("Titolo\t50");
        const int place = rowOf("Luogo\t60");
        ASSERT_GE(title, 0);
        ASSERT_GE(place, 0);
        Select(page.List1, {title, place});
        Click(page.Command1);
        // Titolo was selected too but is not added twice. Luogo goes to the end with width 30,
        // although the left list shows it with 60.
        EXPECT_EQ(Rows(page.List2),
                  (std::vector<std::string>{"Titolo\t50", "Autore\t30", "Anno\t6", "Luogo\t30"}));
        Select(page.List2, {1, 2});
        Click(page.Command5);
        EXPECT_EQ(Rows(page.List2), (std::vector<std::string>{"Titolo\t50", "Luogo\t30"}));
        // Luogo, now the last of two rows, is current and selected, which is the state the down
        // arrow is tried in next.
        EXPECT_EQ(page.List2.ListIndex(), 1);
        EXPECT_TRUE(page.List2.Selected(1));
        // At the last row the down arrow does nothing.
        page.Spin1.SpinDown();
        EXPECT_EQ(Rows(page.List2), (std::vector<std::string>{"Titolo\t50", "Luogo\t30"}));
        test::Screenshot(d.Window(), "dbconfig-list");
        Click(page.Command4);
        EXPECT_EQ(page.List2.ListCount(), 0);
        Click(page.Command3);
        EXPECT_EQ(Rows(page.List2),
                  (std::vector<std::string>{"Titolo\t50", "Autore\t30", "Anno\t6"}));
        // Closed with its box, the dialog saves nothing.
    });
    list.M_ListCfg.Click();
    forms::DoEvents();
    // The copying, removing and emptying above touched only the dialog's own lists, so the open
    // list keeps its header.
    EXPECT_EQ(Header(list), header);
}

// "&Maschera" of the record window: emptied and filled again, with a label
// and a length too long for its text field, the mask of the open set shows
// the change; the stored mask stays as it was.
TEST_F(DbConfigWindows, TheRecordWindowShowsTheFieldsAndLabelsOfTheConfiguredMask) {
    auto grid = std::make_shared<editor::RecGrid>();
    grid->Db = db.get();
    grid->Origine = "AUTORI";
    grid->Indice = "NOME";
    grid->SetName = "AUTORI";
    grid->MyCaption = "Autori";
    grid->SetMdiChild(false);
    // Handed to the fixture before loading, so that TearDown unloads it even when a check below
    // ends the test early.
    windows.push_back(grid);
    grid->Load();
    grid->Show();
    forms::DoEvents();
    ASSERT_FALSE(grid->MySet.empty()) << LastShownMessage().text;
    // Both labels must be there at the start, or finding them gone at the end would prove nothing.
    ASSERT_GE(kora::test::RowOfLabel(*grid, "Date"), 0);
    ASSERT_GE(kora::test::RowOfLabel(*grid, "Note"), 0);
    WhenShown([&](DbConfig& d) {
        EXPECT_EQ(d.CurrentTab(), MaskTab);
        EXPECT_FALSE(d.SSTab1.TabVisible(ListTab));
        DbConfigPage& page = d.Current();
        EXPECT_EQ(Rows(page.List2),
                  (std::vector<std::string>{"Nome\t60", "Date\t20", "Note\t255"}));
        Click(page.Command4);
        EXPECT_EQ(page.List2.ListCount(), 0);
        Select(page.List1, {0, 1});
        Click(page.Command1);
        // An ASSERT, because the double click that follows relies on DATE being in row 1.
        ASSERT_EQ(Rows(page.List2), (std::vector<std::string>{"Nome\t60", "Date\t20"}));
        DoubleClickRow(page.List2, 1);
        ASSERT_TRUE(d.EditorOpen());
        EXPECT_EQ(page.FieldName.Text(), "DATE");
        // While the editor is open, the lists and the buttons that would change them are disabled,
        // so the row being edited cannot move or vanish.
        for (forms::Control* c : std::initializer_list<forms::Control*>{
                 &page.List1, &page.List2, &page.Spin1, &page.Command1, &page.Command5})
            EXPECT_FALSE(c->Widget()->isEnabled()) << c->Name();
        Type(page.FieldLabel, "Date di vita");
        Type(page.FieldLen, "300");
        test::Screenshot(d.Window(), "dbconfig-mask");
        Click(page.Command2);
        // The field holds 40 characters.
        EXPECT_EQ(Rows(page.List2), (std::vector<std::string>{"Nome\t60", "Date di vita\t40"}));
        // No keeps the change with the open set only; the second answer closes the box that
        // confirms the save.
        SetNextAnswer(mb::IdNo);
        SetNextAnswer(mb::IdOk);
        Click(page.Command2);
    });
    grid->M_MaskCfg.Click();
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text, "Dati salvati");
    EXPECT_TRUE(grid->IsLoaded());
    EXPECT_GE(kora::test::RowOfLabel(*grid, "Date di vita"), 0);
    // The label is compared whole: "Date di vita" is on the window, yet "Date" is not found.
    EXPECT_EQ(kora::test::RowOfLabel(*grid, "Date"), -1);
    EXPECT_EQ(kora::test::RowOfLabel(*grid, "Note"), -1);
    // Shown first, then hidden, each entry with the switches it had.
    const std::string mask = db->MaskFields(grid->MySet);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // entries after NOTE are left unchecked.
    EXPECT_EQ(mask.rfind("NOME/L=Nome/NOEMPTY/ORIGINALTYPE=10/TAG=700#60#"
                         "DATE/L=Date di vita/ORIGINALTYPE=10/TAG=701#40#"
                         "NOTE/L=Note/ORIGINALTYPE=12/TAG=702/NOVISIBLE#255#",
                         0),
              0u)
        << mask;
    // Another set on the table reads the stored mask.
    std::string other = db->OpenRecordset("OTHER", "AUTORI", 1, "NOME", true, "AUTORI");
    EXPECT_NE(db->MaskFields(other).find("DATE/L=Date/ORIGINALTYPE=10/TAG=701#20#"),
              std::string::npos)
        << db->MaskFields(other);
    db->CloseRecordset(other);
}

// A set the dialog cannot read: the error is reported at the first
// activation and the dialog goes without being worked.
TEST_F(DbConfigWindows, ASetThatCannotBeReadIsReportedAndTheDialogCloses) {
    // Stays false unless the queued action gets the dialog, which tells a dialog that closed by
    // itself from one that was worked.
    bool worked = false;
    WhenShown([&](DbConfig&) { worked = true; });
    SetNextAnswer(mb::IdOk);
    // No set named 999 has been opened, so reading its columns fails. The single queued answer is
    // for the error box.
    ShowDbConfig(*db, "999", ListTab);
    forms::DoEvents();
    EXPECT_FALSE(worked);
    EXPECT_NE(LastShownMessage().text.find("GetListFields"), std::string::npos)
        << LastShownMessage().text;
    // Looks through the forms still loaded, since a dialog that failed to open could otherwise
    // stay behind unseen.
    for (forms::Form* f : forms::LoadedForms())
        EXPECT_EQ(dynamic_cast<DbConfig*>(f), nullptr);
}

} // namespace
} // namespace kora::lists
