#pragma once
// The demo catalogue made from the example definition for the dump jobs
// run through the record layer, and a console that kills the process as
// soon as a job has written its checkpoint.
//
// Two edits of the definition: the ISBD section by tags in place of the
// demo's one by field names (which the composition does not finish), and the
// holdings fields given the holdings tags the dump lines are made of.

#include <signal.h>

#include "AccessTestSupport.h"
#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "maintenance/JobFrame.h"

namespace kora::test {

class KillAtCheckpoint : public JobConsole {
public:
    int stopAtCall = 0;
    int calls = 0;
    void OnStep(std::int64_t) override {
        if (++calls == stopAtCall) {
            JobRunning = false;
            SetNextAnswer(mb::IdYes); // suspend
        }
    }
    void OnCheckpoint(const std::string&) override { ::raise(SIGKILL); }
};

class DemoDumpTest : public AccessTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        std::string text =
            Edited(m_folder.Text(),
                   "TITOLO\r\nEDIZIONE|. - \r\nPUBBLICAZIONE|. - \r\nDESCRIZIONE|. - "
                   "\r\nCOLLANA|. - (|)\r\n",
                   "200,5,,\r\n700,6,/$S,\r\n211,11,,\r\n210,11,$S:$S,\r\n"
                   "212,11,$V$S,\r\n215,12,,\r\n225,13,,\r\n803,5,,\r\n");
        text = Edited(text, "950,INV,", "2,INV,");
        text = Edited(text, "951,COLLOCAZIONE,", "3,COLLOCAZIONE,");
        text = Edited(text, "952,STATUS,", "5,STATUS,");
        text = Edited(text, "953,DATAINV,", "9,DATAINV,");
        text = Edited(text, "954,PREZZO,", "12,PREZZO,");
        m_folder.SetText(text);
        ASSERT_EQ(Create(m_folder.Fld()), "");
        m_saved = DbIni();
        DbIni().Path = m_dir.file("DEMO.INI");
        ClearNextAnswers();
    }
    void TearDown() override {
        JobConsoleHook().Reset();
        ClearNextAnswers();
        DbIni() = m_saved;
        AccessTest::TearDown();
    }
    // Holdings straight into the holdings table, one per owner given.
    void AddHoldings(std::initializer_list<int> owners) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("POSSEDUTO", dao::dbOpenTable);
        int n = 0;
        for (int owner : owners) {
            rs->AddNew();
            rs->SetValue("MAINUNK", vb::Variant(owner));
            rs->SetValue("INV", vb::Variant("INV00000" + std::to_string(++n)));
            rs->SetValue("COLLOCAZIONE", vb::Variant("NAR " + std::to_string(owner)));
            rs->Update();
        }
        rs->Close();
        db->Close();
    }
    void Close() {
        if (m_db) m_db->ShutDown();
        m_db.reset();
    }
    std::string Ini(const std::string& section, const std::string& key) {
        std::string value = ReadIni(section, key, std::string(), DbIni());
        return value.substr(0, value.find('\0'));
    }
    std::string Files(const std::string& name) {
        return ReadBytes(m_dir.file(name + ".DAT")) + "|" + ReadBytes(m_dir.file(name + ".NRE"));
    }
    ScratchDir m_dir;
    IniProfile m_saved;
};

} // namespace kora::test
