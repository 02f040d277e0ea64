// The record window's "&File" loaders: the access code first, then the
// procedure, then the load, the window given back to the operator at the end.
#include "app/RecGridRegistration.h"
#include "catalogue/lists/ArchiveLookup.h"
#include "catalogue/windows/ArchiveLookupList.h"
#include "catalogue/windows/QList.h"
#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/TextUtilities.h"
#include "common/windows/ChildWindows.h"
#include "platform/vb/Strings.h"
#include "shell/ShellWindowSupport.h"
#include "support/RecordWindowDriver.h"

#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"
#include "support/ArchiveWriter.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <map>

namespace kora::editor {
namespace {

// Fixture for the loaders and lookups of the record window. The hooks are reached through free
// functions and are not owned by the fixture, so whatever a test installs outlives it unless
// TearDown resets it. Loads and lookups run to their end inside the click or call that starts
// them, so each test queues its inputs, answers and modal actions beforehand.
class RecordLoadsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecGrid();
        program.Start();
        // This check accepts "segreto" and nothing else, so a loader click in these tests needs
        // that input queued before it can get as far as its procedure.
        AccessCodeHook().Install([](const std::string& typed) { return typed == "segreto"; });
    }
    void TearDown() override {
        // The windows go first, while the registration and hooks they were opened with still
        // stand. Empty references and windows already unloaded are skipped.
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        forms::DoEvents();
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
        AccessCodeHook().Reset();
        ImportProcedureHook().Reset();
        LookupArchivesHook().Reset();
        ArchiveListHook().Reset();
        lists::ArchiveLookupHook().Reset();
        // An answer a test queued but did not use would otherwise be taken by the first dialog of
        // the next test.
        ClearNextAnswers();
    }
    test::StartedProgram program;
    std::vector<FormRef> opened;
};

TEST_F(RecordLoadsWindow, TheLoadersAskTheAccessCodeThenTheirArchive) {
    RecGrid* g = test::OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    int asked = 0;
    // Stands in for the choice of a procedure. The counter shows whether the access code let the
    // loader through, and the folder named does not exist, so the load fails after the procedure
    // has been accepted.
    ImportProcedureHook().Install([&](RecGrid&, ProcParms& p) {
        ++asked;
        p.Key = "ImportProc1";
        p.ArchiveFile = "/nessuna/cartella/ARCHIVIO.DBR";
        return true;
    });
    // The states are read before any load, so the checks below compare with what this window
    // really had instead of assuming that both controls were enabled.
    const bool seek = g->cmdSeek.Enabled();
    const bool menu = g->MnuFile.Enabled();
    // A wrong code opens nothing.
    SetNextInput(mb::IdOk, "sbagliato");
    g->MnuLoadKor.OnClick();
    EXPECT_EQ(asked, 0);
    // The right one runs the load, which reports the missing archive and
    // gives the window back.
    SetNextInput(mb::IdOk, "segreto");
    g->MnuLoadKor.OnClick();
    EXPECT_EQ(asked, 1);
    EXPECT_NE(LastShownMessage().text.find("File dell'archivio non trovato"), std::string::npos)
        << LastShownMessage().text;
    // A failed load has to leave unattended mode too. If the flag stayed set, the window would not
    // be back with the operator.
    EXPECT_FALSE(g->Parts.Validation().Unattended);
    EXPECT_EQ(g->cmdSeek.Enabled(), seek);
    EXPECT_EQ(g->MnuFile.Enabled(), menu);

    SetNextInput(mb::IdOk, "segreto");
    SetNextFileName("");
    g->MnuLoadAuth.OnClick();
    EXPECT_FALSE(g->Parts.Validation().Unattended);
}

TEST_F(RecordLoadsWindow, RecordsOfAnArchiveReachTheCatalogueThroughTheWindowsChecks) {
    RecGrid* g = test::OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    // The demo's mask given the archive's tags for this run.
    for (auto [field, tag] :
         {std::pair{"TITOLO", "5"}, std::pair{"AUTORE", "17"}, std::pair{"ANNO", "3"}}) {
        (*g->Mask().Find(field))->FieldTag = tag;
        (*g->Mask().Find(field))->QTag = tag;
    }
    test::ScratchDir dir;
    test::ArchiveWriter w;
    for (int n = 1; n <= 3; ++n) {
        test::ArchiveRecord r;
        // Tags 5, 17 and 3 are those just given to TITOLO, AUTORE and ANNO. The two sides must
        // agree, since the tag is what ties an archive value to a mask field.
        r.tags = {{5, "Caricato dall'archivio " + std::to_string(n)},
                  {17, "Autore d'archivio " + std::to_string(n)},
                  {3, "1990"}};
        w.AddRecord(r);
    }
    // The writer takes the base name ARCH, while the procedure below names ARCH.DBR. The archive
    // has to be on disk before the click.
    w.Write(dir.file("ARCH"));
    ImportProcedureHook().Install([&](RecGrid& window, ProcParms& p) {
        p.Key = "ImportProc1";
        p.ArchiveFile = dir.file("ARCH.DBR");
        p.StartRec = 1;
        p.NoFilter = -1;
        // The fields are passed by their Index, and the whole mask is listed, not just the three
        // tagged fields.
        for (const MaskFieldRef& f : window.Mask())
            p.Fields.push_back(f->Index);
        return true;
    });
    // Order matters among the inputs: the access code is asked first, so "segreto" is queued ahead
    // of the "1" that a later question of the load takes.
    SetNextInput(mb::IdOk, "segreto");
    for (int answer : {mb::IdYes, mb::IdYes, mb::IdYes, mb::IdNo})
        SetNextAnswer(answer);
    SetNextInput(mb::IdOk, "1");
    g->MnuLoadKor.OnClick();
    EXPECT_FALSE(g->Parts.Validation().Unattended);
    g->Db->GetDb(g->MySet);
    // The counts are read through a database object of their own, so they show what reached the
    // tables and not merely what the window holds.
    dao::DatabasePtr db = dao::engine().OpenDatabase(SharedDb()->Name());
    // The pattern stops at "dall" because the titles go on with an apostrophe, which would end the
    // SQL literal. The asterisk is the DAO wildcard for the rest.
    dao::RecordsetPtr rs = db->OpenRecordset(
        "SELECT COUNT(*) FROM CATALOGO WHERE TITOLO LIKE 'Caricato dall*'", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 3) << LastShownMessage().text;
    rs->Close();
    rs = db->OpenRecordset("SELECT COUNT(*) FROM AUTORI WHERE NOME LIKE 'Autore d*'",
                           dao::dbOpenSnapshot);
    // The three records name three different authors, so the load must also have added three rows
    // to AUTORI, beside those in CATALOGO.
    EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 3);
    rs->Close();
    db->Close();
}

TEST_F(RecordLoadsWindow, AnArchiveLookupOpensTheCopiedRecordForReviewOrShowsItAgain) {
    RecGrid* g = test::OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    for (auto [field, tag] :
         {std::pair{"TITOLO", "5"}, std::pair{"AUTORE", "17"}, std::pair{"ANNO", "3"}}) {
        (*g->Mask().Find(field))->FieldTag = tag;
        (*g->Mask().Find(field))->QTag = tag;
    }
    test::ScratchDir dir;
    test::ArchiveWriter w;
    for (int n = 1; n <= 2; ++n) {
        test::ArchiveRecord r;
        r.tags = {{5, "Titolo d'archivio " + std::to_string(n)}, {17, "Autore"}, {3, "1990"}};
        w.AddRecord(r);
    }
    w.Write(dir.file("ARCH"));
    LookupArchivesHook().Install([&] {
        LookupArchive a;
        a.Caption = "Archivio di prova";
        a.Folder = dir.str() + "/";
        a.Base = "ARCH";
        a.Version = "3.0";
        a.KeyTable = test::ArchiveWriter::KeyTable();
        return std::vector<LookupArchive>{a};
    });
    // The archive's records loaded first; the window then shows one of them.
    ImportProcedureHook().Install([&](RecGrid& window, ProcParms& p) {
        p.ArchiveFile = dir.file("ARCH.DBR");
        p.StartRec = 1;
        p.NoFilter = -1;
        for (const MaskFieldRef& f : window.Mask())
            p.Fields.push_back(f->Index);
        return true;
    });
    SetNextInput(mb::IdOk, "segreto");
    for (int answer : {mb::IdNo, mb::IdYes, mb::IdNo})
        SetNextAnswer(answer);
    SetNextInput(mb::IdOk, "1");
    g->MnuLoadKor.OnClick();
    // With exactly the two loaded records in the set, MoveLast lands on one of them whatever their
    // order.
    ASSERT_EQ(g->Db->RecordCount(g->MySet), 2) << LastShownMessage().text;
    g->Db->MoveLast(g->MySet);
    g->Parts.ShowRecord();
    // Kept as the reference for the case that copies nothing, where the mask must still show this
    // title.
    const std::string title = (*g->Mask().Find("TITOLO"))->FieldValue.ToString();
    ASSERT_NE(title, "") << LastShownMessage().text;
    // One outcome of the lookup. Record 1 exists in the archive, so it is copied and opened for
    // editing; 7 lies past the two records written, so the catalogue's record stays on screen and
    // no merge is flagged.
    struct Case {
        std::int32_t chosen;
        bool editing;
        const char* shownTitle; // nullptr: the catalogue's own
    };
    for (const Case& c : {Case{1, true, "Titolo d'archivio 1"}, Case{7, false, nullptr}}) {
        SCOPED_TRACE(c.chosen);
        // Takes the place of the list window: the chosen record number goes back through the
        // reference, apart from the return value.
        ArchiveListHook().Install([&](const ArchiveListRequest& r, std::int32_t& chosen) {
            EXPECT_EQ(r.Caption, "VERIFICA SU: Archivio di prova");
            chosen = c.chosen;
            return 3;
        });
        g->ArchiveMerge();
        EXPECT_EQ(g->Editing(), c.editing);
        EXPECT_EQ(g->Parts.Validation().ArchiveMerged, c.editing);
        EXPECT_EQ((*g->Mask().Find("TITOLO"))->FieldValue.ToString(),
                  c.shownTitle ? std::string(c.shownTitle) : title);
        // Puts the catalogue's record back, or the next case would compare its title with the
        // copied one.
        if (g->Editing()) g->Parts.ShowRecord();
    }
}

// F9 looks the record on screen up in the archive through the lookup list
// window, which reads the archive's files by the numbers the lookup opened.
TEST_F(RecordLoadsWindow, MergeShowsTheArchivesCandidatesAndCopiesTheCapturedOne) {
    RecGrid* g = test::OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    for (auto [field, tag] :
         {std::pair{"TITOLO", "5"}, std::pair{"AUTORE", "17"}, std::pair{"ANNO", "3"}}) {
        (*g->Mask().Find(field))->FieldTag = tag;
        (*g->Mask().Find(field))->QTag = tag;
    }
    test::ScratchDir dir;
    test::ArchiveWriter w;
    // Key text to record numbers. For n = 2 the key is "Autore" fitted to 25, a space, "Beta"
    // fitted to 40 and " 1990", 71 characters in all, leading to record 2. The map keeps its keys
    // sorted, so Gamma directly follows Beta, which the modal action below relies on.
    std::map<std::string, std::vector<std::int32_t>> keys;
    const char* titles[] = {"Alfa", "Beta", "Gamma"};
    for (int n = 1; n <= 3; ++n) {
        test::ArchiveRecord r;
        r.tags = {{5, titles[n - 1]}, {17, "Autore"}, {3, "1990"}};
        w.AddRecord(r);
        // The lookup's own key: authors, title and year at their widths.
        keys[FitLeft("Autore", 25) + " " + FitLeft(titles[n - 1], 40) + " 1990"] = {n};
    }
    w.AddIndex(0, 2, keys);
    w.Write(dir.file("ARCH"));
    LookupArchivesHook().Install([&] {
        LookupArchive a;
        a.Caption = "Archivio di prova";
        a.Folder = dir.str() + "/";
        a.Base = "ARCH";
        a.Version = "3.0";
        a.KeyTable = test::ArchiveWriter::KeyTable();
        return std::vector<LookupArchive>{a};
    });
    // The real lookup is installed here and ArchiveListHook is left alone, so the list window
    // itself opens and has to be driven by a queued action.
    lists::InstallArchiveLookup();
    // The rule alone does not touch the button; EnabledButtons applies it, so it has to be called
    // before the button is checked.
    g->Rules.Merge = true;
    g->EnabledButtons();
    ASSERT_TRUE(g->CmdMerge.Visible());
    EXPECT_EQ(g->CmdMerge.Caption(), "Mer&ge");
    // The catalogue's record: a title to look up.
    g->CmdAdd.OnClick();
    for (auto [field, value] :
         {std::pair{"TITOLO", "Beta"}, std::pair{"AUTORE", "Autore"}, std::pair{"ANNO", "1990"}}) {
        MaskField& f = **g->Mask().Find(field);
        f.FieldValue = vb::Variant(std::string(value));
        f.FValueOccs(1);
        f.FValue(1, f.FieldValue);
    }
    g->DisplayRefresh();
    g->cmdUpDate.OnClick();
    ASSERT_FALSE(g->Editing()) << LastShownMessage().text;
    g->EnabledButtons();
    ASSERT_TRUE(g->CmdMerge.Enabled());
    std::string caption, shown;
    int rows = 0;
    // Queued before the key press because the lookup does not return until its modal list is
    // closed. The action copies what it sees into locals, which are checked once the key handler
    // is back. An ASSERT in here leaves only the action, not the test.
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<lists::QList*>(&f);
        ASSERT_TRUE(list);
        caption = list->Caption();
        rows = list->List1.ListCount();
        shown = list->List1.ListIndex() >= 0 ? list->List1.List(list->List1.ListIndex()) : "";
        // The entry below the one found: "Gamma".
        list->List1.SetListIndex(list->List1.ListIndex() + 1);
        list->CmdConfirm.OnClick();
    });
    // 120 is the virtual key code of F9.
    int key = 120;
    g->Form_KeyDown(key, 0);
    EXPECT_EQ(caption, "VERIFICA SU: Archivio di prova");
    EXPECT_EQ(rows, 3);
    EXPECT_NE(vb::UCase(shown).find("BETA"), std::string::npos) << shown;
    EXPECT_TRUE(g->Editing()) << LastShownMessage().text;
    // The record on screen was Beta, but the selection had been moved down one row. The copy
    // follows the selected entry, not the one the lookup found.
    EXPECT_EQ((*g->Mask().Find("TITOLO"))->FieldValue.ToString(), "Gamma");
    // The archive's files are closed again: a second lookup opens them anew.
    ASSERT_TRUE(g->Editing());
    g->Parts.ShowRecord();
    forms::QueueModalAction([&](forms::Form& f) {
        auto* list = dynamic_cast<lists::QList*>(&f);
        ASSERT_TRUE(list);
        // Confirmed without moving this time, so the entry the lookup stopped on, Beta, is the one
        // copied.
        list->CmdConfirm.OnClick();
    });
    g->EnabledButtons();
    g->CmdMerge.OnClick();
    EXPECT_EQ((*g->Mask().Find("TITOLO"))->FieldValue.ToString(), "Beta");
}

} // namespace
} // namespace kora::editor
