/*
 * Runs two database checks as console jobs: one deletes holdings that repeat a key, the other
 * rebuilds the shelf-mark guide's key fields and then verifies the guide as a whole. In both, the
 * database work sits in a try block that saves any error, then cleanup closes what was opened,
 * then the frame is finished, and only after that is the error raised again or the result closed.
 * Flags declared ahead of the block carry the outcome to the closing message. DbVerify commits
 * each removal before writing it to the removal list.
 */
#include "maintenance/IntegrityChecks.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "catalogue/editor/SegnaGuide.h"
#include "catalogue/lists/TablePlan.h"
#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Paths.h"
#include "data/access/FormTransaction.h"
#include "maintenance/RecordPass.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Null and Empty both read as "", so the key and owner comparisons below see them as the same
// value.
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

// The name must be passed in upper case, because only the mask's side is converted. Null entries
// are skipped.
bool HasField(MaskCollection& mask, const std::string& name) {
    for (const MaskFieldRef& f : mask)
        if (f && vb::UCase(f->Fieldname) == name) return true;
    return false;
}

// The first field of the holdings table's first index.
std::string HoldingsKey(DbObj& db, const std::string& set) {
    std::string index = vb::Trim(db.Indexes(set, 0));
    // Each separator cuts what the previous ones left, so the text before the earliest separator
    // remains: "INV,UNK-X" becomes "INV,UNK" at the dash and "INV" at the comma. The trim above
    // keeps a leading space from cutting the name to nothing.
    for (const char* separator : {"-", ",", ";", " "}) {
        const std::size_t at = index.find(separator);
        if (at != std::string::npos) index = index.substr(0, at);
    }
    // Without a key there is nothing to sort or compare by, so the job fails here before any row
    // is deleted.
    if (index.empty()) vb::Raise(ErrGeneral, "DbVerify", "Chiave del posseduto non trovata");
    return vb::UCase(index);
}

// Only names of the database's own definition reach the statement.
bool PlainName(const std::string& name) {
    // Table and field names are joined into the SQL text, so a name with a space, quote or bracket
    // is refused, and so is an empty one.
    if (name.empty()) return false;
    // The cast matters: std::isalnum is undefined for the negative values a plain char can hold.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

std::string Counts(std::int64_t holdings, std::int64_t records) {
    return "Posseduti rimossi: " + std::to_string(holdings) +
           "\r\nRecords rimossi: " + std::to_string(records);
}

} // namespace

std::string VerifyListPath(const std::string& dbPath) {
    return PathNoExt(dbPath) + "_VERIFICA.LOG";
}

void RemovalList::Append(const std::string& line) {
    // The file is opened and closed for each line, so earlier lines stay on disk if the job fails
    // later. Binary mode keeps "\r\n" from being expanded to "\r\r\n" on Windows.
    std::ofstream out(m_path, std::ios::binary | std::ios::app);
    out << line << "\r\n";
    // The flush brings a write error, such as a full disk, into the stream state before the test.
    // Left to the destructor, it would go unnoticed.
    out.flush();
    if (!out) vb::Raise(ErrGeneral, "RemovalList", "Impossibile scrivere " + m_path);
}

void RemovalList::Restart() {
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    if (!out) vb::Raise(ErrGeneral, "RemovalList", "Impossibile scrivere " + m_path);
}

void RemovalList::Heading(const std::string& text) {
    Append(vb::Variant(vb::Date{vb::Now()}).ToString() + " " + text);
}

void RemovalList::Add(const std::string& table, std::int64_t unk, const std::string& detail) {
    std::string line = table;
    // Rounds up to the next multiple of 14 strictly above the length: 5 characters give 14, 14
    // give 28, 20 give 28. A long name is therefore never cut and is followed by at least one
    // space.
    const std::size_t zone = (line.size() / 14 + 1) * 14;
    line.resize(zone, ' ');
    line += " " + std::to_string(unk) + " ";
    if (!detail.empty()) line += detail;
    Append(line);
}

bool OpenWithMainPlan(std::unique_ptr<JobDatabase>& db, std::vector<lists::PlanEntry>& plan,
                      const std::string& dbPath, JobFrame& job, const std::string& status) {
    db = std::make_unique<JobDatabase>(dbPath, true);
    // This return comes before job.Start, so the console is not marked running and the plan is
    // untouched. The caller still closes the database.
    if ((*db)->MainTableName().empty()) return false;
    job.Start(status, 0);
    lists::OpenMainTablePlan(JobFormId, **db, plan, true);
    return true;
}

void CloseWithMainPlan(std::unique_ptr<JobDatabase>& db, std::vector<lists::PlanEntry>& plan) {
    // The pointer is null when opening the database threw. Errors in closing the plan are ignored
    // so that the reset below still happens, and the plan goes first because closing it needs the
    // open database.
    if (db) IgnoreErrors([&] { lists::CloseMainTablePlan(**db, plan); });
    db.reset();
}

// Walks the holdings of each father table sorted by key and compares each row with the one kept
// for the current key. A stop or an error leaves the removals already committed in place, and the
// counts report them.
JobResult DbVerify(const std::string& dbPath, JobArgs args) {
    if (!args.Mute && !ConfirmLongJob())
        return CloseJob(JobEnd::Declined, "Elaborazione annullata: nessun record elaborato.");
    // The permission check comes before the frame, the list and the database exist, so a refused
    // run touches nothing.
    if (!MayRunPurgingJob("DbVerify")) return JobResult{JobEnd::Refused, {}, {}};
    JobFrame job("VERIFY", DbIni());
    std::int64_t removed = 0;
    std::int64_t recordsRemoved = 0;
    bool stopped = false;
    bool failed = false;
    bool noMain = false;
    RemovalList list(VerifyListPath(dbPath));
    {
        std::unique_ptr<JobDatabase> db;
        std::vector<lists::PlanEntry> plan;
        try {
            // Paired with the EndWait in JobFrame::Finish, which is reached on every path below.
            BeginWait();
            if (!OpenWithMainPlan(db, plan, dbPath, job, "Verifica duplicazioni in corso...")) {
                noMain = true;
            } else {
                list.Heading("DbVerify: posseduti duplicati rimossi");
                std::vector<std::string> handled;
                for (std::size_t e = 0; e < plan.size() && !stopped; ++e) {
                    if (!plan[e].Holdings) continue;
                    const lists::PlanEntry& father = plan[static_cast<std::size_t>(plan[e].Parent)];
                    const std::string fatherTable = vb::UCase(father.TableName);
                    // A father table is handled once; later holdings entries of the plan with the
                    // same father are passed over.
                    if (std::find(handled.begin(), handled.end(), fatherTable) != handled.end())
                        continue;
                    const std::string holdings = vb::UCase(plan[e].TableName);
                    const std::string key = HoldingsKey(**db, plan[e].Set);
                    (*db)->Order(father.Set, "PRIMARY");
                    if (!PlainName(holdings) || !PlainName(key) || !PlainName(fatherTable))
                        vb::Raise(ErrGeneral, "DbVerify", "Nome di tabella non valido");
                    std::string sql = "SELECT * FROM " + holdings;
                    // A TABLELNK field names the father table a row belongs to. Without this
                    // filter, equal keys under two different father tables would count as
                    // duplicates.
                    if (HasField(*plan[e].Fields, "TABLELNK"))
                        sql += " WHERE TABLELNK='" + fatherTable + "'";
                    // The sort puts equal keys next to each other, so remembering one kept row is
                    // enough. It also decides which row survives: the lowest UNKLNK, then the
                    // lowest UNK.
                    sql += " ORDER BY " + key + ",UNKLNK,UNK";
                    std::string& rows = db->Keep((*db)->OpenRecordset(JobFormId, sql, 2));
                    const std::int32_t total = (*db)->RecordCount(rows);
                    job.SetTotal(total);
                    (*db)->MoveFirst(rows);
                    bool end = (*db)->TbEmpty(rows);
                    // The first row is kept without a test and the loop starts at the second. An
                    // empty recordset has no current row, so its fields are not read.
                    std::string keptKey = end ? std::string() : Text((*db)->FieldValue(rows, key));
                    std::string keptFather =
                        end ? std::string() : Text((*db)->FieldValue(rows, "UNKLNK"));
                    std::int64_t row = 1;
                    if (!end) end = (*db)->MoveNext(rows);
                    while (!end) {
                        ++row;
                        job.Status(fatherTable + ": " + std::to_string(row) + "/" +
                                   std::to_string(total));
                        // The stop is checked before the row is touched, so a suspended run ends
                        // between two rows. The flag also ends the outer loop over the plan.
                        if (job.Step(row)) {
                            stopped = true;
                            break;
                        }
                        const std::string rowKey = Text((*db)->FieldValue(rows, key));
                        const std::string owner = Text((*db)->FieldValue(rows, "UNKLNK"));
                        if (rowKey == keptKey) {
                            // Read before the deletion, since the list line needs the number after
                            // the row is gone.
                            const std::int64_t unk = CurrentUnk(**db, rows);
                            // The copy and the record it made are one piece of
                            // work: a stop between them would leave the record
                            // with nothing that shows it was a duplicate.
                            FormTransaction both(**db, JobFormId);
                            (*db)->RecDelete(rows);
                            bool ownerGoes = false;
                            // With rows (A, father 5), (A, father 5), (A, father 9), the second
                            // goes alone because father 5 still owns the kept row. The third goes
                            // too, and father 9 with it when the seek returns false. A row with no
                            // owner has no father to look for.
                            if (owner != keptFather && !owner.empty())
                                ownerGoes = !(*db)->RsSeek(father.Set, {owner}, "=");
                            if (ownerGoes) (*db)->RecDelete(father.Set);
                            both.Commit();
                            // Counted and listed only after the commit, so the list never names a
                            // removal that was undone. If the list cannot be written, the error
                            // ends the job but this removal stands.
                            ++removed;
                            list.Add(holdings, unk,
                                     key + "=" + rowKey + " di " + fatherTable + " " + owner);
                            if (ownerGoes) {
                                ++recordsRemoved;
                                list.Add(fatherTable, static_cast<std::int64_t>(vb::Val(owner)),
                                         "con il posseduto " + key + "=" + rowKey);
                            }
                        } else {
                            // A new key starts a new run. Within a run keptFather stays that of
                            // the first row, so later duplicates are compared with the survivor
                            // and not with each other.
                            keptKey = rowKey;
                            keptFather = owner;
                        }
                        end = (*db)->MoveNext(rows);
                    }
                    (*db)->CloseRecordset(rows);
                    handled.push_back(fatherTable);
                }
            }
        } catch (...) {
            // The error is stored, not rethrown, so that the plan, the database and the console
            // are closed down before ErrRaise.
            ErrSaveCurrent(std::string("DbVerify"));
            failed = true;
        }
        CloseWithMainPlan(db, plan);
    }
    job.Finish();
    if (failed) ErrRaise();
    if (noMain) {
        // A muted run has no operator to answer a message box, so the problem goes to the log.
        if (args.Mute)
            WriteLog("DBVERIFY: Impossibile identificare MAINTABLE.", true);
        else
            ShowMessage("Impossibile identificare MAINTABLE.", mb::Critical);
        return CloseJob(JobEnd::Incomplete, "Verifica non eseguita: manca la tabella principale.");
    }
    // The list is mentioned only when something was removed, although its heading is written on
    // each run that reaches the plan.
    const std::string where =
        removed || recordsRemoved ? "\r\nElenco in " + VerifyListPath(dbPath) : std::string();
    if (stopped)
        return CloseJob(JobEnd::Incomplete, "Elaborazione interrotta: verifica incompleta.\r\n" +
                                                Counts(removed, recordsRemoved) + where);
    return CloseJob(JobEnd::Finished,
                    "Elaborazione conclusa.\r\n" + Counts(removed, recordsRemoved) + where);
}

// Phase 1 saves its rows one by one, phase 2 works in a single transaction. A muted run goes
// through both without asking at the start of either.
JobResult DbVerSegna(const std::string& dbPath, JobArgs args) {
    JobFrame job("VERSEGNA", DbIni());
    bool failed = false;
    bool phase1Cut = false;
    bool phase2Run = false;
    bool phase2Done = false;
    std::int64_t rows = 0, total = 0;
    {
        std::unique_ptr<JobDatabase> db;
        // These two flags record what is still open, so the cleanup after the try block undoes
        // just that, wherever the work stopped.
        bool bound = false;
        bool inTransaction = false;
        try {
            db = std::make_unique<JobDatabase>(dbPath, true);
            job.Start("Verifica segnature in corso...", 0);
            // Phase 1 rewrites KEYROW: it walks the rows in the order of UNK,
            // which its writes cannot change.
            std::string& set = db->Keep((*db)->OpenRecordset(JobFormId, "Q_SEGNAT", 1, "PRIMARY"));
            std::shared_ptr<MaskCollection> mask = (*db)->MFIELDS(set);
            total = (*db)->RecordCount(set);
            job.SetTotal(total);
            bool phase1 = true;
            if (!args.Mute && total > 0)
                phase1 = ShowMessage("Vuoi procedere con la fase 1 (rigenerazione chiavi)?",
                                     mb::YesNo | mb::Question) == mb::IdYes;
            if (phase1 && total > 0) {
                // GetDispRow, DispRowKey, IsRangeStartRow and Test_Segna take no arguments: they
                // depend on the recordset and mask bound here. The binding must be released before
                // another set is bound.
                BindSegna(**db, set, *mask);
                bound = true;
                (*db)->MoveFirst(set);
                bool end = (*db)->TbEmpty(set);
                while (!end) {
                    (*db)->LoadRecord(set, *mask, 0);
                    MaskFieldRef* disp = mask->Find("DISPROW");
                    MaskFieldRef* first = mask->Find("FIRST");
                    MaskFieldRef* last = mask->Find("LAST");
                    MaskFieldRef* keyRow = mask->Find("KEYROW");
                    MaskFieldRef* isBegin = mask->Find("ISBEGIN");
                    // Checked on each row before any field is assigned, so an unexpected table
                    // layout fails without a partial update.
                    if (!disp || !first || !last || !keyRow || !isBegin)
                        vb::Raise(ErrGeneral, "VerSegna", "Campi della guida mancanti in Q_SEGNAT");
                    std::string rebuilt;
                    // Trims each segment and drops the empty ones: "A. 12 ..B" becomes "A.12.B".
                    // DISPROW, FIRST and LAST are stored cleaned before the key and the range flag
                    // are asked for.
                    for (const std::string& segment : vb::Split(GetDispRow(), ".")) {
                        const std::string s = vb::Trim(segment);
                        if (s.empty()) continue;
                        if (!rebuilt.empty()) rebuilt += ".";
                        rebuilt += s;
                    }
                    (*disp)->FieldValue = vb::Variant(rebuilt);
                    (*first)->FieldValue = vb::Variant(vb::Trim(Text((*first)->FieldValue)));
                    (*last)->FieldValue = vb::Variant(vb::Trim(Text((*last)->FieldValue)));
                    (*keyRow)->FieldValue = vb::Variant(DispRowKey());
                    (*isBegin)->FieldValue = vb::Variant(IsRangeStartRow());
                    (*db)->RecUpdate(set, *mask, false, 128);
                    ++rows;
                    end = (*db)->MoveNext(set);
                    // Leaving here after the last row avoids a stop question when nothing is left
                    // to interrupt.
                    if (end) break;
                    job.Status("Q_SEGNAT: " + std::to_string(rows + 1) + "/" +
                               std::to_string(total));
                    job.Console().OnStep(rows + 1);
                    job.Console().PumpEvents();
                    // The console is driven directly instead of through job.Step because the
                    // question is about phase 1 alone: a yes here can still lead on to phase 2.
                    if (!job.Console().JobRunning) {
                        if (ShowMessage("Vuoi interrompere la fase 1?",
                                        mb::YesNo | mb::Question | mb::DefaultButton2) ==
                            mb::IdYes) {
                            phase1Cut = true;
                            break;
                        }
                        // Without setting the flag again, the question would come back on every
                        // row.
                        job.Console().JobRunning = true;
                    }
                }
                ReleaseSegna();
                bound = false;
            }
            bool phase2 = true;
            // Asked only after a cut phase 1; otherwise, and in a muted run, phase 2 follows by
            // itself.
            if (phase1Cut && !args.Mute)
                phase2 = ShowMessage("Vuoi procedere con la fase 2?", mb::YesNo | mb::Question) ==
                         mb::IdYes;
            (*db)->CloseRecordset(set);
            if (phase2) {
                // Tells a phase 2 that was declined from one that began and did not complete; the
                // closing messages differ.
                phase2Run = true;
                job.Console().SetProgress(100);
                job.Status("Q_SEGNAT: records " + std::to_string(total));
                // Opened afresh because the verification needs the SEGNATURA order, while phase 1
                // walked by PRIMARY.
                std::string& guide =
                    db->Keep((*db)->OpenRecordset(JobFormId, "Q_SEGNAT", 1, "SEGNATURA"));
                std::shared_ptr<MaskCollection> guideMask = (*db)->MFIELDS(guide);
                BindSegna(**db, guide, *guideMask);
                bound = true;
                (*db)->BeginTrans(JobFormId, true);
                inTransaction = true;
                (*db)->MoveFirst(guide);
                // False means the verification ran to its end. On true, inTransaction stays set
                // and the rollback below discards the changes.
                if (!Test_Segna()) {
                    (*db)->CommitTrans(JobFormId, true);
                    inTransaction = false;
                    phase2Done = true;
                }
            }
        } catch (...) {
            ErrSaveCurrent(std::string("VerSegna"));
            failed = true;
        }
        // The rollback comes first, while the database and the binding still exist. Each step
        // ignores its own errors so that one failure does not block the next.
        if (db && inTransaction) IgnoreErrors([&] { (*db)->RollBack(JobFormId, true); });
        // This is also the normal release after a completed phase 2, which leaves the guide bound.
        if (bound) IgnoreErrors([] { ReleaseSegna(); });
        db.reset();
    }
    job.Finish();
    if (failed) ErrRaise();
    std::string message;
    if (phase1Cut)
        message = "Fase 1 interrotta: chiavi rigenerate per " + std::to_string(rows) +
                  " righe su " + std::to_string(total) + ".";
    if (!phase2Run) {
        if (!message.empty()) message += "\r\n";
        return CloseJob(JobEnd::Incomplete, message + "Fase 2 non eseguita.");
    }
    // Only phase 2 is undone here; the rows saved in phase 1 keep their new keys.
    if (!phase2Done) {
        if (!message.empty()) message += "\r\n";
        return CloseJob(JobEnd::Incomplete,
                        message + "Verifica delle segnature non completata: le modifiche della "
                                  "fase 2 sono state annullate.");
    }
    // Phase 2 was committed, yet the result is Incomplete because some rows were not given new
    // keys.
    if (phase1Cut) return CloseJob(JobEnd::Incomplete, message + "\r\nFase 2 completata.");
    return CloseJob(JobEnd::Finished, "Elaborazione conclusa");
}

} // namespace kora
