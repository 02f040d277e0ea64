/*
 * Rebuilds authority tables from the records of the work tables. For each work table the job picks
 * the fields linked to an authority, then a RecordPass hands over one record at a time, whose
 * values are inserted into the authority and noted in the field's key table. The lists of finished
 * work tables and emptied authorities travel through the checkpoint with the record position, so a
 * resumed run repeats neither. Whatever ends the loop, the database is closed first, then the
 * checkpoint is written, and only then is an error raised.
 */
#include "maintenance/AuthorityRegeneration.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/AutoInsert.h"
#include "maintenance/CatalogueDump30.h"
#include "maintenance/RecordPass.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// As the key regeneration stores a record, but its search-key rows, which
// the job has just written, are left alone (1).
constexpr std::int32_t RestoreMode = 1 | 2 | 32 | 128;

// A close that fails is ignored so that the remaining sets still get their turn. The collection
// ends up empty, which lets the job call this after each table and once more at the end.
void CloseAuthoritySets(DbObj& db, StringsCollection& sets) {
    for (const StringsRef& item : sets)
        if (item) {
            std::string handle = item->Stringa;
            IgnoreErrors([&] { db.CloseRecordset(handle); });
        }
    sets.Clear();
}

} // namespace

// Declined, refused, suspended and finished runs come back as a JobResult; an error during the run
// leaves as an exception instead.
JobResult DbMakeAuth(const std::string& dbPath, JobArgs args, bool flagPurge,
                     std::string authName) {
    JobFrame job("MAKEAUTH", DbIni());
    std::string tablesDone, tablesPurged, lastTable;
    std::int64_t start = 1, count = 1, current = 0;
    bool resumed = false, doKeys = true;
    if (job.Interrupted()) {
        if (!args.Mute && !JobFrame::AskResume()) {
            job.WriteQuietly("INTERRUPTED", 0);
            return CloseJob(JobEnd::Declined,
                            "Ripresa rifiutata: il punto di ripresa \xe8 stato cancellato, "
                            "nessun record elaborato.");
        }
        // The saved table name and purge flag replace the caller's arguments, so the rest of the
        // job runs under the settings it began with.
        authName = job.ReadText("TBNAME");
        tablesDone = job.ReadText("TABLESDONE");
        start = job.ReadLong("LASTREC");
        count = job.ReadLong("RECSDONE");
        flagPurge = job.ReadLong("FLAGPURGE") != 0;
        tablesPurged = job.ReadText("TABLESPURGED");
        lastTable = job.ReadText("LASTTABLE");
        doKeys = job.ReadLong("DOKEYS") != 0;
        resumed = true;
    } else if (!args.Mute) {
        // Only a fresh run with an operator asks. A muted one keeps doKeys at true.
        doKeys = ShowMessage("Rigenero le chiavi degli archivi principali?",
                             mb::YesNo | mb::Question) == mb::IdYes;
        if (!flagPurge &&
            ShowMessage("ATTENZIONE: \r\nPer un corretto funzionamento \xe8 preferibile aver "
                        "eseguito prima la Rigenerazione Chiavi sulle tabelle Authority "
                        "interessate.\r\nProcedo ugualmente?",
                        mb::YesNo | mb::Question) != mb::IdYes)
            return CloseJob(JobEnd::Declined, "Elaborazione annullata: nessun record elaborato.");
        if (!ConfirmLongJob(flagPurge))
            return CloseJob(JobEnd::Declined, "Elaborazione annullata: nessun record elaborato.");
    }
    // Tested after the checkpoint has been read, because that may have changed flagPurge, and
    // before the database is opened.
    if (flagPurge && !MayRunPurgingJob("DbMakeAuth")) return JobResult{JobEnd::Refused, {}, {}};
    bool suspended = false, failed = false;
    {
        std::unique_ptr<JobDatabase> db;
        StringsCollection authSets;
        try {
            job.Start("Rigenerazione authority in corso...", 0);
            BeginWait();
            db = std::make_unique<JobDatabase>(dbPath, flagPurge);
            if (!vb::Trim(authName).empty()) authName = RequireTable(**db, authName);
            if (!resumed)
                // A run cut short from here on, even by a kill, is offered to
                // be resumed: authorities may already be emptied.
                MarkRunStarted(job, {{"TBNAME", vb::Variant(authName)},
                                     {"TABLESDONE", vb::Variant(tablesDone)},
                                     {"LASTREC", vb::Variant(1)},
                                     {"RECSDONE", vb::Variant(1)},
                                     {"FLAGPURGE", vb::Variant(flagPurge ? -1 : 0)},
                                     {"TABLESPURGED", vb::Variant(tablesPurged)},
                                     {"LASTTABLE", vb::Variant(std::string())},
                                     {"DOKEYS", vb::Variant(doKeys ? -1 : 0)}});
            bool first = true;
            for (const std::string& name : WorkTableNames(**db)) {
                if (NameListHas(tablesDone, name)) continue;
                // The saved position holds only for the first table that has work, and only if it
                // is the one where the job stopped. After a stop at record 500 of the second
                // table, the first is skipped as done, the second goes on at 500 and the third
                // starts at 1.
                const bool keepPosition =
                    first && resumed && (lastTable.empty() || lastTable == name);
                job.Status("Apertura " + name + " in corso...");
                std::string& set = db->Keep((*db)->OpenRecordset(JobFormId, name, 1, "PRIMARY"));
                std::shared_ptr<MaskCollection> mask = (*db)->MFIELDS(set);
                lastTable = name;
                std::vector<MaskField*> fields;
                for (const MaskFieldRef& f : *mask) {
                    if (!f || f->Table.empty()) continue;
                    // Without a given name, a field counts if it has a key table and its linked
                    // table carries the AUTHORITY flag. With a name, only the link to that table
                    // decides, in upper or lower case.
                    const bool counts = vb::Trim(authName).empty()
                                            ? (*db)->DoKTable(set, f->Fieldname) &&
                                                  (*db)->TbGeneral({}, "AUTHORITY", f->Table).Flag
                                            : vb::UCase(f->Table) == vb::UCase(authName);
                    if (counts) fields.push_back(f.get());
                }
                if (fields.empty()) {
                    job.Status(name + ": Nessun authority trovato.");
                    // Listed as done although nothing was processed, so that a resumed run does
                    // not open it again.
                    tablesDone = NameListAdd(tablesDone, name);
                    (*db)->CloseRecordset(set);
                    continue;
                }
                first = false;
                if (!keepPosition) {
                    start = 1;
                    count = 1;
                }
                RecordPass pass{**db, job, set};
                pass.Count = count;
                const std::int32_t total = (*db)->RecordCount(set);
                const PassEnd end = pass.Run(keepPosition ? start : 1, [&] {
                    // Copied out for each record because pass no longer exists when an exception
                    // reaches the checkpoint code. If this record fails, the checkpoint therefore
                    // names it as the place to resume.
                    current = pass.Current;
                    count = pass.Count;
                    const std::string status = (*db)->LoadRecord(set, *mask, 0);
                    job.Status(name + ": " + std::to_string(pass.Count) + "/" + status);
                    (void)total;
                    for (MaskField* f : fields) {
                        const std::string auth = vb::UCase(f->Table);
                        // An authority is emptied just before its first insert, and only once. For
                        // a table AUT the first record that reaches it purges AUT and K_AUT and
                        // adds AUT to the list; later records, and a resumed run, find it there
                        // and keep the rows rebuilt so far. A table with the NOPURGE flag is never
                        // emptied.
                        if (!authSets.Find(auth) && !NameListHas(tablesPurged, auth) && flagPurge &&
                            !(*db)->TbGeneral({}, "NOPURGE", f->Table).Flag) {
                            (*db)->TbPurge(JobFormId, f->Table);
                            (*db)->TbPurge(JobFormId, "K_" + auth);
                            tablesPurged = NameListAdd(tablesPurged, auth);
                        }
                        DoAutoInser(**db, JobFormId, *mask, f->Index, authSets);
                        (*db)->SaveKTable(set, f->Fieldname, f->FieldValue,
                                          static_cast<std::int32_t>(pass.Current));
                    }
                    if (doKeys) (*db)->RecUpdate(set, *mask, false, RestoreMode, nullptr, true);
                });
                current = pass.Current;
                count = pass.Count;
                CloseAuthoritySets(**db, authSets);
                // A suspended table is not added to tablesDone, so the resumed run enters it again
                // at the saved record.
                if (end == PassEnd::Suspended) {
                    suspended = true;
                    break;
                }
                resumed = false;
                tablesDone = NameListAdd(tablesDone, name);
                (*db)->CloseRecordset(set);
            }
        } catch (...) {
            ErrSaveCurrent(std::string("DbMakeAuth"));
            failed = true;
        }
        // After an exception the authority sets can still be open. They are closed through the
        // database and so must go before it is reset.
        if (db) CloseAuthoritySets(**db, authSets);
        db.reset();
    }
    std::string lost;
    if (suspended || failed)
        lost = WriteCheckpoint(job, {{"TBNAME", vb::Variant(authName)},
                                     {"TABLESDONE", vb::Variant(tablesDone)},
                                     {"LASTREC", vb::Variant(static_cast<long long>(current))},
                                     {"RECSDONE", vb::Variant(static_cast<long long>(count))},
                                     {"FLAGPURGE", vb::Variant(flagPurge ? -1 : 0)},
                                     {"TABLESPURGED", vb::Variant(tablesPurged)},
                                     {"LASTTABLE", vb::Variant(lastTable)},
                                     {"DOKEYS", vb::Variant(doKeys ? -1 : 0)}});
    else
        job.WriteQuietly("INTERRUPTED", 0);
    job.Finish();
    // Raised only now, with the database closed and the checkpoint attempted, so that a failed run
    // can be resumed like a suspended one.
    if (failed) ErrRaise();
    if (suspended)
        return CloseJob(JobEnd::Suspended,
                        "Elaborazione sospesa: potr\xe0 essere ripresa dal punto raggiunto.", lost);
    return CloseJob(JobEnd::Finished, "Elaborazione conclusa");
}

} // namespace kora
