#include "maintenance/KeyRegeneration.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/TextUtilities.h"
#include "maintenance/CatalogueDump30.h"
#include "maintenance/RecordPass.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Record layer store: re-mark stop articles (2), drop TABs (32), keep the
// stamps and write no journal, counter, budget or export entry (128).
constexpr std::int32_t RestoreMode = 2 | 32 | 128;

struct KeyRun {
    std::string table;
    std::string tablesDone;
    std::string tablesPurged;
    std::string lastTable;
    std::int64_t start = 1;
    std::int64_t count = 1;
    std::int64_t current = 0;
    bool resumed = false;
    // Tables whose resume point lay past their last record.
    std::string passedEnd;
};

bool IsCopyField(const MaskCollection& mask, const MaskField& field) {
    if (field.CopyField.empty()) return false;
    const MaskFieldRef* target = const_cast<MaskCollection&>(mask).Find(field.CopyField);
    return target && *target && ((*target)->NoEditable || (*target)->NoVisible()) &&
           !(*target)->SourceField.empty();
}

std::string KeyTableOf(const MaskField& field) {
    return "K_" + vb::UCase(field.Table);
}

// The start: the resume question, else the confirmation. False when the
// job ends here (the result is set).
bool Begin(JobFrame& job, const JobArgs& args, KeyRun& run, bool purging, JobResult& result,
           const std::function<bool()>& confirm) {
    if (job.Interrupted()) {
        const bool exact = job.ReadLong("INTERRUPTED") == -1;
        if (!args.Mute && !JobFrame::AskResume()) {
            job.WriteQuietly("INTERRUPTED", 0);
            result = CloseJob(JobEnd::Declined,
                              "Ripresa rifiutata: il punto di ripresa \xe8 stato cancellato, "
                              "nessun record elaborato.");
            return false;
        }
        run.table = job.ReadText("TBNAME");
        run.tablesDone = job.ReadText("TABLESDONE");
        if (purging) run.tablesPurged = job.ReadText("TABLESPURGED");
        run.lastTable = job.ReadText("LASTTABLE");
        if (exact) {
            run.start = job.ReadLong("LASTREC");
            run.count = job.ReadLong("RECSDONE");
            run.resumed = true;
        }
        return true;
    }
    if (!args.Mute && !confirm()) {
        result = CloseJob(JobEnd::Declined, "Elaborazione annullata: nessun record elaborato.");
        return false;
    }
    return true;
}

std::string Concluded(const KeyRun& run) {
    if (run.passedEnd.empty()) return "Elaborazione conclusa";
    return "Elaborazione conclusa\r\nNessun record dal punto di ripresa in poi in:" + run.passedEnd;
}

} // namespace

JobResult DbMakeKey(const std::string& dbPath, JobArgs args, std::string table) {
    JobFrame job("MAKEKEY", DbIni());
    KeyRun run;
    run.table = table;
    JobResult result;
    if (!Begin(job, args, run, true, result, [] { return ConfirmLongJob(false); })) return result;
    if (vb::Trim(run.table).empty() && !MayRunPurgingJob("DbMakeKey")) {
        result.End = JobEnd::Refused;
        return result;
    }
    bool suspended = false;
    bool failed = false;
    bool started = false;
    {
        std::unique_ptr<JobDatabase> db;
        try {
            job.Start("Rigenerazione in corso...", 0);
            started = true;
            db = std::make_unique<JobDatabase>(dbPath, false);
            const bool allTables = vb::Trim(run.table).empty();
            std::vector<std::string> tables;
            if (allTables)
                tables = WorkTableNames(**db);
            else
                tables.push_back(RequireTable(**db, run.table));
            bool first = true;
            for (const std::string& name : tables) {
                if (allTables && NameListHas(run.tablesDone, name)) continue;
                // The stored position belongs to the first table treated.
                const bool keepPosition =
                    first && run.resumed && (run.lastTable.empty() || run.lastTable == name);
                first = false;
                if (!keepPosition) {
                    run.start = 1;
                    run.count = 1;
                }
                run.lastTable = name;
                std::string& set = db->Keep((*db)->OpenRecordset(JobFormId, name, 1, "PRIMARY"));
                std::shared_ptr<MaskCollection> mask = (*db)->MFIELDS(set);
                job.Status("Rigenerazione " + name + " in corso...");
                bool filed = false, copies = false;
                for (const MaskFieldRef& f : *mask) {
                    if (!f) continue;
                    if (IsCopyField(*mask, *f)) copies = true;
                    if (f->Table.empty()) continue;
                    filed = true;
                    const std::string keys = KeyTableOf(*f);
                    if (NameListHas(run.tablesPurged, keys)) continue;
                    run.tablesPurged = NameListAdd(run.tablesPurged, keys);
                    if (allTables) (*db)->TbPurge(JobFormId, keys);
                }
                if (!filed && !copies) {
                    (*db)->CloseRecordset(set);
                    continue;
                }
                RecordPass pass{**db, job, set};
                pass.Count = run.count;
                PassEnd end = pass.Run(run.start, [&] {
                    run.current = pass.Current;
                    run.count = pass.Count;
                    std::string status = (*db)->LoadRecord(set, *mask, 0);
                    job.Status(std::to_string(pass.Count) + "/" + status);
                    (*db)->RecUpdate(set, *mask, false, RestoreMode, nullptr, true);
                });
                run.current = pass.Current;
                run.count = pass.Count;
                if (end == PassEnd::Suspended) {
                    suspended = true;
                    break;
                }
                if (end == PassEnd::Done) run.tablesDone = NameListAdd(run.tablesDone, name);
                if (end == PassEnd::NoneLeft) run.passedEnd += "\r\n" + name;
                run.start = 1;
                run.resumed = false;
                (*db)->CloseRecordset(set);
            }
        } catch (...) {
            ErrSaveCurrent(std::string("DbMakeKey"));
            failed = true;
        }
        db.reset();
    }
    std::string lost;
    if (suspended || failed) {
        lost = WriteCheckpoint(job, {{"TBNAME", vb::Variant(run.table)},
                                     {"TABLESDONE", vb::Variant(run.tablesDone)},
                                     {"TABLESPURGED", vb::Variant(run.tablesPurged)},
                                     {"LASTREC", vb::Variant(static_cast<long long>(run.current))},
                                     {"RECSDONE", vb::Variant(static_cast<long long>(run.count))},
                                     {"LASTTABLE", vb::Variant(run.lastTable)}});
    } else {
        job.WriteQuietly("INTERRUPTED", 0);
    }
    if (started) job.Finish();
    if (failed) ErrRaise();
    if (suspended)
        return CloseJob(JobEnd::Suspended,
                        "Elaborazione sospesa: potr\xe0 essere ripresa dal punto raggiunto.", lost);
    return CloseJob(JobEnd::Finished, Concluded(run));
}

JobResult DbMakeUniqueKeys(const std::string& dbPath, JobArgs args, std::string table) {
    JobFrame job("MAKEUNIQUEKEYS", DbIni());
    KeyRun run;
    run.table = table;
    JobResult result;
    if (!Begin(job, args, run, false, result, [] {
            return ShowMessage(
                       "ATTENZIONE: QUESTA OPERAZIONE VA EFFETTUATA SU UNA REPLICA DEL DATABASE "
                       "CHE DEVE ESSERE SUCCESSIVAMENTE DISTRIBUITA A TUTTI GLI UTENTI DA "
                       "ALLINEARE\r\nIN CASO CONTRARIO SARA' IMPOSSIBILE TENERE ALLINEATE LE "
                       "REPLICHE\r\nL 'operazione pu\xf2 richiedere molti minuti: \r\n"
                       "Assicurarsi che nessun altro stia utilizzando il database.\r\nConfermi?",
                       mb::YesNo | mb::Question) == mb::IdYes;
        }))
        return result;
    bool suspended = false;
    bool failed = false;
    bool started = false;
    {
        std::unique_ptr<JobDatabase> db;
        try {
            job.Start("Rigenerazione in corso...", 0);
            started = true;
            db = std::make_unique<JobDatabase>(dbPath, true);
            const bool allTables = vb::Trim(run.table).empty();
            std::vector<std::string> tables;
            if (allTables)
                tables = WorkTableNames(**db);
            else
                tables.push_back(RequireTable(**db, run.table));
            const std::string session = (*db)->MyID();
            bool first = true;
            for (const std::string& name : tables) {
                if (allTables && NameListHas(run.tablesDone, name)) continue;
                const bool keepPosition =
                    first && run.resumed && (run.lastTable.empty() || run.lastTable == name);
                first = false;
                if (!keepPosition) {
                    run.start = 1;
                    run.count = 1;
                }
                run.lastTable = name;
                std::string& set = db->Keep((*db)->OpenRecordset(JobFormId, name, 1, "PRIMARY"));
                job.Status("Rigenerazione " + name + " in corso...");
                const std::int32_t total = (*db)->RecordCount(set);
                RecordPass pass{**db, job, set};
                pass.Count = run.count;
                PassEnd end = pass.Run(run.start, [&] {
                    run.current = pass.Current;
                    run.count = pass.Count;
                    job.Status(name + ": " + std::to_string(pass.Count) + "/" +
                               std::to_string(total));
                    (*db)->RecEdit(set);
                    (*db)->FieldValue(set, "UNIQUEKEY",
                                      vb::Variant(session + "-" + std::to_string(UniqueTick())));
                    (*db)->RecSave(set, 128);
                });
                run.current = pass.Current;
                run.count = pass.Count;
                if (end == PassEnd::Suspended) {
                    suspended = true;
                    break;
                }
                if (end == PassEnd::Done) run.tablesDone = NameListAdd(run.tablesDone, name);
                if (end == PassEnd::NoneLeft) run.passedEnd += "\r\n" + name;
                run.start = 1;
                run.resumed = false;
                (*db)->CloseRecordset(set);
            }
        } catch (...) {
            ErrSaveCurrent(std::string("DbMakeUniquekeys"));
            failed = true;
        }
        db.reset();
    }
    std::string lost;
    if (suspended || failed) {
        lost = WriteCheckpoint(job, {{"TBNAME", vb::Variant(run.table)},
                                     {"TABLESDONE", vb::Variant(run.tablesDone)},
                                     {"LASTREC", vb::Variant(static_cast<long long>(run.current))},
                                     {"RECSDONE", vb::Variant(static_cast<long long>(run.count))},
                                     {"LASTTABLE", vb::Variant(run.lastTable)}});
    } else {
        job.WriteQuietly("INTERRUPTED", 0);
    }
    if (started) job.Finish();
    if (failed) ErrRaise();
    if (suspended)
        return CloseJob(JobEnd::Suspended,
                        "Elaborazione sospesa: potr\xe0 essere ripresa dal punto raggiunto.", lost);
    return CloseJob(JobEnd::Finished, Concluded(run));
}

} // namespace kora
