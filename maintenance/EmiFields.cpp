#include "maintenance/EmiFields.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/TaggedStrings.h"
#include "data/access/DbObj.h"
#include "data/definition/FieldValues.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/JobFrame.h"
#include "maintenance/JobRun.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

const char* Section = "SETEMIFIELD";
const char* Form = "SETEMIFIELD";

std::string Text(const dao::RecordsetPtr& rs, const std::string& field) {
    if (!rs->Fields().Find(field)) return {};
    vb::Variant v = rs->Value(field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '0'))
        text.pop_back();
    return text;
}

// The fields of the dBase file that the job reads for field (the key and
// the value), those missing named; "" when it has them all.
std::string MissingEmiFields(const dao::RecordsetPtr& table, const std::string& field,
                             const std::string& file) {
    std::vector<const char*> needed = {"BIB", "INVENTARIO"};
    if (field == "STATUS")
        needed.push_back("STATUS");
    else
        needed.insert(needed.end(), {"DEWEY", "COL1", "COL2"});
    std::string missing;
    for (const char* name : needed)
        if (!table->Fields().Find(name))
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (missing.empty()) return {};
    return "Campi mancanti in " + file + ": " + missing + ".\r\nNessun posseduto modificato.";
}

} // namespace

std::string EmiShelfMark(const std::string& dewey, const std::string& col1,
                         const std::string& col2) {
    std::string digits = vb::Trim(dewey);
    std::string classification;
    if (!digits.empty()) {
        classification = digits.substr(0, 3) + ".";
        for (std::size_t at = 3; at < digits.size(); at += 3)
            classification += digits.substr(at, 3) + " ";
        classification = TrimEnd(classification);
        if (!classification.empty() && classification.back() == '.') classification.pop_back();
        classification = vb::Trim(classification);
        if (classification == "000" || classification.empty()) classification.clear();
    }
    std::string c1 = col1;
    std::size_t lead = c1.find_first_not_of(' ');
    c1 = lead == std::string::npos ? std::string() : c1.substr(lead);
    std::string mark = vb::Trim(col2) + " ";
    if (!classification.empty()) mark += classification + (c1.empty() ? "" : " ");
    mark += c1;
    return vb::Trim(mark);
}

std::string EmiKey(const std::string& bib, const std::string& inventory, int length) {
    std::string key = bib + vb::Trim(inventory);
    std::int16_t start = static_cast<std::int16_t>(bib.size() + 1);
    PadKeyNumber(key, length, start);
    return vb::UCase(key);
}

bool AskEmiParms(EmiParms& parms) {
    std::string file = GetFileName("Archivio EMI.DBF|EMI.DBF", 2, parms.FileName);
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
    parms.FileName = file;
    std::string field;
    if (InputText("Nome campo di Emi.dbf (STATUS o COLL):", "SetEmiField", parms.Field, 20,
                  field) != mb::IdOk ||
        vb::Trim(field).empty())
        return false;
    parms.Field = vb::UCase(vb::Trim(field));
    parms.TestEmpty = ShowMessage("Assegno solo se il campo di destinazione \xe8 vuoto?",
                                  mb::YesNo | mb::Question) == mb::IdYes;
    return true;
}

void DbSetEmiField(bool mute, EmiParms parms) {
    JobFrame job(Section, DbIni());
    const std::string iniPath = DbIni().Path;
    bool interrupted = job.Interrupted();
    std::int64_t recsDone = 0;
    std::int64_t assigned = 0;
    bool skipRun = false;
    bool declined = false;
    if (interrupted) {
        if (!mute && !JobFrame::AskResume()) {
            interrupted = false;
            skipRun = true;
            declined = true;
        } else {
            recsDone = job.ReadLong("RECSDONE");
            parms.FileName = job.ReadText("FILENAME");
            assigned = job.ReadLong("ASSIGNED");
            parms.Field = job.ReadText("EMIFIELD");
            parms.TestEmpty = job.ReadLong("TESTEMPTY") != 0;
        }
    } else if (!mute) {
        if (!AskEmiParms(parms)) {
            return; // nothing asked of the job: nothing to say
        } else if (ShowMessage("L'operazione pu\xf2 richiedere molti minuti: \r\nAssicurarsi che "
                               "nessun altro stia utilizzando il database.\r\nConfermi?",
                               mb::YesNo | mb::Question) != mb::IdYes) {
            return;
        }
    }
    dao::DatabasePtr dbf;
    dao::RecordsetPtr table;
    std::unique_ptr<JobDatabase> jobDb;
    DbObj* db = nullptr;
    std::string set;
    std::int64_t count = 0;
    bool started = false;
    bool checkpoint = false;
    // Why the job could not start on the holdings; nothing is changed then.
    std::string refusal;
    if (!skipRun) {
        try {
            BeginWait(true);
            try {
                dbf =
                    dao::engine().OpenDatabase(FolderOf(parms.FileName), true, true, "dBase III;");
            } catch (...) {
                ErrSaveCurrent("DbSetEmiField");
                ShowError();
                skipRun = true;
            }
            if (!skipRun) {
                jobDb = std::make_unique<JobDatabase>(CurrentDbPath(), true);
                db = &**jobDb;
                std::string keyField, destination, index;
                const std::string posse = db->PosseName();
                const std::string field = vb::UCase(parms.Field);
                if (!posse.empty()) {
                    set = db->OpenRecordset(Form, posse, 1);
                    keyField = db->Tag2Field(set, "2");
                    if (field == "COLL")
                        destination = db->Tag2Field(set, "3");
                    else if (field == "STATUS")
                        destination = db->Tag2Field(set, "9");
                    if (!keyField.empty()) index = IndexByFields(db->TableDefs(posse), keyField);
                }
                if (keyField.empty() || destination.empty() || index.empty())
                    refusal = "Impossibile identificare POSSEDUTO.";
                if (refusal.empty()) {
                    table = dbf->OpenRecordset("[" + FileBaseName(parms.FileName) + "]",
                                               dao::dbOpenSnapshot);
                    refusal = MissingEmiFields(table, field, parms.FileName);
                }
                if (refusal.empty()) {
                    db->Order(set, index);
                    const int keyLength = db->FieldSize(set, keyField);
                    table->MoveLast();
                    const std::int64_t total = table->RecordCount();
                    if (total > 0) table->MoveFirst();
                    job.Start("Assegnazione " + parms.Field + " in corso...", total);
                    started = true;
                    interrupted = false;
                    while (!table->Eof()) {
                        job.Status(parms.FileName + ": " + std::to_string(count) + "/" +
                                   std::to_string(total));
                        if (job.Step(count)) {
                            checkpoint = true;
                            break;
                        }
                        const std::string inventory = vb::Trim(Text(table, "INVENTARIO"));
                        if (count >= recsDone && !inventory.empty()) {
                            const std::string bib = vb::Trim(Text(table, "BIB"));
                            std::string key = EmiKey(bib, inventory, keyLength);
                            bool missing = db->RsSeek(set, {key}, "=");
                            if (missing && ((key.rfind("00", 0) == 0 && bib == "00") ||
                                            (key.rfind("04", 0) == 0 && bib == "04"))) {
                                key = (bib == "00" ? "04" : "00") + key.substr(2);
                                missing = db->RsSeek(set, {key}, "=");
                            }
                            if (!missing) {
                                const std::string value =
                                    field == "STATUS"
                                        ? vb::Trim(Text(table, "STATUS"))
                                        : EmiShelfMark(Text(table, "DEWEY"), Text(table, "COL1"),
                                                       Text(table, "COL2"));
                                const bool full = !IsEmptyFieldValue(db->GetRs(set), destination);
                                // Only an empty destination is filled when asked,
                                // and never with nothing; otherwise an empty value
                                // clears the destination.
                                const bool pass = parms.TestEmpty && (full || value.empty());
                                if (!pass && db->FieldValue(set, destination).ToString() != value) {
                                    db->ReplaceCurrent(set, destination, value, 0, 128);
                                    ++assigned;
                                }
                            }
                        }
                        table->MoveNext();
                        ++count;
                    }
                    if (!checkpoint) interrupted = false;
                }
            }
        } catch (...) {
            ErrSaveCurrent("DbSetEmiField");
            checkpoint = true;
        }
        if (!refusal.empty()) {
            if (mute)
                WriteLog("DbSetEmiField: " + refusal, true);
            else
                ShowMessage(refusal, mb::Critical);
        }
    }
    // A checkpoint that cannot be written is said, not lost in silence.
    bool endWritten = true;
    if (refusal.empty() || declined) {
        ErrStateBackup();
        try {
            if (checkpoint) {
                job.Write("RECSDONE", std::to_string(std::max(count, recsDone)));
                job.Write("FILENAME", parms.FileName);
                job.Write("ASSIGNED", std::to_string(assigned));
                job.Write("EMIFIELD", parms.Field);
                job.Write("TESTEMPTY", parms.TestEmpty ? "-1" : "0");
                interrupted = true;
            }
            job.Write("INTERRUPTED", interrupted ? "-1" : "0");
        } catch (...) {
            endWritten = false;
            if (checkpoint)
                ErrStateRestore(); // the job's own error goes first
            else
                ErrSaveCurrent("DbSetEmiField");
        }
    }
    if (checkpoint && endWritten) job.CheckpointWritten();
    {
        ErrLockGuard quiet;
        if (db) IgnoreErrors([&] { db->CloseRecordset(set); });
        IgnoreErrors([&] {
            if (table) table->Close();
            if (dbf) dbf->Close();
        });
        jobDb.reset();
        if (started) job.Finish();
        EndWait();
    }
    ErrRaise();
    if (declined && endWritten) {
        ShowMessage("Elaborazione interrotta annullata: la prossima esecuzione riparte "
                    "dall'inizio.",
                    mb::Information);
        return;
    }
    if (!endWritten) {
        ShowMessage("Impossibile aggiornare il punto di ripresa in " + iniPath +
                        ".\r\nAssegnati: " + std::to_string(assigned),
                    mb::Exclamation);
        return;
    }
    if (checkpoint) {
        ShowMessage("Elaborazione sospesa: potr\xe0 essere ripresa.\r\nAssegnati: " +
                        std::to_string(assigned),
                    mb::Information);
        return;
    }
    ShowMessage("Elaborazione conclusa.\r\nAssegnati: " + std::to_string(assigned),
                mb::Information);
}

} // namespace kora
