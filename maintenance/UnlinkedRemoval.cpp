/*
 * Walks the table plan and deletes each record for which no link gives a reason to stay.
 * DbDelSingle settles the starting point from the checkpoint, opens the database with its plan and
 * runs one RecordPass per treated table. For every record the pass stops on, LinkTest runs the
 * link queries of that plan entry and answers No, Yes or InDoubt, and No alone leads to deletion.
 * The answers depend on the current record of each set, so the pass must be on the record when
 * Test is called. Position, finished tables and totals go back to the checkpoint when the run is
 * suspended or fails.
 */
#include "maintenance/UnlinkedRemoval.h"

#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/lists/TablePlan.h"
#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Paths.h"
#include "maintenance/CatalogueDump30.h"
#include "maintenance/IntegrityChecks.h"
#include "maintenance/RecordPass.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// InDoubt keeps the record just as Yes does, but DbDelSingle counts it for the closing message.
enum class Held { No, Yes, InDoubt };

// One of these flags is enough for Test to pass over the link, so its rows never keep a record.
// The holdings link is looked up without this check.
bool SearchOnly(const LinkedTbl& link) {
    return link.Search || link.SqlUpdate || link.Auto || link.Linked || link.Links;
}

// Keeps references to the database and the plan, so both must outlive it, and the plan must not be
// resized while a test is running.
class LinkTest {
public:
    LinkTest(DbObj& db, std::vector<lists::PlanEntry>& plan) : m_db(db), m_plan(plan) {}

    // Whether a link keeps the current record of entry e.
    Held Test(int e) {
        // The entry must have its Links: the loop below dereferences them unchecked, and
        // DbDelSingle calls only for entries with at least one link.
        lists::PlanEntry& entry = m_plan[static_cast<std::size_t>(e)];
        const LinkedTbl* holdings = HoldingsLink(entry);
        if (holdings) {
            // Holdings come first because a row there, or a doubt, settles the answer without
            // trying the other links.
            const Held h = Rows(entry.Set, holdings->SQL);
            if (h != Held::No) return h;
        }
        for (const auto& link : *entry.Links) {
            if (!link || link->IsPosse || SearchOnly(*link)) continue;
            std::string sql;
            const Held rows = Rows(entry.Set, link->SQL, &sql);
            if (rows != Held::Yes) {
                if (rows == Held::InDoubt) return rows;
                continue;
            }
            // For a BackLink the rows alone are enough. For other links the records reached must
            // themselves have holdings, and a No from them still leaves the remaining links to be
            // tried.
            if (link->BackLink) return Held::Yes;
            const Held through = ThroughLinked(entry, *link, sql, holdings);
            if (through != Held::No) return through;
        }
        return Held::No;
    }

private:
    const LinkedTbl* HoldingsLink(lists::PlanEntry& entry) {
        if (!entry.Links) return nullptr;
        // The first link flagged IsPosse wins. The pointer returned still belongs to the plan.
        for (const auto& link : *entry.Links)
            if (link && link->IsPosse) return link.get();
        return nullptr;
    }

    // Rows of the link's query for the current record of set; a query
    // that cannot be built or opened leaves the record in doubt.
    Held Rows(const std::string& set, const std::string& templ, std::string* sqlOut = nullptr) {
        std::string sql;
        try {
            sql = lists::SetQuery(m_db, set, templ, false, true);
        } catch (...) {
            ErrClear(true);
            return Held::InDoubt;
        }
        // A blank query proves nothing about the record, so it must not pass for an empty result,
        // which would allow deletion.
        if (vb::Trim(sql).empty()) return Held::InDoubt;
        // Handed out before the query is opened, so that ThroughLinked can run the same text again
        // and walk its rows.
        if (sqlOut) *sqlOut = sql;
        dao::RecordsetPtr rs;
        try {
            rs = m_db.WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
            const bool empty = rs->Eof();
            rs->Close();
            return empty ? Held::No : Held::Yes;
        } catch (...) {
            ErrClear(true);
            // rs is still null when OpenRecordset itself threw. A failing Close must not replace
            // the InDoubt answer.
            if (rs) IgnoreErrors([&] { rs->Close(); });
            return Held::InDoubt;
        }
    }

    // The linked records one by one: one with holdings keeps the record.
    Held ThroughLinked(lists::PlanEntry& entry, const LinkedTbl& link, const std::string& sql,
                       const LinkedTbl* holdings) {
        if (!holdings) return Held::InDoubt;
        std::string table = link.TableName;
        // A name between dollar signs is a field of the current record that holds the table name:
        // "$TAB$" reads field TAB. The size test leaves a bare "$$" as it stands.
        if (table.size() > 2 && table.front() == '$' && table.back() == '$')
            table =
                vb::Trim(m_db.FieldValue(entry.Set, table.substr(1, table.size() - 2)).ToString());
        lists::PlanEntry* linked = nullptr;
        for (lists::PlanEntry& candidate : m_plan)
            if (!candidate.Holdings && vb::UCase(candidate.TableName) == vb::UCase(table))
                linked = &candidate;
        // Records outside the plan have no set to be looked at on.
        if (!linked || !linked->Links) return Held::InDoubt;
        const LinkedTbl* toHoldings = nullptr;
        for (const auto& l : *linked->Links)
            if (l && vb::UCase(l->TableName) == vb::UCase(holdings->TableName))
                toHoldings = l.get();
        // The linked table has no link to the holdings table, so its records cannot have holdings
        // to show and this link does not keep the record.
        if (!toHoldings) return Held::No;
        dao::RecordsetPtr rs;
        Held answer = Held::No;
        try {
            rs = m_db.WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
            // Stops at the first row that answers Yes or InDoubt. No rows, or No for all of them,
            // gives No.
            for (; !rs->Eof() && answer == Held::No; rs->MoveNext()) {
                const vb::Variant unk = rs->Value("UNK");
                // Rows works on the current record of the linked set, so the seek by UNK has to
                // come first. A true result here counts as doubt.
                if (m_db.RsSeek(linked->Set, {unk.ToString()}, "="))
                    answer = Held::InDoubt;
                else
                    answer = Rows(linked->Set, toHoldings->SQL);
            }
        } catch (...) {
            ErrClear(true);
            answer = Held::InDoubt;
        }
        if (rs) IgnoreErrors([&] { rs->Close(); });
        return answer;
    }

    DbObj& m_db;
    std::vector<lists::PlanEntry>& m_plan;
};

} // namespace

// Swaps the extension: "CAT.MDB" gives "CAT.LOG".
std::string RemovedListPath(const std::string& dbPath) {
    return PathNoExt(dbPath) + ".LOG";
}

JobResult DbDelSingle(const std::string& dbPath, JobArgs args, std::string table) {
    JobFrame job("DELSINGLE", DbIni());
    std::string tablesDone, lastTable;
    std::int64_t start = 1, count = 1, removed = 0, current = 0;
    bool resumed = false;
    if (job.Interrupted()) {
        // Only -1 vouches for the saved position. With another value the finished tables are still
        // skipped, but the unfinished one starts again from record 1.
        const bool exact = job.ReadLong("INTERRUPTED") == -1;
        if (!args.Mute && !JobFrame::AskResume()) {
            job.WriteQuietly("INTERRUPTED", 0);
            return CloseJob(JobEnd::Declined,
                            "Ripresa rifiutata: il punto di ripresa \xe8 stato cancellato, "
                            "nessun record elaborato.");
        }
        // The checkpoint's table replaces the caller's, so a resumed run keeps the scope it began
        // with.
        table = job.ReadText("TBNAME");
        tablesDone = job.ReadText("TABLESDONE");
        lastTable = job.ReadText("LASTTABLE");
        removed = job.ReadLong("REMOVED");
        if (exact) {
            start = job.ReadLong("LASTREC");
            count = job.ReadLong("RECSDONE");
            resumed = true;
        }
    } else if (!args.Mute && !ConfirmLongJob()) {
        return CloseJob(JobEnd::Declined, "Elaborazione annullata: nessun record elaborato.");
    }
    if (!MayStartPurgingJob("DbDelSingle")) return JobResult{JobEnd::Refused, {}, {}};
    bool suspended = false, failed = false, noMain = false;
    std::int64_t doubtful = 0;
    RemovalList list(RemovedListPath(dbPath));
    {
        // Declared outside the try so that CloseWithMainPlan receives them after a failure too.
        std::unique_ptr<JobDatabase> db;
        std::vector<lists::PlanEntry> plan;
        try {
            // A fresh run starts the list afresh; a resumed one goes on with it.
            if (!resumed) list.Restart();
            LogPurgingJobStart("DbDelSingle");
            BeginWait();
            if (!OpenWithMainPlan(db, plan, dbPath, job,
                                  "Rimozione record senza legami in corso...")) {
                noMain = true;
            } else {
                if (!vb::Trim(table).empty()) table = RequireTable(**db, table);
                LinkTest links(**db, plan);
                bool first = true;
                for (std::size_t e = 0; e < plan.size(); ++e) {
                    lists::PlanEntry& entry = plan[e];
                    const std::string name = vb::UCase(entry.TableName);
                    // Names are compared and stored in upper case. Untreated tables are added as
                    // well, so a resumed run passes over them at once.
                    if (NameListHas(tablesDone, name)) continue;
                    const bool treated = !entry.Holdings && entry.Links &&
                                         entry.Links->Count() > 0 &&
                                         (vb::Trim(table).empty() || vb::UCase(table) == name);
                    if (!treated) {
                        tablesDone = NameListAdd(tablesDone, name);
                        continue;
                    }
                    // The saved position fits only the first treated table, and only if it is the
                    // one the checkpoint names. Every other table starts at 1.
                    const bool keepPosition =
                        first && resumed && (lastTable.empty() || lastTable == name);
                    first = false;
                    if (!keepPosition) {
                        start = 1;
                        count = 1;
                    }
                    lastTable = name;
                    RecordPass pass{**db, job, entry.Set};
                    pass.Count = count;
                    // Read once before the pass, so deletions do not alter the total shown.
                    const std::int32_t total = (*db)->RecordCount(entry.Set);
                    const PassEnd end = pass.Run(start, [&] {
                        current = pass.Current;
                        count = pass.Count;
                        job.Status(name + ": " + std::to_string(pass.Count) + "/" +
                                   std::to_string(total));
                        const Held held = links.Test(static_cast<int>(e));
                        if (held == Held::InDoubt) ++doubtful;
                        // Leaves only this record's callback; the pass goes on.
                        if (held != Held::No) return;
                        // Listed before it is deleted: if the deletion throws, the list names a
                        // record still present, rather than missing one that is gone.
                        list.Add(name, pass.Current);
                        (*db)->RecDelete(entry.Set);
                        ++removed;
                    });
                    // Copied again after the pass, since the callback's values date from the last
                    // record it was called for.
                    current = pass.Current;
                    count = pass.Count;
                    if (end == PassEnd::Suspended) {
                        suspended = true;
                        break;
                    }
                    start = 1;
                    resumed = false;
                    tablesDone = NameListAdd(tablesDone, name);
                    if (!vb::Trim(table).empty()) break;
                }
            }
        } catch (...) {
            // The error is saved, not raised yet, so that the database is closed and the
            // checkpoint written first. ErrRaise below then passes it on.
            ErrSaveCurrent(std::string("DbDelSingle"));
            failed = true;
        }
        CloseWithMainPlan(db, plan);
    }
    std::string lost;
    if (suspended || failed)
        lost = WriteCheckpoint(job, {{"TBNAME", vb::Variant(table)},
                                     {"TABLESDONE", vb::Variant(tablesDone)},
                                     {"LASTREC", vb::Variant(static_cast<long long>(current))},
                                     {"RECSDONE", vb::Variant(static_cast<long long>(count))},
                                     {"LASTTABLE", vb::Variant(lastTable)},
                                     {"REMOVED", vb::Variant(static_cast<long long>(removed))}});
    else
        job.WriteQuietly("INTERRUPTED", 0);
    job.Finish();
    if (failed) ErrRaise();
    if (noMain) {
        if (args.Mute)
            WriteLog("DBDELSINGLE: Impossibile identificare MAINTABLE.", true);
        else
            ShowMessage("Impossibile identificare MAINTABLE.", mb::Critical);
        return CloseJob(JobEnd::Incomplete, "Rimozione non eseguita: manca la tabella principale.");
    }
    std::string counts = "Records rimossi: " + std::to_string(removed);
    // The removed total carries over from the checkpoint, while doubtful counts this run alone.
    if (doubtful) counts += "\r\nRecords mantenuti nel dubbio: " + std::to_string(doubtful);
    if (removed) counts += "\r\nElenco in " + RemovedListPath(dbPath);
    if (suspended)
        return CloseJob(JobEnd::Suspended,
                        "Elaborazione sospesa: potr\xe0 essere ripresa dal punto raggiunto.\r\n" +
                            counts,
                        lost);
    return CloseJob(JobEnd::Finished, "Elaborazione conclusa.\r\n" + counts);
}

} // namespace kora
