#pragma once
// The demo catalogue made from the example definition for the dump jobs
// run through the record layer, and a console that kills the process as
// soon as a job has written its checkpoint.

#include <signal.h>

#include "AccessTestSupport.h"
#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "exchange/ProcedureStore.h"
#include "maintenance/JobFrame.h"
#include "maintenance/KillConsoles.h"

namespace kora::test {

// The demo's definition with a table of volumes below the catalogue, whose
// title kind TIT_PAR defaults to "V".
inline std::string WithVolumes(const std::string& text) {
    const std::string eol = "\r\n";
    std::string edited =
        Edited(text, "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,",
               "\t\tVOLUMI/ISCHILD/L=Volumi,SELECT * FROM VOLUMI WHERE VOLUMI.UNKLNK=$UNK$#" + eol +
                   "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,");
    return Edited(edited, "BEGIN TABLE POSSEDUTO ",
                  "BEGIN TABLE VOLUMI /C=Volumi" + eol + "\tBEGIN FIELDS" + eol +
                      "\t\t200,TITOLO,[TXT],250" + eol + "\t\t960,UNKLNK,4" + eol +
                      "\t\t961,TIT_PAR,[TXT],2" + eol + "\tEND FIELDS" + eol +
                      "\tBEGIN MASKPROPERTIES" + eol + "\t\tTITOLO/L=Titolo/QTAG=5#80#" + eol +
                      "\t\tTIT_PAR/L=Tipo titolo/D=V#2#" + eol + "\tEND MASKPROPERTIES" + eol +
                      "END TABLE" + eol + eol + "BEGIN TABLE POSSEDUTO ");
}

class DemoDumpTest : public AccessTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        m_folder.SetText(Definition(m_folder.Text()));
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
    // The demo's definition, unless a test adds to it.
    virtual std::string Definition(const std::string& text) { return text; }
    void AddVolume(const std::string& title, int father) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("VOLUMI", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("TITOLO", vb::Variant(title));
        rs->SetValue("UNKLNK", vb::Variant(father));
        rs->Update();
        rs->Close();
        db->Close();
    }
    // Holdings straight into the holdings table, one per owner given.
    void AddHoldings(std::initializer_list<int> owners) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("POSSEDUTO", dao::dbOpenTable);
        int n = 0;
        for (int owner : owners) {
            rs->AddNew();
            rs->SetValue("MAINUNK", vb::Variant(owner));
            rs->SetValue("UNKLNK", vb::Variant(owner));
            rs->SetValue("INV", vb::Variant("INV00000" + std::to_string(++n)));
            rs->SetValue("COLLOCAZIONE", vb::Variant("NAR " + std::to_string(owner)));
            rs->SetValue("STATUS", vb::Variant(n == 2 ? "C" : "D"));
            rs->Update();
        }
        rs->Close();
        db->Close();
    }
    // An export procedure stored in the database INI as the export dialog
    // stores it and read back as the dialog hands it to the job.
    ProcParms Procedure(DbObj& db, const std::string& archive,
                        std::vector<ProcFilter> filters = {}) {
        std::string main = db.OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY", true);
        std::string holdings = db.OpenRecordset("TEST", "POSSEDUTO", 1, "PRIMARY", true);
        std::vector<ProcParms> list(1);
        list[0].Name = "Scarico di prova";
        list[0].ArchiveFile = archive;
        list[0].Full = -1;
        list[0].Isbd = -1;
        list[0].NoFilter = filters.empty() ? -1 : 0;
        list[0].Filters = std::move(filters);
        SaveExportProcedures(list, *db.MFIELDS(main), db.MFIELDS(holdings).get(), DbIni());
        list = LoadExportProcedures(*db.MFIELDS(main), db.MFIELDS(holdings).get(), DbIni());
        db.CloseRecordset(main);
        db.CloseRecordset(holdings);
        return list.at(0);
    }
    // The mask index of a field of a table of the demo.
    std::int16_t IndexOf(DbObj& db, const std::string& table, const std::string& field) {
        std::string set = db.OpenRecordset("TEST", table, 1, "PRIMARY", true);
        std::int16_t index = 0;
        for (const MaskFieldRef& f : *db.MFIELDS(set))
            if (f->Fieldname == field) index = f->Index;
        db.CloseRecordset(set);
        return index;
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
