// The record window's "&File" loaders: the access code first, then the
// procedure, then the load, the window given back to the operator at the end.
#include "app/RecGridRegistration.h"
#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/windows/ChildWindows.h"
#include "shell/ShellWindowSupport.h"
#include "support/RecordWindowDriver.h"

#include "ArchiveWriter.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

namespace kora::editor {
namespace {

class RecordLoadsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterRecGrid();
        program.Start();
        AccessCodeHook().Install([](const std::string& typed) { return typed == "segreto"; });
    }
    void TearDown() override {
        for (FormRef& f : opened)
            if (f && f->IsLoaded()) f->ForceUnload();
        opened.clear();
        forms::DoEvents();
        shell::RegisterOptionWindow(shell::KindRecGrid, nullptr);
        AccessCodeHook().Reset();
        ImportProcedureHook().Reset();
        LookupArchivesHook().Reset();
        ArchiveListHook().Reset();
        ClearNextAnswers();
    }
    test::StartedProgram program;
    std::vector<FormRef> opened;
};

TEST_F(RecordLoadsWindow, TheLoadersAskTheAccessCodeThenTheirArchive) {
    RecGrid* g = test::OpenRecordWindow(opened, "CATALOGO");
    ASSERT_TRUE(g);
    int asked = 0;
    ImportProcedureHook().Install([&](RecGrid&, ProcParms& p) {
        ++asked;
        p.Key = "ImportProc1";
        p.ArchiveFile = "/nessuna/cartella/ARCHIVIO.DBR";
        return true;
    });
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
        r.tags = {{5, "Caricato dall'archivio " + std::to_string(n)},
                  {17, "Autore d'archivio " + std::to_string(n)},
                  {3, "1990"}};
        w.AddRecord(r);
    }
    w.Write(dir.file("ARCH"));
    ImportProcedureHook().Install([&](RecGrid& window, ProcParms& p) {
        p.Key = "ImportProc1";
        p.ArchiveFile = dir.file("ARCH.DBR");
        p.StartRec = 1;
        p.NoFilter = -1;
        for (const MaskFieldRef& f : window.Mask())
            p.Fields.push_back(f->Index);
        return true;
    });
    SetNextInput(mb::IdOk, "segreto");
    for (int answer : {mb::IdYes, mb::IdYes, mb::IdYes, mb::IdNo})
        SetNextAnswer(answer);
    SetNextInput(mb::IdOk, "1");
    g->MnuLoadKor.OnClick();
    EXPECT_FALSE(g->Parts.Validation().Unattended);
    g->Db->GetDb(g->MySet);
    dao::DatabasePtr db = dao::engine().OpenDatabase(SharedDb()->Name());
    dao::RecordsetPtr rs = db->OpenRecordset(
        "SELECT COUNT(*) FROM CATALOGO WHERE TITOLO LIKE 'Caricato dall*'", dao::dbOpenSnapshot);
    EXPECT_EQ(rs->Fields(0)->Value().ToLong(), 3) << LastShownMessage().text;
    rs->Close();
    rs = db->OpenRecordset("SELECT COUNT(*) FROM AUTORI WHERE NOME LIKE 'Autore d*'",
                           dao::dbOpenSnapshot);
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
    ASSERT_EQ(g->Db->RecordCount(g->MySet), 2) << LastShownMessage().text;
    g->Db->MoveLast(g->MySet);
    g->Parts.ShowRecord();
    const std::string title = (*g->Mask().Find("TITOLO"))->FieldValue.ToString();
    ASSERT_NE(title, "") << LastShownMessage().text;
    struct Case {
        std::int32_t chosen;
        bool editing;
        const char* shownTitle; // nullptr: the catalogue's own
    };
    for (const Case& c : {Case{1, true, "Titolo d'archivio 1"}, Case{7, false, nullptr}}) {
        SCOPED_TRACE(c.chosen);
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
        if (g->Editing()) g->Parts.ShowRecord();
    }
}

} // namespace
} // namespace kora::editor
