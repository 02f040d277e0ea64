// The import, export and merge procedure dialogs driven by clicks and keys:
// procedures made, saved into the database INI, read back by a dialog
// opened afresh, and what the INI holds beside them kept as it was.

#include "ProcedureDialogSupport.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/StringUtilities.h"
#include "exchange/windows/ToolButtFrm.h"
#include "platform/win/Profile.h"
#include "support/ScratchDir.h"

#include <fstream>

namespace kora {
namespace {

using namespace kora::test;

// Drives the procedure dialogs against an INI file in a scratch directory and checks both the
// widgets and the raw text that ends up in the file. A test seeds the INI, opens a dialog on a
// request built from the fixture's field sets, clicks through it, then reads the keys back or
// opens a second dialog on the same file. Answers to prompts and file choosers are queued before
// the click that raises them. Those answers, the last message, the dialog result and the chosen
// procedure are reached through free functions rather than the dialog, so each test must start and
// end with the answers cleared.
class ProcedureDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ini = m_dir.file("CATALOGO.INI");
        m_mask = std::make_shared<MaskCollection>();
        Add(*m_mask, 1, "TITOLO", "Titolo", "5");
        Add(*m_mask, 2, "AUTORE", "Autore", "17");
        Add(*m_mask, 3, "EDITORE", "Editore", "112");
        // The empty tag is deliberate: it makes the "Campi" list show three fields while the
        // filter chooser shows four.
        Add(*m_mask, 4, "NOTE", "Note", "");
        m_holdings = std::make_shared<MaskCollection>();
        Add(*m_holdings, 1, "INV", "Inventario", "");
        Add(*m_holdings, 2, "COLLOCAZIONE", "Collocazione", "");
        ClearNextAnswers();
    }
    void TearDown() override {
        ClearNextAnswers();
        // A test can end with an error raised inside a dialog, as the one with the unknown filter
        // field does; clearing it here keeps it from reaching the next test.
        ErrClear(true);
        UnloadButtonTip();
    }
    // The name serves both as the field's own name and as its key in the collection. The index is
    // what a chosen procedure reports for its fields, so TITOLO and EDITORE come back as 1 and 3.
    static void Add(MaskCollection& mask, std::int16_t index, const std::string& name,
                    const std::string& label, const std::string& tag) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = name;
        f->FieldLabel = label;
        f->FieldTag = tag;
        f->Index = index;
        mask.Add(f, vb::Variant(name));
    }
    // Builds a fresh request per call, so a test may change its copy, as the export test does with
    // the tag. The field sets are shared pointers, so dialogs built from several requests see the
    // same collections.
    ProcedureDialogRequest Request(ProcKind kind) {
        ProcedureDialogRequest r;
        r.Kind = kind;
        r.Record = m_mask;
        // Holdings fields are handed over for exports alone; import and merge requests carry a
        // null set.
        r.Holdings = kind == ProcKind::Export ? m_holdings : nullptr;
        r.TableName = "CATALOGO";
        r.Tag = "330";
        r.IniPath = m_ini;
        r.SearchKeys = {{"5,8,9", 2, false, "Titolo"},
                        {"5,8,9", 1, true, "Parole Titolo"},
                        {"112", 12, false, "Editore"},
                        {"17,19,21,64,68,72", 6, false, "Autore"}};
        return r;
    }
    IniProfile Profile() const {
        IniProfile p;
        p.Path = m_ini;
        return p;
    }
    std::string Raw(const std::string& section, const std::string& key) {
        return win::ProfileString(section, key, "<none>", m_ini);
    }
    // Read in binary so that the CRLF pairs stay as written and the size is the number of bytes in
    // the file.
    std::string Text() {
        std::ifstream in(m_ini, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // A filter row through the panel: fields picked in the chooser.
    void NewFilter(ProcedureDialog& d, std::vector<std::pair<int, std::string>> picks,
                   const std::string& value, int compare = CompareEqual) {
        Click(d.FilterButt(0));
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on,
        // so callers check the resulting filter list themselves.
        ASSERT_TRUE(d.FilterPan.Visible());
        // Slots are counted from 0 here, so a pick of {2, "AUTORE"} fills the third field box of
        // the row.
        for (const auto& [slot, field] : picks) {
            Click(d.FltFldButt(slot));
            // The slot's button opens one of two lists, holdings fields or record fields, and
            // which one is seen only after the click. The chooser closes on a pick, so it has to
            // be looked up again for each slot.
            forms::ListBox& chooser =
                d.FilterPosseList.Visible() ? d.FilterPosseList : d.FilterFldList;
            ASSERT_TRUE(chooser.Visible());
            ClickLine(chooser, LineOf(chooser, field));
            EXPECT_FALSE(chooser.Visible());
        }
        // The comparison code doubles as the line number in the list, so the lines of that list
        // must stay in the order of the codes.
        ClickLine(d.FilterCfrLst, compare);
        Type(d.FilterValTxt, value);
        Click(d.FilterSave);
    }
    ScratchDir m_dir;
    std::string m_ini;
    std::shared_ptr<MaskCollection> m_mask;
    std::shared_ptr<MaskCollection> m_holdings;
};

TEST_F(ProcedureDialogTest, AnImportProcedureMadeInTheDialogIsSavedAndReadBackByANewDialog) {
    // Procedures of another kind and texts the dialogs do not know, long
    // enough that the INI passes 8192 characters before the import list.
    {
        // The inner block closes the stream, which flushes it, before the file is measured and the
        // dialog reads it.
        std::ofstream out(m_ini, std::ios::binary);
        out << "[ExportParms]\r\nExportProc1=Vecchio scarico\r\n"
            << "[ExportProc1 Filters]\r\nFlt1=TITOLO,,,,,,2,0,\"" << std::string(200, 'X')
            << "\"\r\n";
        // Each section takes 166 or 167 bytes, so the sixty together make 10010 and push the
        // import list past 8192 whatever comes before them.
        for (int i = 0; i < 60; ++i)
            out << "[NOTE" << i << "]\r\nRiga=" << std::string(150, 'n') << "\r\n";
        out << "[ImportParms]\r\nImportProc1=Archivio storico\r\n"
            << "[ImportProc1 Files]\r\nDBR=/arch/STOR.DBR\r\nSTARTREC=40\r\nNOFLT=-1\r\n"
            << "ANNOTAZIONE=scritto a mano\r\n";
    }
    ASSERT_GT(Text().size(), 8192u);
    const std::string before = Text();

    {
        ProcedureDialog d(Request(ProcKind::Import));
        Open(d);
        ASSERT_EQ(d.ProcLst.ListCount(), 1) << "the procedure past 8192 characters is seen";
        EXPECT_EQ(d.DbrTxt.Text(), "/arch/STOR.DBR");
        // The menu buttons go by index throughout these tests: 0 edits, 1 makes a new procedure, 2
        // deletes, 3 saves, 4 drops the edit, 5 starts or resumes, 6 pauses and 7 ends a run. With
        // nothing being edited or run, saving and pausing are disabled.
        EXPECT_FALSE(d.MenuButt(3).Enabled());
        EXPECT_TRUE(d.MenuButt(5).Enabled());
        EXPECT_FALSE(d.MenuButt(6).Enabled());
        // "Campi" lists only tagged fields; the filter chooser every field.
        EXPECT_EQ(d.MergeCfrFldLst(1).ListCount(), 3);
        EXPECT_EQ(d.FilterFldList.ListCount(), 4);

        Click(d.MenuButt(1));
        // Mode 0 is the idle state, 1 editing, 2 a run in progress and 3 a paused run.
        EXPECT_EQ(d.Mode(), 1);
        EXPECT_EQ(d.ProcTxt.Text(), "Nuova procedura");
        EXPECT_FALSE(d.MenuButt(5).Enabled()) << "no start while editing";
        Type(d.ProcTxt, "Fondo Bianchi");
        // No source archive yet: refused, still editing.
        Click(d.MenuButt(3));
        // Messages are compared as Latin-1 bytes, where \xE8 is the accented e. The space after it
        // ends the hex escape; a hex digit there would be taken into it.
        EXPECT_EQ(LastShownMessage().text, "Non \xE8 stato indicato il file di import.");
        EXPECT_EQ(d.Mode(), 1);
        // The file name has to be queued before the browse button is clicked, as the click asks
        // for it at once.
        SetNextFileName("/arch/BIAN.DBR");
        Click(d.DbrButt);
        EXPECT_EQ(d.DbrTxt.Text(), "/arch/BIAN.DBR");
        // The letter is dropped as it is typed, leaving 12, the number the chosen procedure later
        // reports as its start record.
        Type(d.StartRec, "12x");
        EXPECT_EQ(d.StartRec.Text(), "12");

        ClickTab(d.SSTab1, 1);
        EXPECT_TRUE(d.PageFilters.Visible());
        Tick(d.FilterOpt(1));
        EXPECT_EQ(d.FilterOpt(0).Value(), 0);
        EXPECT_TRUE(d.FilterButt(0).Enabled());
        // A row with fields in slots 3 and 5 is packed into slots 1 and 2.
        NewFilter(d, {{2, "AUTORE"}, {4, "EDITORE"}}, "Manzoni#Verga");
        ASSERT_EQ(d.FilterLst.ListCount(), 1);
        // The field names are padded to 21 characters so that the comparison signs line up:
        // "AUTORE,EDITORE" is 14 long and gets 7 blanks.
        EXPECT_EQ(d.FilterLst.List(0), "AUTORE,EDITORE       =    Manzoni#Verga");
        // The archive comparison: the value greys it, its check greys the value.
        Click(d.FilterButt(0));
        Click(d.FltFldButt(0));
        ClickLine(d.FilterFldList, LineOf(d.FilterFldList, "NOTE"));
        Type(d.FilterValTxt, "x");
        EXPECT_FALSE(d.FilterChkCfr.Enabled());
        // The value has to be emptied first, since the check box is disabled while there is text
        // and a click on it would do nothing.
        Type(d.FilterValTxt, "");
        EXPECT_TRUE(d.FilterChkCfr.Enabled());
        Tick(d.FilterChkCfr);
        EXPECT_FALSE(d.FilterValTxt.Enabled());
        Screenshot(d, "import-procedure-filter");
        Click(d.FilterSave);
        EXPECT_EQ(d.FilterLst.List(1), "NOTE                 =    <CFR>");
        // A row without fields stays in the panel.
        Click(d.FilterButt(0));
        Click(d.FilterSave);
        EXPECT_EQ(LastShownMessage().text, "Dev'essere specificato almeno un campo!");
        EXPECT_TRUE(d.FilterPan.Visible());
        Click(d.FilterUndo);
        EXPECT_FALSE(d.FilterPan.Visible());

        ClickTab(d.SSTab1, 2);
        // List 1 holds the fields on offer and list 0 those taken. EDITORE is picked before
        // TITOLO, with Control to keep both selected, so that the order checked below cannot come
        // from the order of the clicks.
        ClickLine(d.MergeCfrFldLst(1), 2);
        ClickLine(d.MergeCfrFldLst(1), 0, Qt::ControlModifier);
        Click(d.MergeCfrFldButt(0));
        ASSERT_EQ(d.MergeCfrFldLst(0).ListCount(), 2);
        EXPECT_EQ(d.MergeCfrFldLst(0).List(0), "TITOLO") << "in mask order";
        EXPECT_EQ(d.MergeCfrFldLst(0).List(1), "EDITORE");
        Screenshot(d, "import-procedure-fields");

        Click(d.MenuButt(3));
        EXPECT_EQ(d.Mode(), 0);
        EXPECT_EQ(d.ProcLst.ListCount(), 2);
    }
    EXPECT_EQ(Raw("ImportParms", "ImportProc2"), "Fondo Bianchi");
    // A stored row is six field slots, the comparison, the archive comparison flag and the quoted
    // value. Two names are followed here by four empty slots, then 2 and 0; the NOTE row has five
    // empty slots and a flag of 1.
    EXPECT_EQ(Raw("ImportProc2 Filters", "Flt1"), "AUTORE,EDITORE,,,,,2,0,\"Manzoni#Verga\"");
    EXPECT_EQ(Raw("ImportProc2 Filters", "Flt2"), "NOTE,,,,,,2,1,\"\"");
    EXPECT_EQ(Raw("ImportProc2 Fields", "Fld2"), "EDITORE");
    // A key the dialog has no box for must survive a save, here in a procedure that was not even
    // the one edited.
    EXPECT_EQ(Raw("ImportProc1 Files", "ANNOTAZIONE"), "scritto a mano");
    const std::string after = Text();
    for (const char* kept : {"[NOTE59]", "ExportProc1=Vecchio scarico"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept;
    EXPECT_NE(after.find(std::string(200, 'X')), std::string::npos);

    // A dialog opened afresh: the saved procedure, whole, and its start.
    ProcedureDialog again(Request(ProcKind::Import));
    Open(again);
    ASSERT_EQ(again.ProcLst.ListCount(), 2);
    EXPECT_EQ(again.ProcLst.List(1), "Fondo Bianchi");
    again.ProcLst.SetListIndex(1);
    Settle();
    EXPECT_EQ(again.DbrTxt.Text(), "/arch/BIAN.DBR");
    EXPECT_EQ(again.StartRec.Text(), "12");
    EXPECT_EQ(again.FilterLst.ListCount(), 2);
    Screenshot(again, "import-procedure");
    // A start of an import closes the dialog and leaves -1 as the result; the procedure to run is
    // then read from ChosenProc, with its fields as mask indexes.
    Click(again.MenuButt(5));
    EXPECT_FALSE(again.IsLoaded());
    EXPECT_EQ(DialogResult(), -1);
    EXPECT_EQ(ChosenProc().Name, "Fondo Bianchi");
    EXPECT_EQ(ChosenProc().Key, "ImportProc2");
    EXPECT_EQ(ChosenProc().StartRec, 12);
    EXPECT_EQ(ChosenProc().Fields, (std::vector<std::int16_t>{1, 3}));
}

TEST_F(ProcedureDialogTest, EditingDeletingAndClosingFollowTheOperatorsAnswers) {
    WriteIni("ImportParms", "ImportProc1", vb::Variant("Primo"), Profile());
    WriteIni("ImportProc1 Files", "DBR", vb::Variant("/a/P.DBR"), Profile());
    WriteIni("ImportParms", "ImportProc2", vb::Variant("Secondo"), Profile());
    WriteIni("ImportProc2 Files", "DBR", vb::Variant("/a/S.DBR"), Profile());
    // A key unknown to the dialog, planted in the second procedure to see whether it travels along
    // when the procedures are renumbered.
    WriteIni("ImportProc2 Files", "QUALCOSA", vb::Variant("resta"), Profile());
    ProcedureDialog d(Request(ProcKind::Import));
    Open(d);
    ASSERT_EQ(d.ProcLst.ListCount(), 2);
    // A name of blanks only is refused.
    Click(d.MenuButt(0));
    Type(d.ProcTxt, "   ");
    Click(d.MenuButt(3));
    EXPECT_EQ(LastShownMessage().text, "Non \xE8 stato assegnato un nome alla procedura.");
    EXPECT_EQ(d.Mode(), 1);
    // Closing while editing asks; No keeps the window.
    SetNextAnswer(mb::IdNo);
    int cancel = 0;
    // Called directly instead of closing the window; a cancel left at 1 means that the window
    // stays.
    d.Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
    EXPECT_EQ(cancel, 1);
    // Dropping the edit restores the stored name, although the box held blanks.
    Click(d.MenuButt(4));
    EXPECT_EQ(d.Mode(), 0);
    EXPECT_EQ(d.ProcTxt.Text(), "Primo");
    // Deleting the first: the second moves to key 1 with what it held.
    SetNextAnswer(mb::IdNo);
    Click(d.MenuButt(2));
    EXPECT_EQ(d.ProcLst.ListCount(), 2);
    SetNextAnswer(mb::IdYes);
    Click(d.MenuButt(2));
    EXPECT_EQ(LastShownMessage().text, "Confermi la cancellazione della procedura \"Primo\"?");
    ASSERT_EQ(d.ProcLst.ListCount(), 1);
    EXPECT_EQ(Raw("ImportParms", "ImportProc1"), "Secondo");
    EXPECT_EQ(Raw("ImportParms", "ImportProc2"), "");
    EXPECT_EQ(Raw("ImportProc1 Files", "QUALCOSA"), "resta");
    // Closing in state 0 asks nothing and hands back 0.
    ClearNextAnswers();
    cancel = 0;
    d.Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(DialogResult(), 0);
}

TEST_F(ProcedureDialogTest, AfterSalvaTheDialogStaysOnTheProcedureSavedWhereverItSorts) {
    WriteIni("ImportParms", "ImportProc1", vb::Variant("Alfa"), Profile());
    WriteIni("ImportProc1 Files", "DBR", vb::Variant("/a/A.DBR"), Profile());
    WriteIni("ImportParms", "ImportProc2", vb::Variant("Zeta"), Profile());
    WriteIni("ImportProc2 Files", "DBR", vb::Variant("/a/Z.DBR"), Profile());
    ProcedureDialog d(Request(ProcKind::Import));
    Open(d);
    ASSERT_EQ(d.ProcLst.ListCount(), 2);
    struct Case {
        const char* what;
        const char* pick; // the procedure edited, none for a new one
        const char* name; // the name it is saved under
        const char* file;
        int line; // where the sorted list shows it
    };
    for (const Case& c : {Case{"new, sorted between", nullptr, "Media", "/a/M.DBR", 1},
                          Case{"new, sorted last", nullptr, "Zucca", "/a/U.DBR", 3},
                          Case{"renamed, sorted first", "Zeta", "Abete", "/a/Z.DBR", 0}}) {
        SCOPED_TRACE(c.what);
        if (c.pick) {
            for (int i = 0; i < d.ProcLst.ListCount(); ++i)
                if (d.ProcLst.List(i) == c.pick) d.ProcLst.SetListIndex(i);
            Settle();
            ASSERT_EQ(d.ProcTxt.Text(), c.pick);
            Click(d.MenuButt(0));
        } else {
            Click(d.MenuButt(1));
            SetNextFileName(c.file);
            Click(d.DbrButt);
        }
        d.ProcTxt.SetText("");
        Type(d.ProcTxt, c.name);
        Click(d.MenuButt(3));
        ASSERT_EQ(d.Mode(), 0);
        EXPECT_EQ(d.ProcLst.ListIndex(), c.line);
        EXPECT_EQ(d.ProcLst.List(d.ProcLst.ListIndex()), c.name);
        EXPECT_EQ(d.ProcTxt.Text(), c.name);
        // For the renamed procedure no file was chosen, so this shows that the stored archive
        // stays with it under the new name.
        EXPECT_EQ(d.DbrTxt.Text(), c.file);
    }
    // "Avvia" right after the save starts the procedure saved.
    Click(d.MenuButt(5));
    EXPECT_EQ(DialogResult(), -1);
    EXPECT_EQ(ChosenProc().Name, "Abete");
    EXPECT_EQ(ChosenProc().ArchiveFile, "/a/Z.DBR");
}

TEST_F(ProcedureDialogTest, AnExportProcedureKeepsRecordAndHoldingsFiltersApart) {
    ProcedureDialogRequest request = Request(ProcKind::Export);
    // This tag selects layout 3.0, for which the FULL box is shown checked and greyed whatever the
    // INI holds.
    request.Tag = "300";
    WriteIni("ExportParms", "ExportProc1", vb::Variant("Scarico 3.0"), Profile());
    WriteIni("ExportProc1 Files", "DBR", vb::Variant("/d/S.DAT"), Profile());
    WriteIni("ExportProc1 Files", "FULL", vb::Variant("0"), Profile());
    // The stored procedure takes all records, so the test has to tick option 1 before rows can be
    // added.
    WriteIni("ExportProc1 Files", "NOFLT", vb::Variant("-1"), Profile());
    {
        ProcedureDialog d(request);
        Open(d);
        EXPECT_EQ(d.FullChk.Value(), 1) << "layout 3.0 shows it checked";
        Click(d.MenuButt(0));
        EXPECT_FALSE(d.FullChk.Enabled());
        // A destination typed counts like one browsed.
        Type(d.DbrTxt, "/d/NUOVO.DAT");
        ClickTab(d.SSTab1, 1);
        Tick(d.FilterOpt(1));
        Click(d.FilterButt(0));
        ASSERT_TRUE(d.FilterPan.Visible());
        EXPECT_EQ(d.FilterCfrLst.ListIndex(), CompareEqual);
        Click(d.FltFldButt(1));
        ClickLine(d.FilterFldList, LineOf(d.FilterFldList, "TITOLO"));
        // In an export, slots 4 and 5 take holdings fields and open their own list; in the import
        // test slot 4 took a record field. One row may not mix the two kinds.
        Click(d.FltFldButt(4));
        ASSERT_TRUE(d.FilterPosseList.Visible());
        ClickLine(d.FilterPosseList, LineOf(d.FilterPosseList, "INV"));
        Click(d.FilterSave);
        EXPECT_EQ(LastShownMessage().text,
                  "Impossibile specificare campi record insieme a posseduto!");
        // Only holdings fields: they stay in slots 5 and 6.
        Click(d.FltFldButt(1));
        ClickLine(d.FilterFldList, 0);
        Click(d.FltFldButt(5));
        ClickLine(d.FilterPosseList, LineOf(d.FilterPosseList, "COLLOCAZIONE"));
        Type(d.FilterValTxt, "NAR*");
        Screenshot(d, "export-procedure-filter");
        Click(d.FilterSave);
        ASSERT_EQ(d.FilterLst.ListCount(), 1);
        EXPECT_EQ(d.FilterLst.List(0), "INV,COLLOCAZIONE     =    NAR*");
        Click(d.MenuButt(3));
        Screenshot(d, "export-procedure");
    }
    EXPECT_EQ(Raw("ExportProc1 Files", "FULL"), "0") << "layout 3.0 keeps the stored value";
    EXPECT_EQ(Raw("ExportProc1 Files", "DBR"), "/d/NUOVO.DAT");
    // The four leading commas are the empty record slots. Holdings fields are not packed to the
    // front as record fields are, because their position tells the two kinds apart.
    EXPECT_EQ(Raw("ExportProc1 Filters", "Flt1"), ",,,,INV,COLLOCAZIONE,2,0,\"NAR*\"");
}

TEST_F(ProcedureDialogTest, AMergeProcedureWithItsCriteriaAndTheProceduresOfOtherTables) {
    // Another table's procedure names fields this table lacks.
    WriteIni("MergeParms", "Merge-PERIODICI_MAIN1", vb::Variant("Periodici"), Profile());
    WriteIni("Merge-PERIODICI_MAIN1 Files", "TABLENAME", vb::Variant("PERIODICI_MAIN"), Profile());
    // ISSN is not in this mask. The dialog must still open, unlike with a procedure of its own
    // that names an unknown field, where it closes with an error.
    WriteIni("Merge-PERIODICI_MAIN1 Filters", "Flt1", vb::Variant("ISSN,,,,,,2,0,\"0*\""),
             Profile());
    {
        ProcedureDialog d(Request(ProcKind::Merge));
        Open(d);
        EXPECT_EQ(d.ProcLst.ListCount(), 0) << "another table's procedure is not listed";
        EXPECT_FALSE(d.MenuButt(0).Enabled());
        EXPECT_FALSE(d.MenuButt(5).Enabled());
        EXPECT_TRUE(d.MenuButt(1).Enabled());
        Click(d.MenuButt(1));
        // From here to the filter option, the values a new merge procedure starts with.
        EXPECT_EQ(d.Threshold.Text(), "10");
        EXPECT_EQ(d.StartRec.Text(), "1");
        EXPECT_TRUE(d.OptMode(0).Value());
        EXPECT_EQ(d.FilterOpt(0).Value(), 1);
        Type(d.ProcTxt, "Confronto SBN");
        SetNextFileName("/cfr/SBN.DBR");
        Click(d.DbrButt);
        ClickTab(d.SSTab1, 2);
        // A word key: "Parole" checked and grey, "1^ Parola" grey, ranges open.
        Click(d.ValidButt(0));
        ASSERT_TRUE(d.ValidPan.Visible());
        ClickLine(d.ValidIdxLst, 1);
        EXPECT_EQ(d.ValidWordChk.Value(), 1);
        EXPECT_FALSE(d.ValidWordChk.Enabled());
        EXPECT_FALSE(d.ValidFirstWordChk.Enabled());
        EXPECT_TRUE(d.ValidRangeTxt(2).Enabled());
        // The key covers tags 5, 8 and 9, and TITOLO with tag 5 is the one mask field among them.
        ASSERT_EQ(d.ValidFldLst(1).ListCount(), 1);
        ClickLine(d.ValidFldLst(1), 0);
        Click(d.ValidFldButt(0));
        EXPECT_EQ(d.ValidFldLst(0).ListCount(), 1);
        // Three pairs of a word limit and a percentage, with the start of the message expected. In
        // the first try the second limit, 2, lies below the first, 3; in the second the percentage
        // is 0; the third leaves all the boxes blank.
        struct Try {
            const char *r1, *p1, *r2, *p2, *r3, *p3;
            const char* message;
        } const tries[] = {
            {"3", "80", "2", "70", "0", "0", "Range di parole non valido."},
            {"5", "0", "", "", "", "", "Percentuale non valida."},
            {"", "", "", "", "", "", "Dev'essere specificato almeno un intervallo"},
            {"3", "100", "", "", "", "", "Range di parole non valido: ogni"},
            {"2", "90", "4", "80", "6", "50", "Range di parole non valido: ogni"},
        };
        for (const Try& t : tries) {
            SCOPED_TRACE(std::string(t.r1) + "/" + t.r2 + "/" + t.r3);
            const char* boxes[] = {t.r1, t.p1, t.r2, t.p2, t.r3, t.p3};
            // The six strings are flat pairs: k of 1 takes entries 2 and 3. Blanks are typed too,
            // because the panel stays open after a refusal and would keep the text of the previous
            // try.
            for (int k = 0; k < 3; ++k) {
                Type(d.ValidRangeTxt(k), boxes[2 * k]);
                Type(d.ValidPercTxt(k), boxes[2 * k + 1]);
            }
            Click(d.ValidSave);
            // rfind from position 0 is a prefix test, so the table need hold just the opening
            // words; the full text is printed on a failure.
            EXPECT_EQ(LastShownMessage().text.rfind(t.message, 0), 0u) << LastShownMessage().text;
            EXPECT_TRUE(d.ValidPan.Visible());
        }
        const char* good[] = {"3", "100", "6", "75", "6", "50"};
        for (int k = 0; k < 3; ++k) {
            Type(d.ValidRangeTxt(k), good[2 * k]);
            Type(d.ValidPercTxt(k), good[2 * k + 1]);
        }
        Screenshot(d, "merge-procedure-criterion");
        Click(d.ValidSave);
        EXPECT_FALSE(d.ValidPan.Visible());
        ASSERT_EQ(d.ValidLst.ListCount(), 1);
        // The line shows the key number, three yes or no flags and the percentages; the word
        // limits are left out, so they are checked in the INI below.
        EXPECT_EQ(d.ValidLst.List(0), "Titolo           001  No   S\xEC   No 100  75  50 ");
        // The merge dialog has its criteria on tab 2, which puts the fields on tab 3; in the
        // import dialog they are on tab 2.
        ClickTab(d.SSTab1, 3);
        ClickLine(d.MergeCfrFldLst(1), 1);
        Click(d.MergeCfrFldButt(0));
        Click(d.MenuButt(3));
        EXPECT_EQ(d.ProcLst.ListCount(), 1);
        Screenshot(d, "merge-procedure");
        // The run is not built yet: its start says so and nothing changes.
        Click(d.MenuButt(5));
        EXPECT_EQ(LastShownMessage().flags, mb::Information);
        EXPECT_EQ(d.Mode(), 0);
    }
    EXPECT_EQ(Raw("MergeParms", "Merge-PERIODICI_MAIN1"), "Periodici");
    EXPECT_EQ(Raw("Merge-PERIODICI_MAIN1 Filters", "Flt1"), "ISSN,,,,,,2,0,\"0*\"");
    // Numbers run across tables: the other table's procedure holds 1, so the first one for this
    // table gets 2.
    EXPECT_EQ(Raw("MergeParms", "Merge-CATALOGO_MAIN2"), "Confronto SBN");
    // After the six field slots come the key number 1 and the flags 0, 1, 0, matching "001 No Sì
    // No" in the list, then the pairs 3/100, 6/75 and 6/50 and a closing comma.
    EXPECT_EQ(Raw("Merge-CATALOGO_MAIN2 Valids", "Val1"), "TITOLO,,,,,,1,0,1,0,3,100,6,75,6,50,");
    EXPECT_EQ(Raw("Merge-CATALOGO_MAIN2 Files", "QCFR"), "/cfr/SBN.DBR");
    EXPECT_EQ(Raw("Merge-CATALOGO_MAIN2 Fields", "Fld1"), "AUTORE");

    // The merge run, once installed, gets the procedure.
    std::string started;
    // The hook stays installed until the end of the test, so it covers the dialog opened below. It
    // captures the string by reference, which is declared earlier and so outlives it.
    ScopedHook run(MergeRunHook(), [&](MergeStart& s) {
        started = s.Procedure->Name;
        // Puts the dialog back to idle; a hook that leaves the mode alone finds the dialog in mode
        // 2 after the start.
        s.SetMode(0);
    });
    ProcedureDialog d(Request(ProcKind::Merge));
    Open(d);
    ASSERT_EQ(d.ProcLst.ListCount(), 1);
    Click(d.MenuButt(5));
    EXPECT_EQ(started, "Confronto SBN");
}

TEST_F(ProcedureDialogTest, AllRecordsHidesTheRowsAndKeepsThemStored) {
    WriteIni("ImportParms", "ImportProc1", vb::Variant("Con filtri"), Profile());
    WriteIni("ImportProc1 Files", "DBR", vb::Variant("/a/F.DBR"), Profile());
    // No NOFLT key is stored, so the dialog opens with the rows in use and the list filled.
    WriteIni("ImportProc1 Filters", "Flt1", vb::Variant("AUTORE,,,,,,2,0,\"Verga\""), Profile());
    {
        ProcedureDialog d(Request(ProcKind::Import));
        Open(d);
        ASSERT_EQ(d.FilterLst.ListCount(), 1);
        Click(d.MenuButt(0));
        ClickTab(d.SSTab1, 1);
        // "Modifica" and "Cancella" with no line chosen do nothing.
        d.FilterLst.SetListIndex(-1);
        Click(d.FilterButt(1));
        EXPECT_FALSE(d.FilterPan.Visible());
        Click(d.FilterButt(2));
        // Looks at the procedure being edited rather than at the list, to show that the row itself
        // was not removed.
        EXPECT_EQ(d.Current().Filters.size(), 1u);
        Tick(d.FilterOpt(0));
        EXPECT_EQ(d.FilterOpt(1).Value(), 0);
        EXPECT_EQ(d.FilterLst.ListCount(), 0) << "all records: no rows shown";
        EXPECT_FALSE(d.FilterButt(0).Enabled());
        // Ticking the option again switches it off. Three ticks in all hide the rows, bring them
        // back and hide them, so the save happens with all records chosen.
        Tick(d.FilterOpt(0));
        EXPECT_EQ(d.FilterLst.ListCount(), 1) << "the rows come back";
        Tick(d.FilterOpt(0));
        Click(d.MenuButt(3));
    }
    EXPECT_EQ(Raw("ImportProc1 Files", "NOFLT"), "-1");
    // The row is still written although the list was empty at the save, so the operator can go
    // back to it later.
    EXPECT_EQ(Raw("ImportProc1 Filters", "Flt1"), "AUTORE,,,,,,2,0,\"Verga\"");
}

TEST_F(ProcedureDialogTest, AMergeRunIsPausedResumedAndEndedFromTheButtons) {
    WriteIni("MergeParms", "Merge-CATALOGO_MAIN1", vb::Variant("Confronto"), Profile());
    std::vector<MergeAction> told;
    // This hook records the action and leaves the mode untouched, so the modes checked below are
    // set by the dialog itself. Both the list and the hook are declared before the dialog and
    // outlive it.
    ScopedHook run(MergeRunHook(), [&](MergeStart& s) { told.push_back(s.Action); });
    using A = MergeAction;
    ProcedureDialog d(Request(ProcKind::Merge));
    Open(d);
    Click(d.MenuButt(5));
    EXPECT_EQ(told, std::vector<A>{A::Start});
    EXPECT_EQ(d.Mode(), 2);
    EXPECT_TRUE(d.MenuButt(6).Enabled());
    EXPECT_TRUE(d.MenuButt(7).Enabled());
    EXPECT_FALSE(d.MenuButt(1).Enabled());
    Click(d.MenuButt(6));
    EXPECT_EQ(d.Mode(), 3);
    EXPECT_FALSE(d.MenuButt(6).Enabled()) << "no pause while paused";
    EXPECT_TRUE(d.MenuButt(5).Enabled());
    Click(d.MenuButt(5));
    EXPECT_EQ(d.Mode(), 2) << "the paused run goes on";
    // Resuming is reported as a second Start, not as an action of its own, so a hook has to tell
    // the two apart from what came before.
    EXPECT_EQ(told, (std::vector<A>{A::Start, A::Pause, A::Start}));
    // Closing during a run asks and keeps the window, whatever the answer.
    SetNextAnswer(mb::IdNo);
    int cancel = 0;
    d.Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(LastShownMessage().text, "Confermi l'interruzione della procedura?");
    EXPECT_EQ(d.Mode(), 2);
    // The button that ends a run asks first; Yes is what lets the Stop through and returns the
    // dialog to idle.
    SetNextAnswer(mb::IdYes);
    Click(d.MenuButt(7));
    EXPECT_EQ(d.Mode(), 0);
    EXPECT_TRUE(d.MenuButt(1).Enabled());
    EXPECT_EQ(told.back(), A::Stop);
    // Unloading tells the run the window goes.
    d.ForceUnload();
    EXPECT_EQ(told.back(), A::Close);
}

TEST_F(ProcedureDialogTest, AFilterOnAFieldTheSetLacksClosesTheDialogWithItsError) {
    WriteIni("ImportParms", "ImportProc1", vb::Variant("Guasta"), Profile());
    // SOGGETTO is missing from the mask, and as this is the sole procedure it is met as soon as
    // the dialog opens.
    WriteIni("ImportProc1 Filters", "Flt1", vb::Variant("SOGGETTO,,,,,,2,0,\"x\""), Profile());
    ProcedureDialog d(Request(ProcKind::Import));
    Open(d);
    EXPECT_FALSE(d.IsLoaded());
    // The result is 0, the same as for a dialog closed without a start, so the caller does not go
    // on to run a procedure.
    EXPECT_EQ(DialogResult(), 0);
}

} // namespace
} // namespace kora
