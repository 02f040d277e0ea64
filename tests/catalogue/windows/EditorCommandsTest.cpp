// The record window's verbs, existence check, links and record commands on
// the demo catalogue, through the event loop.
#include "app/RecGridRegistration.h"
#include "catalogue/lists/ListResults.h"
#include "catalogue/windows/FrmVerify.h"
#include "catalogue/windows/IsbdCard.h"
#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/Database.h"
#include "platform/print/RawOutput.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "printing/HoldingsLines.h"
#include "printing/PrinterSettings.h"
#include "shell/ShellWindowSupport.h"
#include "support/RecordWindowDriver.h"
#include "support/ScratchDir.h"

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace kora::editor {
namespace {

using shell::CommandItemRef;

class EditorCommands : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecGrid();
        main = &program.Start();
    }
    void TearDown() override {
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        for (const CommandItemRef& item : main->OpenOptionItems())
            if (item->frm) item->frm->ForceUnload();
        forms::DoEvents();
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
        ValidListHook().Reset();
        CheckListHook().Reset();
    }
    RecGrid* Open(const std::string& table) { return test::OpenRecordWindow(opened, table); }
    static void Key(RecGrid& g, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        test::PressKey(g, key, mods);
    }
    static void Type(RecGrid& g, const std::string& text) { test::TypeText(g, text); }
    static int RowOf(RecGrid& g, const std::string& label) { return test::RowOfLabel(g, label); }
    void AddAuthor(const std::string& name) {
        RecGrid* authors = Open("AUTORI");
        ASSERT_TRUE(authors);
        Key(*authors, Qt::Key_Insert);
        Type(*authors, name);
        Key(*authors, Qt::Key_F2);
        ASSERT_FALSE(authors->Editing()) << LastShownMessage().text;
    }
    // The list window's part: it stays open over the lookup set until the
    // test answers for the operator.
    void InstallPickList() {
        ValidListHook().Install([this](RecGrid&, const std::string& set, const PickRequest& r) {
            lookupSet = set;
            request = r;
            auto list = std::make_shared<forms::Form>("VList");
            list->Show();
            return list;
        });
    }
    void Pick(RecGrid& g, const std::string& value) {
        ASSERT_FALSE(lookupSet.empty());
        ASSERT_FALSE(main->Database()->RsSeek(lookupSet, {value}, "="));
        SetDialogResult(3);
        g.LinkLabel("CONTINUEVALIDATE");
        forms::DoEvents();
    }
    // A box of our own, so that "nothing was shown" can be told.
    static void Mark() {
        SetNextAnswer(mb::IdOk);
        ShowMessage("-");
    }
    test::StartedProgram program;
    shell::MainWindow* main = nullptr;
    std::vector<FormRef> opened;
    std::string lookupSet;
    PickRequest request;
};

TEST_F(EditorCommands, AnUnknownValueWaitsForTheListAndTheListsAnswerResumesTheSave) {
    AddAuthor("Eco, Umberto");
    InstallPickList();
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    DbObj& db = *main->Database();
    const long before = db.RecordCount(g->MySet);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il pendolo");
    Key(*g, Qt::Key_Return);
    const int author = RowOf(*g, "Autore");
    ASSERT_EQ(g->CurrentRow(), author);
    Type(*g, "Eco");
    Key(*g, Qt::Key_Return);
    // Waiting: the row keeps what was typed and the cursor stays.
    EXPECT_TRUE(g->Parts.Validation().PickPending);
    EXPECT_EQ(request.InsertValue, "Eco");
    EXPECT_EQ(g->CurrentRow(), author);
    Pick(*g, "Eco, Umberto");
    EXPECT_FALSE(g->Parts.Validation().PickPending);
    EXPECT_EQ(g->Rows().Row(author).Text, "Eco, Umberto");
    EXPECT_FALSE(g->Parts.ValidList);

    // The same during the save: it stops at the author and goes on once
    // the list has answered.
    g->SetCurrentRow(author);
    g->PutCurrentText("Umberto");
    g->SetCurrentRow(0);
    Key(*g, Qt::Key_F2);
    ASSERT_TRUE(g->Parts.Validation().PickPending);
    EXPECT_TRUE(g->Parts.Validation().SavePass);
    EXPECT_TRUE(g->Editing());
    EXPECT_EQ(db.RecordCount(g->MySet), before);
    Pick(*g, "Eco, Umberto");
    EXPECT_FALSE(g->Editing()) << LastShownMessage().text;
    EXPECT_FALSE(g->Parts.Validation().SavePass);
    EXPECT_EQ(db.RecordCount(g->MySet), before + 1);
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "AUTORE")), "Eco, Umberto");

    // Other windows read its fields through GETFIELD.
    g->LinkLabel("GETFIELD,TITOLO");
    EXPECT_EQ(MaskDisplayText(vb::CStr(lists::SharedVariantResult())), "Il pendolo");
}

TEST_F(EditorCommands, NewAsksTheCheckValuesFirstAndCanShowTheExistingRecord) {
    RecGrid* g = Open("AUTORI");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Calvino, Italo");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    // The name is a field of the existence check.
    g->Mask().Item(vb::Variant(1))->Verify = -1;
    g->Parts.InitVerifyFields();
    ASSERT_EQ(g->Parts.VerifyFields.size(), 1u);

    // Nothing chosen in the check: the new record starts with the typed name.
    forms::QueueModalAction([](forms::Form& f) {
        auto* dialog = dynamic_cast<FrmVerify*>(&f);
        ASSERT_TRUE(dialog);
        ASSERT_EQ(dialog->FieldCount(), 1);
        dialog->Text1(1).SetText("Levi, Primo");
        test::SaveScreenshot(dialog->Window(), "editor-insert-verification");
        QTest::mouseClick(dialog->CmdOk.Widget(), Qt::LeftButton);
    });
    Key(*g, Qt::Key_Insert);
    ASSERT_TRUE(g->mbAddNewFlag);
    EXPECT_EQ(g->Rows().Row(0).Text, "Levi, Primo");
    SetNextAnswer(mb::IdYes);
    Key(*g, Qt::Key_Escape);
    ASSERT_FALSE(g->Editing());

    // The check list takes the existing record: it is shown, no new one.
    std::string seekPosition;
    CheckListHook().Install([&](RecGrid& w, const std::string& set, const std::string&, int mode) {
        EXPECT_EQ(mode, 2);
        seekPosition = vb::CStr(w.Db->FieldValue(set, "NOME"));
        return 3;
    });
    forms::QueueModalAction([](forms::Form& f) {
        auto* dialog = dynamic_cast<FrmVerify*>(&f);
        ASSERT_TRUE(dialog);
        dialog->Text1(1).SetText("Calvino");
        QTest::mouseClick(dialog->CmdOk.Widget(), Qt::LeftButton);
    });
    Key(*g, Qt::Key_Insert);
    EXPECT_FALSE(g->Editing());
    EXPECT_EQ(seekPosition, "Calvino, Italo");
    EXPECT_EQ(g->Rows().Row(0).Text, "Calvino, Italo");

    // Cancelled check: the new record starts as it was.
    forms::QueueModalAction([](forms::Form& f) {
        auto* dialog = dynamic_cast<FrmVerify*>(&f);
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->CmdCancel.Widget(), Qt::LeftButton);
    });
    Key(*g, Qt::Key_Insert);
    EXPECT_TRUE(g->mbAddNewFlag);
    EXPECT_EQ(g->Rows().Row(0).Text, "");
}

// A window opened through a link looks in its whole table, moves onto the
// record chosen there, and its table keeps the order it was in.
TEST_F(EditorCommands, ALinkedWindowsCheckMovesOntoTheExistingRecord) {
    AddAuthor("Calvino, Italo");
    AddAuthor("Levi, Primo");
    DbObj& db = *main->Database();
    auto child = std::make_shared<RecGrid>();
    child->Db = &db;
    child->Origine = "SELECT * FROM AUTORI WHERE UNK=0";
    child->SetName = "AUTORI";
    child->tipo = 2;
    child->SetMode(5);
    child->SetTag("RECGRID");
    opened.push_back(child);
    ASSERT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;
    ASSERT_TRUE(db.TbEmpty(child->MySet));
    child->Mask().Item(vb::Variant(1))->Verify = -1;
    child->Parts.InitVerifyFields();
    std::string listed;
    CheckListHook().Install(
        [&](RecGrid& w, const std::string& set, const std::string& table, int mode) {
            EXPECT_EQ(mode, 2);
            EXPECT_EQ(table, "AUTORI");
            EXPECT_NE(set, w.MySet) << "the whole table, not the window's selection";
            listed = vb::CStr(w.Db->FieldValue(set, "NOME"));
            return 3;
        });
    forms::QueueModalAction([](forms::Form& f) {
        auto* dialog = dynamic_cast<FrmVerify*>(&f);
        ASSERT_TRUE(dialog);
        dialog->Text1(1).SetText("Levi");
        QTest::mouseClick(dialog->CmdOk.Widget(), Qt::LeftButton);
    });
    Key(*child, Qt::Key_Insert);
    EXPECT_FALSE(child->Editing());
    EXPECT_EQ(listed, "Levi, Primo");
    EXPECT_NE(child->Origine.find("WHERE UNK="), std::string::npos) << child->Origine;
    EXPECT_EQ(child->Rows().Row(0).Text, "Levi, Primo");
}

// The check puts the set on its check index; a window that was ordered on a
// column without index is told and gets the default order back.
TEST_F(EditorCommands, ACheckOnAnOrderWithoutIndexRestoresTheDefaultOrder) {
    RecGrid* g = Open("AUTORI");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Calvino, Italo");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    g->Mask().Item(vb::Variant(1))->Verify = -1;
    g->Parts.InitVerifyFields();
    DbObj& db = *main->Database();
    db.Order(g->MySet, "DATE");
    const std::string before = db.Order(g->MySet);
    ASSERT_NE(before, "NOME");
    std::string during;
    CheckListHook().Install([&](RecGrid& w, const std::string& set, const std::string&, int) {
        during = w.Db->Order(set);
        return 2;
    });
    forms::QueueModalAction([](forms::Form& f) {
        auto* dialog = dynamic_cast<FrmVerify*>(&f);
        ASSERT_TRUE(dialog);
        dialog->Text1(1).SetText("Calvino");
        QTest::mouseClick(dialog->CmdOk.Widget(), Qt::LeftButton);
    });
    SetNextAnswer(mb::IdOk);
    Key(*g, Qt::Key_Insert);
    EXPECT_FALSE(g->Editing());
    EXPECT_EQ(during, "NOME");
    EXPECT_EQ(LastShownMessage().text,
              "L'ATTUALE INSIEME E' ORDINATO SU UNA COLONNA NON IN INDICE:\r\n"
              "VERRA' RIPRISTINATO L'ORDINAMENTO DI DEFAULT.");
    EXPECT_EQ(db.Order(g->MySet), "NOME");
    EXPECT_EQ(g->CurrentOrder(), "NOME");
}

// On a selection the find asks a value of its order, named by the field's
// label, and moves to the first record from there.
TEST_F(EditorCommands, FindOnASelectionAsksAValueOfItsOrder) {
    AddAuthor("Calvino, Italo");
    AddAuthor("Levi, Primo");
    AddAuthor("Moravia, Alberto");
    DbObj& db = *main->Database();
    auto g = std::make_shared<RecGrid>();
    g->Db = &db;
    g->Origine = "SELECT * FROM AUTORI ORDER BY NOME";
    g->SetName = "AUTORI";
    g->tipo = 2;
    g->SetTag("RECGRID");
    opened.push_back(g);
    ASSERT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;
    ASSERT_EQ(g->Rows().Row(0).Text, "Calvino, Italo");
    SetNextInput(mb::IdOk, "Le");
    Key(*g, Qt::Key_F3);
    EXPECT_EQ(LastShownMessage().text.rfind("Ordinamento: ", 0), 0u) << LastShownMessage().text;
    EXPECT_EQ(g->Rows().Row(0).Text, "Levi, Primo");
    // Cancelled: the window stays where it is.
    SetNextInput(mb::IdCancel, "Mo");
    Key(*g, Qt::Key_F3);
    EXPECT_EQ(g->Rows().Row(0).Text, "Levi, Primo");
}

TEST_F(EditorCommands, TheLinkButtonUntiesAndTiesTheFathersRecord) {
    RecGrid* father = Open("Q_ORASAL");
    ASSERT_TRUE(father);
    DbObj& db = *main->Database();
    if (db.TbEmpty(father->MySet)) {
        Key(*father, Qt::Key_Insert);
        Type(*father, "S");
        Key(*father, Qt::Key_F2);
    }
    ASSERT_FALSE(db.TbEmpty(father->MySet)) << LastShownMessage().text;
    auto child = std::make_shared<RecGrid>();
    child->Db = &db;
    child->Origine = "AUTORI";
    child->SetName = "AUTORI";
    child->tipo = 1;
    child->SetMode(5);
    child->SetFatherForm(father);
    child->SetTag("RECGRID");
    opened.push_back(child);
    ASSERT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;
    EXPECT_TRUE(child->Parts.CmdDelLnk.Visible());
    Key(*child, Qt::Key_Insert);
    Type(*child, "Autore legato");
    SetNextAnswer(mb::IdYes);
    Key(*child, Qt::Key_F2);
    ASSERT_TRUE(child->LinkState());
    const std::string unk = vb::CStr(db.FieldValue(child->MySet, "UNK"));
    EXPECT_EQ(child->Parts.CmdDelLnk.Caption(), "&Slega");
    ASSERT_TRUE(child->Parts.CmdDelLnk.Enabled());
    test::SaveScreenshot(child->Window(), "editor-link-button");

    SetNextAnswer(mb::IdNo);
    QTest::mouseClick(child->Parts.CmdDelLnk.Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text,
              "Vuoi slegare la scheda dell'archivio Q_ORASAL da questa scheda?");
    EXPECT_TRUE(child->LinkState());
    SetNextAnswer(mb::IdYes);
    QTest::mouseClick(child->Parts.CmdDelLnk.Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_FALSE(child->LinkState());
    EXPECT_EQ(child->Parts.CmdDelLnk.Caption(), "&Lega");
    db.RefreshRecordset(father->MySet);
    EXPECT_EQ(vb::CLng(db.FieldValue(father->MySet, "UNKLNK")), 0);

    SetNextAnswer(mb::IdYes);
    QTest::mouseClick(child->Parts.CmdDelLnk.Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text,
              "Vuoi legare la scheda dell'archivio Q_ORASAL a questa scheda?");
    EXPECT_TRUE(child->LinkState());
    db.RefreshRecordset(father->MySet);
    EXPECT_EQ(vb::CStr(db.FieldValue(father->MySet, "UNKLNK")), unk);
}

TEST_F(EditorCommands, IsbdShowsTheRecordsCard) {
    AddAuthor("Eco, Umberto");
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il nome della rosa");
    Key(*g, Qt::Key_Return);
    Type(*g, "Eco, Umberto");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    g->Rules.Isbd = true;
    // An ISBD definition by tags: title and responsibility.
    main->Database()->Isbd("5,5,,\r\n17,6,/$S,\r\n");
    g->EnabledButtons();
    ASSERT_TRUE(g->CmdIsbd.Enabled());
    std::string card;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* view = dynamic_cast<IsbdCard*>(&f);
        ASSERT_TRUE(view);
        card = view->txtIsbd.Text();
        test::SaveScreenshot(view->Window(), "editor-isbd");
        QTest::mouseClick(view->cmdClose.Widget(), Qt::LeftButton);
    });
    // The demo uses loans: no question about the links.
    ASSERT_TRUE(DbOptions().LoanOn);
    Mark();
    QTest::mouseClick(g->CmdIsbd.Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text, "-");
    EXPECT_EQ(card, "     Il nome della rosa / Eco, Umberto.") << LastShownMessage().text;

    // Without loans the links may go on the card too.
    DbOptions().LoanOn = 0;
    card.clear();
    forms::QueueModalAction([&](forms::Form& f) {
        auto* view = dynamic_cast<IsbdCard*>(&f);
        ASSERT_TRUE(view);
        card = view->txtIsbd.Text();
        QTest::mouseClick(view->cmdClose.Widget(), Qt::LeftButton);
    });
    SetNextAnswer(mb::IdYes);
    QTest::mouseClick(g->CmdIsbd.Widget(), Qt::LeftButton);
    forms::DoEvents();
    DbOptions().LoanOn = -1;
    EXPECT_EQ(LastShownMessage().text, "Vuoi visualizzare anche i legami?");
    EXPECT_EQ(card, "     Il nome della rosa / Eco, Umberto.") << LastShownMessage().text;

    // A copy on the shelf: its holdings line goes under the card.
    const std::string unk = vb::CStr(main->Database()->FieldValue(g->MySet, "UNK"));
    main->Database()->SqlExecute(g->MyID, "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, MAINUNK) "
                                          "VALUES ('000123', 'SALA A 12', " +
                                              unk + ")");
    std::string posse;
    forms::QueueModalAction([&](forms::Form& f) {
        auto* view = dynamic_cast<IsbdCard*>(&f);
        ASSERT_TRUE(view);
        posse = view->txtPosse.Text();
        card = view->txtIsbd.Text();
        test::SaveScreenshot(view->Window(), "editor-isbd-holdings");
        QTest::mouseClick(view->cmdClose.Widget(), Qt::LeftButton);
    });
    Mark();
    QTest::mouseClick(g->CmdIsbd.Widget(), Qt::LeftButton);
    forms::DoEvents();
    EXPECT_EQ(LastShownMessage().text, "-");
    EXPECT_NE(posse.find("SALA A 12"), std::string::npos) << posse;
    EXPECT_EQ(posse.find('\xFF'), std::string::npos) << posse;
    EXPECT_EQ(card, "     Il nome della rosa / Eco, Umberto.");
}

// The demo catalogue whose holdings carry their library (tag 4) and a note
// (tag 5) as well, so that every field of the availability line is filled.
class EditorIsbdHoldings : public EditorCommands {
protected:
    void SetUp() override {
        // The installation made with the plain demo is made again from this one.
        std::filesystem::remove(std::filesystem::path(program.install.Home()) / "KORLIBRI.INI");
        ASSERT_EQ(
            test::PrepareEditedDemo(
                program.install.Home(), examples.str(),
                [](std::string& fld) {
                    for (const auto& [before, added] :
                         {std::pair<std::string, std::string>{"\t\t9,STATUS,[TXT],1\r\n",
                                                              "\t\t4,BIBLIOTECA,[TXT],3\r\n"
                                                              "\t\t5,NOTAPOSS,[TXT],60\r\n"},
                          {"\t\tSTATUS/L=Stato/D=D/QTAG=0#1#\r\n",
                           "\t\tBIBLIOTECA/L=Biblioteca#3#\r\n\t\tNOTAPOSS/L=Nota#60#\r\n"}}) {
                        const std::size_t at = fld.find(before);
                        ASSERT_NE(at, std::string::npos) << before;
                        fld.insert(at, added);
                    }
                }),
            "");
        EditorCommands::SetUp();
    }
    // A saved catalogue record with the holdings given as SQL value lists
    // (INV, COLLOCAZIONE, SEZIONE, SPECIFICAZIONE, BIBLIOTECA, NOTAPOSS, STATUS).
    RecGrid* RecordWithHoldings(const std::vector<std::string>& holdings) {
        RecGrid* g = Open("CATALOGO");
        if (!g) return nullptr;
        Key(*g, Qt::Key_Insert);
        Type(*g, "Il nome della rosa");
        Key(*g, Qt::Key_F2);
        EXPECT_FALSE(g->Editing()) << LastShownMessage().text;
        g->Rules.Isbd = true;
        // The title makes the record's card, a holdings note its copy's card.
        main->Database()->Isbd("5,5,,\r\n");
        g->EnabledButtons();
        EXPECT_TRUE(g->CmdIsbd.Enabled());
        const std::string unk = vb::CStr(main->Database()->FieldValue(g->MySet, "UNK"));
        for (const std::string& values : holdings)
            main->Database()->SqlExecute(g->MyID,
                                         "INSERT INTO POSSEDUTO (INV, COLLOCAZIONE, SEZIONE, "
                                         "SPECIFICAZIONE, BIBLIOTECA, NOTAPOSS, STATUS, MAINUNK) "
                                         "VALUES (" +
                                             values + ", " + unk + ")");
        return g;
    }
    // What the ISBD display hands the record card; nothing else may be
    // shown but, without loans, the question about the links (answered No).
    RecordCardTexts Display(RecGrid& g) {
        RecordCardTexts shown;
        int calls = 0;
        ScopedHook card(RecordCardHook(), [&](RecGrid&, const RecordCardTexts& texts) {
            shown = texts;
            ++calls;
        });
        Mark();
        const bool loans = DbOptions().LoanOn != 0;
        if (!loans) SetNextAnswer(mb::IdNo);
        QTest::mouseClick(g.CmdIsbd.Widget(), Qt::LeftButton);
        forms::DoEvents();
        EXPECT_EQ(LastShownMessage().text, loans ? "-" : "Vuoi visualizzare anche i legami?");
        EXPECT_EQ(calls, 1);
        return shown;
    }
    test::ScratchDir examples;
};

TEST_F(EditorIsbdHoldings, TheCardGetsTheAvailabilityLinesApartFromTheHoldingsText) {
    RecGrid* g = RecordWithHoldings({
        "'BIB000001', 'A 12', 'MAG', 'bis', 'BIB', 'dono', 'D'",
        // No library of its own: the inventory's first three letters.
        "'ABC000002', 'B 3', NULL, NULL, NULL, NULL, 'P'",
        // No inventory: shown under the card, never offered for loan.
        "NULL, 'C 1', NULL, NULL, 'BIB', NULL, 'D'",
    });
    ASSERT_TRUE(g);
    ASSERT_TRUE(DbOptions().LoanOn);
    // The display lines alone: card, library, shelf mark, inventory, note,
    // tag 9, section, number, specification. The first copy's card survives
    // its availability line, which reloads the holdings tags.
    std::string display = "     dono.\tBIB\tA 12\tBIB000001\tdono\tD\tMAG\t\tbis\xFF"
                          "\tABC\tB 3\tABC000002\t\tP\t\t\t\xFF"
                          "\tBIB\tC 1\t\t\tD\t\t\t";
    FormatPosseText(display);

    const RecordCardTexts withLoans = Display(*g);
    EXPECT_EQ(withLoans.Isbd, "     Il nome della rosa.");
    // In arrival order, one CR LF line per copy with an inventory: library,
    // shelf mark, inventory, note, tag 9.
    EXPECT_EQ(withLoans.Gest, "BIB\tMAG A 12 bis\tBIB000001\tdono\tD\r\n"
                              "ABC\tB 3\tABC000002\t\tP");
    EXPECT_EQ(withLoans.Posse, display);

    // Without loans the same card and holdings, no availability.
    DbOptions().LoanOn = 0;
    const RecordCardTexts withoutLoans = Display(*g);
    DbOptions().LoanOn = -1;
    EXPECT_EQ(withoutLoans.Isbd, withLoans.Isbd);
    EXPECT_EQ(withoutLoans.Gest, "");
    EXPECT_EQ(withoutLoans.Posse, display);
}

TEST_F(EditorIsbdHoldings, HoldingsWithoutInventoryOfferNothingForLoan) {
    RecGrid* g = RecordWithHoldings({"NULL, 'C 1', NULL, NULL, 'BIB', 'in restauro', 'D'"});
    ASSERT_TRUE(g);
    const RecordCardTexts texts = Display(*g);
    EXPECT_EQ(texts.Gest, "");
    EXPECT_NE(texts.Posse.find("Note: in restauro"), std::string::npos) << texts.Posse;
}

// The books table carries only an inventory and a shelf mark for its copy.
TEST_F(EditorIsbdHoldings, ABooksRecordIsItsOwnCopy) {
    RecGrid* g = Open("Q_LIBRI");
    ASSERT_TRUE(g);
    g->Rules.Isbd = true;
    g->EnabledButtons();
    ASSERT_TRUE(g->CmdIsbd.Enabled());
    const RecordCardTexts texts = Display(*g);
    EXPECT_EQ(texts.Gest, "\tA.1.1\tINV000001\t\t");
    std::string display = "\tINV\tA.1.1\tINV000001\t\t\t\t\t";
    FormatPosseText(display);
    EXPECT_EQ(texts.Posse, display);
}

// The value list between the editor that asks for a value and the capture
// window it opened: it only keeps what it is told.
class FakeValueList : public forms::Form, public ChildWindow {
public:
    FakeValueList() : forms::Form("VList") {}
    bool NoResize() const override { return noResize; }
    void SetNoResize(bool on) override { noResize = on; }
    void LinkLabel(const std::string& verb) override { verbs.push_back(verb); }
    void DoResize() override {}
    void SetNoEvents(bool) override {}
    void DoActivate() override {}
    int KeyDown() const override { return 0; }
    void SetKeyDown(int) override {}
    forms::Form* FatherForm() const override { return father; }
    int Mode() const override { return 1; }
    forms::Form* father = nullptr;
    bool noResize = false;
    std::vector<std::string> verbs;
};

TEST_F(EditorCommands, ACaptureWindowHandsItsRecordBackToTheValueList) {
    RecGrid* asking = Open("CATALOGO");
    ASSERT_TRUE(asking);
    Key(*asking, Qt::Key_Insert);
    ASSERT_TRUE(asking->mbAddNewFlag);
    FakeValueList list;
    list.father = asking;
    auto capture = std::make_shared<RecGrid>();
    capture->Db = main->Database();
    capture->Origine = capture->SetName = "AUTORI";
    capture->SetMode(1);
    capture->SetFatherForm(&list);
    capture->TableField = "NOME";
    capture->InsertValue = "Levi, Primo";
    capture->SetTag("RECGRID");
    opened.push_back(capture);
    ASSERT_EQ(ShowChild(opened.back(), 1), 0) << LastShownMessage().text;

    // A new record takes the typed value; saved, it is handed back.
    Key(*capture, Qt::Key_Insert);
    ASSERT_TRUE(capture->mbAddNewFlag);
    EXPECT_EQ(capture->Rows().Row(0).Text, "Levi, Primo");
    SetDialogResult(0);
    Key(*capture, Qt::Key_F2);
    EXPECT_FALSE(capture->Editing()) << LastShownMessage().text;
    EXPECT_EQ(list.verbs, std::vector<std::string>{"CONTINUEVALIDATE"});
    EXPECT_EQ(DialogResult(), 3);
    EXPECT_FALSE(capture->Visible());
    EXPECT_TRUE(list.noResize);

    // Changing the record shown puts the typed value in again.
    capture->Show();
    forms::DoEvents();
    capture->InsertValue = "Levi, P.";
    Key(*capture, Qt::Key_Return);
    ASSERT_TRUE(capture->mbEditFlag) << LastShownMessage().text;
    EXPECT_EQ(capture->Rows().Row(0).Text, "Levi, P.");
    // Abandoned, or closed while browsing: the list hears it with nothing
    // chosen, and the window hides.
    SetNextAnswer(mb::IdYes);
    Key(*capture, Qt::Key_Escape);
    ASSERT_FALSE(capture->Editing());
    ASSERT_EQ(list.verbs.size(), 2u);
    EXPECT_EQ(list.verbs[1], "CONTINUEVALIDATE");
    EXPECT_EQ(DialogResult(), 2);
    EXPECT_FALSE(capture->Visible());
    capture->Show();
    forms::DoEvents();
    SetDialogResult(0);
    Key(*capture, Qt::Key_Escape);
    ASSERT_EQ(list.verbs.size(), 3u);
    EXPECT_EQ(list.verbs[2], "CONTINUEVALIDATE");
    EXPECT_EQ(DialogResult(), 2);
    EXPECT_FALSE(capture->Visible());
}

TEST_F(EditorCommands, MergeUpdateStoresOnlyARecordWhoseFieldsPass) {
    AddAuthor("Eco, Umberto");
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Il nome della rosa");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    DbObj& db = *main->Database();
    std::vector<std::string> told;
    MergeWindowHook().Install([&](const std::string& verb) { told.push_back(verb); });
    std::string year;
    CompareRecordHook().Install([&](RecGrid& w, int n) {
        EXPECT_EQ(n, 7);
        for (const MaskFieldRef& f : w.Mask()) {
            if (f->Fieldname == "ANNO") {
                f->ValidValues = "1980-1981";
                f->FieldValue = vb::Variant(year);
            }
            if (f->Fieldname == "AUTORE") f->FieldValue = vb::Variant("Eco, Umberto");
        }
        return true;
    });
    year = "1999";
    SetNextAnswer(mb::IdOk);
    g->LinkLabel("MERGE-UPDATE,7");
    EXPECT_EQ(told, std::vector<std::string>{"MERGE-UPDATE"});
    EXPECT_EQ(DialogResult(), 2);
    EXPECT_EQ(g->Parts.Validation().MergeState, 0);
    EXPECT_FALSE(g->Parts.Validation().Unattended);
    db.RefreshRecordset(g->MySet);
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "ANNO")), "");

    year = "1980";
    g->LinkLabel("MERGE-UPDATE,7");
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(DialogResult(), 3);
    db.RefreshRecordset(g->MySet);
    EXPECT_EQ(vb::CStr(db.FieldValue(g->MySet, "ANNO")), "1980");
    EXPECT_EQ(MaskDisplayText(vb::CStr(db.FieldValue(g->MySet, "AUTORE"))), "Eco, Umberto");
    MergeWindowHook().Reset();
    CompareRecordHook().Reset();
}

// The printer: what the spooler would have received.
class RecordedPrinter : public print::RawOutput, public print::SerialDevice {
public:
    void QueueJob(const std::string& queue, const std::string&, const std::string& bytes) override {
        jobs.emplace_back(queue, bytes);
    }
    void ParallelWrite(int, const std::string&) override {}
    SerialDevice& Serial() override { return *this; }
    int CommPort() const override { return 0; }
    void SetCommPort(int) override {}
    const std::string& Settings() const override { return m_settings; }
    void SetSettings(const std::string&) override {}
    bool PortOpen() const override { return false; }
    void SetPortOpen(bool) override {}
    void Output(const std::string&) override {}
    std::vector<std::pair<std::string, std::string>> jobs;

private:
    std::string m_settings;
};

TEST_F(EditorCommands, PrintFillsTheOptionsTemplateFromTheDatabasesFolder) {
    RecGrid* g = Open("AUTORI");
    ASSERT_TRUE(g);
    Key(*g, Qt::Key_Insert);
    Type(*g, "Eco, Umberto");
    Key(*g, Qt::Key_F2);
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    RecordedPrinter printer;
    print::SetRawOutput(&printer);
    const PrinterSettingsRecord settings = PrinterSettings();
    PrinterSettings().Role(PrinterRoleKind::Text).Device = "TESTI";
    PrinterSettings().Role(PrinterRoleKind::Text).NetPath.clear();
    // The demo prints to files; this print goes to a queue.
    const std::int16_t toFiles = DbOptions().QPrint;
    DbOptions().QPrint = 0;
    const std::filesystem::path folder =
        std::filesystem::path(main->Database()->WorkDb()->Name()).parent_path();
    std::ofstream(folder / "scheda.stp", std::ios::binary) << "Autore: $$<NOME>$";

    // No template: nothing printed, nothing said.
    g->Rules.PrintFile.clear();
    Mark();
    Key(*g, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printer.jobs.empty());
    EXPECT_EQ(LastShownMessage().text, "-");

    g->Rules.PrintFile = "scheda.stp";
    Key(*g, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(printer.jobs.size(), 1u) << LastShownMessage().text;
    EXPECT_EQ(printer.jobs[0].first, "TESTI");
    EXPECT_EQ(printer.jobs[0].second, "Autore: Eco, Umberto");

    // A template outside the database's folder is refused.
    g->Rules.PrintFile = "../scheda.stp";
    SetNextAnswer(mb::IdOk);
    Key(*g, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printer.jobs.size(), 1u);
    EXPECT_NE(vb::UCase(LastShownMessage().text).find("NOME DEL MODELLO DI STAMPA NON VALIDO"),
              std::string::npos)
        << LastShownMessage().text;
    PrinterSettings() = settings;
    DbOptions().QPrint = toFiles;
    print::SetRawOutput(nullptr);
}

// "E&lenco" opens one list over the window's own set: its "&Dettagli" brings
// the same window back on the chosen row, and the order menus of the two
// windows follow each other.
TEST_F(EditorCommands, TheListOfTheSetShowsItsRecordsInTheSameWindowAndSharesTheOrder) {
    AddAuthor("Eco, Umberto");
    RecGrid* g = Open("CATALOGO");
    ASSERT_TRUE(g);
    for (const char* title : {"Baudolino", "Il nome della rosa", "Numero zero"}) {
        Key(*g, Qt::Key_Insert);
        Type(*g, title);
        Key(*g, Qt::Key_Return);
        Type(*g, "Eco, Umberto");
        Key(*g, Qt::Key_F2);
        ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    }
    ASSERT_GE(g->O_Order.size(), 2u);
    QTest::mouseClick(g->cmdList.Widget(), Qt::LeftButton);
    forms::DoEvents();
    auto* list = dynamic_cast<lists::TList*>(g->LinkedForm.get());
    ASSERT_TRUE(list) << LastShownMessage().text;
    EXPECT_TRUE(list->Visible());
    EXPECT_EQ(list->MySet, g->MySet);
    EXPECT_EQ(list->FatherForm(), g);
    DbObj& db = *main->Database();
    for (int step = 0; step < 2; ++step) {
        list->List1.SetFocus();
        QTest::keyClick(list->List1.Widget(), Qt::Key_Down);
        forms::DoEvents();
        const std::string chosen = list->List1.List(list->List1.ListIndex());
        ASSERT_FALSE(vb::Trim(chosen).empty()) << list->List1.ListCount();
        QTest::mouseClick(list->Command1(0).Widget(), Qt::LeftButton);
        forms::DoEvents();
        EXPECT_FALSE(list->LinkedForm) << "no second record window";
        EXPECT_TRUE(g->Visible());
        EXPECT_NE(chosen.find(db.GetFieldValue(g->MySet, "TITOLO").ToString()), std::string::npos)
            << chosen;
        // The list comes back, not a second one.
        QTest::mouseClick(g->cmdList.Widget(), Qt::LeftButton);
        forms::DoEvents();
        EXPECT_EQ(g->LinkedForm.get(), list);
        EXPECT_TRUE(list->Visible());
    }
    test::SaveScreenshot(list->Window(), "editor-list-of-set");
    auto listTicked = [list] {
        for (int i = 0; list->O_Order.Exists(i); ++i)
            if (list->O_Order(i).Checked()) return list->O_Order(i).Tag();
        return std::string("-");
    };
    auto gridTicked = [g] {
        for (auto& item : g->O_Order)
            if (item->Checked()) return item->Tag();
        return std::string("-");
    };
    ASSERT_TRUE(list->M_Order.Visible());
    // The record window's choice reaches the list ...
    g->O_Order[1]->Click();
    forms::DoEvents();
    EXPECT_EQ(gridTicked(), g->O_Order[1]->Tag());
    EXPECT_EQ(listTicked(), g->O_Order[1]->Tag());
    EXPECT_EQ(list->Indice, g->O_Order[1]->Tag());
    // ... and the list's choice reaches the record window.
    int other = -1;
    for (int i = 0; list->O_Order.Exists(i); ++i)
        if (list->O_Order(i).Tag() == g->O_Order[0]->Tag()) other = i;
    ASSERT_GE(other, 0);
    list->O_Order(other).Click();
    forms::DoEvents();
    EXPECT_EQ(listTicked(), g->O_Order[0]->Tag());
    EXPECT_EQ(gridTicked(), g->O_Order[0]->Tag());
    EXPECT_EQ(g->Indice, g->O_Order[0]->Tag());
    EXPECT_EQ(g->CurrentOrder(), g->O_Order[0]->Tag());
    // Closing the record window takes its list with it.
    FormRef held = g->LinkedForm;
    g->ForceUnload();
    forms::DoEvents();
    EXPECT_FALSE(held->IsLoaded());
}

} // namespace
} // namespace kora::editor
