#include "maintenance/KeyRegeneration.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/TextUtilities.h"
#include "maintenance/CatalogueDump30.h"
#include "maintenance/RecordPass.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <memory>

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

// The checkpoint keys of the run at the position given.
std::vector<std::pair<std::string, vb::Variant>> Keys(const KeyRun& run, bool purging,
                                                      std::int64_t last, std::int64_t count) {
    std::vector<std::pair<std::string, vb::Variant>> keys{
        {"TBNAME", vb::Variant(run.table)}, {"TABLESDONE", vb::Variant(run.tablesDone)}};
    if (purging) keys.emplace_back("TABLESPURGED", vb::Variant(run.tablesPurged));
    keys.emplace_back("LASTREC", vb::Variant(static_cast<long long>(last)));
    keys.emplace_back("RECSDONE", vb::Variant(static_cast<long long>(count)));
    keys.emplace_back("LASTTABLE", vb::Variant(run.lastTable));
    return keys;
}

// What a job does with each record of a table, told the pass; an empty one
// leaves the table out.
using RecordWork = std::function<void(const RecordPass&)>;
// Readies a table whose set is open and answers the work for its records.
using TableSetUp = std::function<RecordWork(DbObj&, const std::string& name, std::string& set)>;

// The run shared by both jobs: the named table or every work table not yet
// done, each in a record pass from the stored position on, then the
// checkpoint when suspended or failed and the closing text. `purging` keeps
// the emptied key tables in the checkpoint.
JobResult RunOverTables(JobFrame& job, const std::string& dbPath, bool exclusive,
                        const std::string& errorTag, KeyRun& run, bool purging,
                        const TableSetUp& setUp) {
    bool suspended = false;
    bool failed = false;
    bool started = false;
    {
        std::unique_ptr<JobDatabase> db;
        try {
            job.Start("Rigenerazione in corso...", 0);
            started = true;
            db = std::make_unique<JobDatabase>(dbPath, exclusive);
            const bool allTables = vb::Trim(run.table).empty();
            std::vector<std::string> tables;
            if (allTables)
                tables = WorkTableNames(**db);
            else
                tables.push_back(RequireTable(**db, run.table));
            if (!run.resumed)
                // From here on a run cut short, even by a kill, is offered
                // to be resumed: the key tables may already be emptied.
                MarkRunStarted(job, Keys(run, purging, 1, 1));
            // The stored position belongs to the first table the run treats,
            // a table passed over for want of fields not counting.
            bool positionPending = run.resumed;
            const std::string resumeTable = run.lastTable;
            const std::int64_t resumeStart = run.start, resumeCount = run.count;
            for (const std::string& name : tables) {
                if (allTables && NameListHas(run.tablesDone, name)) continue;
                run.lastTable = name;
                run.current = 0;
                run.count = 1;
                std::string& set = db->Keep((*db)->OpenRecordset(JobFormId, name, 1, "PRIMARY"));
                job.Status("Rigenerazione " + name + " in corso...");
                const RecordWork work = setUp(**db, name, set);
                if (!work) {
                    (*db)->CloseRecordset(set);
                    continue;
                }
                const bool keepPosition =
                    positionPending && (resumeTable.empty() || vb::SameText(resumeTable, name));
                positionPending = false;
                run.start = keepPosition ? resumeStart : 1;
                run.count = keepPosition ? resumeCount : 1;
                RecordPass pass{**db, job, set};
                pass.Count = run.count;
                PassEnd end = pass.Run(run.start, [&] {
                    run.current = pass.Current;
                    run.count = pass.Count;
                    work(pass);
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
            ErrSaveCurrent(errorTag);
            failed = true;
        }
        db.reset();
    }
    const std::string lost =
        EndCheckpoint(job, suspended || failed, Keys(run, purging, run.current, run.count));
    if (started) job.Finish();
    if (failed) ErrRaise();
    if (suspended)
        return CloseJob(JobEnd::Suspended,
                        "Elaborazione sospesa: potr\xe0 essere ripresa dal punto raggiunto.", lost);
    return CloseJob(JobEnd::Finished, Concluded(run));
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
    return RunOverTables(
        job, dbPath, false, "DbMakeKey", run, true,
        [&job, &run](DbObj& db, const std::string&, std::string& set) -> RecordWork {
            std::shared_ptr<MaskCollection> mask = db.MFIELDS(set);
            const bool allTables = vb::Trim(run.table).empty();
            bool filed = false, copies = false;
            for (const MaskFieldRef& f : *mask) {
                if (!f) continue;
                if (IsCopyField(*mask, *f)) copies = true;
                if (f->Table.empty()) continue;
                filed = true;
                const std::string keys = KeyTableOf(*f);
                if (NameListHas(run.tablesPurged, keys)) continue;
                run.tablesPurged = NameListAdd(run.tablesPurged, keys);
                if (allTables) db.TbPurge(JobFormId, keys);
            }
            if (!filed && !copies) return {};
            // Counting a table reads the whole of it: the total shown is
            // counted again only when the progress moves, at most a hundred
            // times a table.
            auto counted = std::make_shared<std::pair<std::string, std::int64_t>>("", -1);
            return [&job, &db, &set, mask, counted](const RecordPass& pass) {
                const std::int64_t percent =
                    pass.Total > 0 ? std::min<std::int64_t>(100, pass.Count * 100 / pass.Total) : 0;
                const bool recount = counted->second != percent;
                std::string status =
                    db.LoadRecord(set, *mask, 0, nullptr, std::nullopt, nullptr, recount);
                if (recount)
                    *counted = {status, percent};
                else if (status.empty())
                    status = counted->first;
                job.Status(std::to_string(pass.Count) + "/" + status);
                db.RecUpdate(set, *mask, false, RestoreMode, nullptr, true);
            };
        });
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
    return RunOverTables(
        job, dbPath, true, "DbMakeUniquekeys", run, false,
        [&job](DbObj& db, const std::string& name, std::string& set) -> RecordWork {
            const std::string session = db.MyID();
            const std::int32_t total = db.RecordCount(set);
            return [&job, &db, &set, name, session, total](const RecordPass& pass) {
                job.Status(name + ": " + std::to_string(pass.Count) + "/" + std::to_string(total));
                db.RecEdit(set);
                db.FieldValue(set, "UNIQUEKEY",
                              vb::Variant(session + "-" + std::to_string(UniqueTick())));
                db.RecSave(set, 128);
            };
        });
}

} // namespace kora
