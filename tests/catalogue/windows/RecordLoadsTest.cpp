// The record window's "&File" loaders: the access code first, then the
// procedure, then the load, the window given back to the operator at the end.
#include "app/RecGridRegistration.h"
#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/windows/ChildWindows.h"
#include "shell/ShellWindowSupport.h"
#include "support/RecordWindowDriver.h"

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

} // namespace
} // namespace kora::editor
