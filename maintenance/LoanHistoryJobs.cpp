/*
 * Runs two resumable jobs over the movements table: one moves old closed movements to the history
 * table, the other resets the loan totals of patrons, books and counters and adds them up again.
 * Each asks about resuming, checks the operator's right, opens the database exclusively, and
 * handles the records in a RecordPass. Progress is kept twice: as checkpoint keys in the INI, and
 * as a JobMark in the database that is committed together with each record's changes. A run killed
 * midway can therefore go on without counting or moving a record twice. Errors are saved, the
 * database closed and the checkpoint written before they are raised.
 */
#include "maintenance/LoanHistoryJobs.h"

#include <cmath>
#include <optional>

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/FormTransaction.h"
#include "data/definition/SystemFields.h"
#include "maintenance/JobMark.h"
#include "maintenance/RecordPass.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

// Blank and Null count as 0; otherwise Val reads the leading number, so "12 x" gives 12.
double Number(const vb::Variant& v) {
    const std::string t = Text(v);
    return t.empty() ? 0.0 : vb::Val(t);
}

// The reference is borrowed: the local pointer is gone on return, so it is good only while the
// form area keeps its database open.
dao::Database& AreaDb(DbObj& db) {
    auto area = db.FormArea(JobFormId);
    if (!area || !area->MyDb) vb::Raise(ErrGeneral, "AreaDb", "Db non inizializzato");
    return *area->MyDb;
}

const char* Suspended = "Elaborazione sospesa: potr\xe0 essere ripresa dal punto raggiunto.";

struct Resume {
    // True when the run goes on from start and count; false makes the job do the preparation of a
    // new run, such as clearing the mark or resetting totals.
    bool resumed = false;
    std::int64_t start = 1, count = 1, current = 0;
    // The INI held a checkpoint to go on from ("INTERRUPTED" exactly -1).
    bool exact = false;
    // The run took its start from the database's progress mark.
    bool fromMark = false;
};

// A resumed run goes on after the last record the database says is done,
// when that is later than the INI's checkpoint (a run killed after it).
void TakeMark(JobMark& mark, Resume& r, std::int64_t* total = nullptr) {
    // Without a usable INI position the mark is compared with 1 and 1, the start of a new run.
    // `total` goes in as the INI's figure and comes back as the mark's when the mark wins.
    const ResumePoint point = ResumeFrom(mark.Read(), r.resumed ? r.start : 1,
                                         r.resumed ? r.count : 1, total ? *total : 0);
    if (!point.FromMark) return;
    r.start = point.Start;
    r.count = point.Count;
    r.resumed = true;
    r.fromMark = true;
    if (total) *total = point.Total;
}

// The resume question; false when the job ends here (result set).
bool BeginResumable(JobFrame& job, const JobArgs& args, Resume& r, JobResult& result,
                    const std::function<bool()>& confirm) {
    if (job.Interrupted()) {
        // Any other value that counts as interrupted lets the job begin from the first record,
        // without asking for the confirmation.
        const bool exact = job.ReadLong("INTERRUPTED") == -1;
        if (!args.Mute && !JobFrame::AskResume()) {
            // Clearing the flag makes the next run a new one, which also ignores the progress mark
            // still in the database.
            job.WriteQuietly("INTERRUPTED", 0);
            result = CloseJob(JobEnd::Declined,
                              "Ripresa rifiutata: il punto di ripresa \xe8 stato cancellato, "
                              "nessun record elaborato.");
            return false;
        }
        if (exact) {
            r.start = job.ReadLong("LASTREC");
            r.count = job.ReadLong("RECSDONE");
            // MarkRunStarted writes LASTREC 1, so 0 or 1 says only that a run began, while 250
            // resumes at 250. `exact` is set in both cases, so a killed run whose INI still says 1
            // can take its position from the mark.
            r.resumed = r.start >= 2;
            r.exact = true;
        }
        return true;
    }
    // A mute run skips the question and starts at once.
    if (!args.Mute && !confirm()) {
        result = CloseJob(JobEnd::Declined, "Elaborazione annullata: nessun record elaborato.");
        return false;
    }
    return true;
}

// The day a movement counts on: its delivery, else the day it was made.
std::optional<double> MovementDay(dao::Recordset& rs) {
    // No value when neither field gives a date; DbMakeStoria leaves such a movement where it is.
    std::optional<double> day = FieldDate(rs.Value("M_DATACON"));
    if (!day) day = FieldDate(rs.Value("M_DATA"));
    return day;
}

} // namespace

JobResult DbMakeStoria(const std::string& dbPath, JobArgs args, int beforeYear) {
    // Settled before the confirmation, whose text names the year. With 0 in 2024 the limit is 1
    // January 2024: a movement of 31 December 2023 may go, one of 1 January 2024 stays.
    if (beforeYear <= 0) beforeYear = vb::Year(vb::Today());
    JobFrame job("MAKESTORIA", DbIni());
    Resume r;
    JobResult result;
    if (!BeginResumable(job, args, r, result, [&] {
            return ShowMessage(
                       "ATTENZIONE: DOPO LA STORICIZZAZIONE NON SARA' PIU'POSSIBILE\r\n"
                       "ESEGUIRE QUERY STATISTICHE SUGLI ANNI PRECEDENTI AL " +
                           std::to_string(beforeYear) +
                           "\r\nSI CONSIGLIA QUINDI DI SALVARE UNA COPIA DEL DATABASE ATTUALE "
                           "PRIMA DI PROCEDERE.\r\n\r\nL'operazione pu\xf2 richiedere molti "
                           "minuti: \r\nAssicurarsi che nessun altro stia utilizzando il "
                           "database.\r\nConfermi?",
                       mb::YesNo | mb::Question) == mb::IdYes;
        }))
        return result;
    // Carried over so that the closing count covers the whole job and not just its last session;
    // TakeMark may replace it with a later figure.
    std::int64_t moved = r.resumed ? job.ReadLong("TOTDONE") : 0;
    // A resumed run keeps the year it was started with, so that all its records meet the same
    // limit: started for 2023 and resumed in January, it still uses 2023. YEAR is not among the
    // checkpoint keys below, so it has to be stored here.
    if (job.ReadText("YEAR").empty() || !r.exact)
        job.WriteQuietly("YEAR", beforeYear);
    else
        beforeYear = static_cast<int>(job.ReadLong("YEAR"));
    // Returns before the interrupted flag is touched, so a checkpoint refused to this profile can
    // still be resumed by another.
    if (!MayRunPurgingJob("DbMakeStoria")) return JobResult{JobEnd::Refused, {}, {}};
    const double limit = vb::DateSerial(beforeYear, 1, 1);
    bool suspended = false, failed = false;
    {
        // Declared outside the try block, so that the database is closed at one place after
        // success, suspension or failure.
        std::unique_ptr<JobDatabase> db;
        try {
            job.Start("Storicizzazione in corso...", 0);
            db = std::make_unique<JobDatabase>(dbPath, true);
            const std::string movements = Tables("MOVIM"), history = Tables("STORIA");
            std::string& set = db->Keep((*db)->OpenRecordset(JobFormId, movements, 1, "PRIMARY"));
            std::string& copy = db->Keep((*db)->OpenRecordset(JobFormId, history, 1, "PRIMARY"));
            JobMark mark(**db, JobFormId, job.Section());
            // The mark is read only when the INI holds a checkpoint; otherwise it belongs to some
            // earlier run and is cleared below.
            if (r.exact) TakeMark(mark, r, &moved);
            if (!r.resumed) {
                // Cleared before the INI says a run has started. In the other order, a kill
                // between the two steps would leave a valid flag beside an old mark, and the next
                // run would skip records.
                mark.Clear();
                MarkRunStarted(job, {{"RECSDONE", vb::Variant(1)},
                                     {"LASTREC", vb::Variant(1)},
                                     {"TOTDONE", vb::Variant(0)}});
            }
            RecordPass pass{**db, job, set};
            pass.Count = r.count;
            const PassEnd end = pass.Run(r.resumed ? r.start : 1, [&] {
                // Copied out for every record because the pass goes with the try block, while the
                // checkpoint after it needs the position even when the work raises.
                r.current = pass.Current;
                r.count = pass.Count;
                dao::RecordsetPtr row = (*db)->GetRs(set);
                if (!TestStorico(*row)) return;
                const std::optional<double> day = MovementDay(*row);
                // The limit itself is excluded and the time of day is dropped; returning here
                // writes no mark, which is harmless, as a row looked at again gives the same
                // answer.
                if (!day || std::floor(*day) >= limit) return;
                // The copy and the removal stand or fall together.
                FormTransaction trans(**db, JobFormId);
                (*db)->RecAddNew(copy);
                // Values are copied by field name, not by position; UNK is left out and so keeps
                // whatever the new row gives it.
                for (const dao::FieldPtr& f : row->Fields())
                    if (f && !vb::SameText(f->Name(), "UNK"))
                        (*db)->FieldValue(copy, f->Name(), f->Value());
                // The movement's own stamps go with it.
                (*db)->RecSave(copy, 128 | 2048);
                (*db)->RecDelete(set, true);
                // Written inside the transaction, so the mark never names a move that was rolled
                // back. It takes moved + 1 because the counter rises only after the commit: with
                // 41 moved, the mark says 42 and a failed commit leaves 41.
                mark.Write(pass.Current, pass.Count, moved + 1);
                trans.Commit();
                ++moved;
            });
            r.current = pass.Current;
            r.count = pass.Count;
            suspended = end == PassEnd::Suspended;
            // Done while the database is still open, since the mark lives in it; a suspended run
            // keeps its mark.
            if (!suspended) EndClear(job, mark);
        } catch (...) {
            // The error is only saved here: the database must be closed and the checkpoint written
            // before ErrRaise passes it on.
            ErrSaveCurrent(std::string("DbMakeStoria"));
            failed = true;
        }
        db.reset();
    }
    // After a failure, LASTREC is the record whose work did not commit, and TOTDONE counts only
    // committed moves.
    const std::string lost =
        EndCheckpoint(job, suspended || failed,
                      {{"RECSDONE", vb::Variant(static_cast<long long>(r.count))},
                       {"LASTREC", vb::Variant(static_cast<long long>(r.current))},
                       {"TOTDONE", vb::Variant(static_cast<long long>(moved))}});
    job.Finish();
    if (failed) ErrRaise();
    const std::string count = "STORICIZZATI: " + std::to_string(moved);
    if (suspended)
        return CloseJob(JobEnd::Suspended, std::string(Suspended) + "\r\n" + count, lost);
    return CloseJob(JobEnd::Finished, "Elaborazione conclusa\r\n" + count);
}

// Rebuilds the totals from the movements alone: whatever the total and last-date fields held
// before is discarded when a new run starts, and a resumed run adds to what is already there.
JobResult DbMakeLoanTotals(const std::string& dbPath, JobArgs args) {
    JobFrame job("MAKELOANTOTALS", DbIni());
    Resume r;
    JobResult result;
    if (!BeginResumable(job, args, r, result, [] { return ConfirmLongJob(); })) return result;
    if (!MayRunPurgingJob("DbMakeLoanTotals")) return JobResult{JobEnd::Refused, {}, {}};
    // The desk's engine would keep totals of its own while they are rebuilt.
    if (LoanDb())
        vb::Raise(ErrGeneral, "DbMakeLoanTotals", "Errore interno: Database prestito aperto");
    bool suspended = false, failed = false;
    {
        std::unique_ptr<JobDatabase> db;
        try {
            job.Start("Aggiornamento totali in corso...", 0);
            db = std::make_unique<JobDatabase>(dbPath, true);
            const std::string movements = Tables("MOVIM"), patrons = Tables("USERS"),
                              books = Tables("BOOK"), counters = Tables("COUNTERS");
            std::string& set = db->Keep((*db)->OpenRecordset(JobFormId, movements, 1, "PRIMARY"));
            // This is the area the transactions below are opened on, so changes made through its
            // recordsets are committed or undone with them.
            dao::Database& area = AreaDb(**db);
            JobMark mark(**db, JobFormId, job.Section());
            if (r.exact) TakeMark(mark, r);
            // A run that has begun the movements goes on from them; the
            // totals were reset by its start.
            if (!r.resumed) {
                // The totals are reset whole, and the mark of an older run
                // with them, or not at all.
                FormTransaction reset(**db, JobFormId);
                job.Status("Inizializzazione...");
                job.Status(patrons + ": " + std::to_string((*db)->RecordCount(set)));
                (*db)->SqlExecute(JobFormId, "UPDATE " + patrons +
                                                 " SET U_TOTPRE=0, U_TOTLET=0, U_TOTSOLL=0, "
                                                 "U_LASTPRE=NULL");
                job.Status(books + ": ");
                (*db)->SqlExecute(JobFormId, "UPDATE " + books +
                                                 " SET TOTPRE=0, TOTLET=0, LASTPRE=NULL, "
                                                 "LASTLET=NULL");
                job.Status("Azzeramento COUNTERS...");
                (*db)->SqlExecute(JobFormId, "DELETE * FROM " + counters);
                // If an old mark outlived the reset, an interrupted run could resume from it with
                // totals at zero and never count the movements before it.
                mark.Clear();
                reset.Commit();
                // Follows the commit. A kill before the first movement is counted leaves position
                // 1 and no mark, so the next run simply resets again.
                MarkRunStarted(job, {{"LASTREC", vb::Variant(1)}, {"RECSDONE", vb::Variant(1)}});
            }
            job.Status("Elaborazione MOVIM in corso...");
            RecordPass pass{**db, job, set};
            pass.Count = r.count;
            const PassEnd end = pass.Run(r.resumed ? r.start : 1, [&] {
                r.current = pass.Current;
                r.count = pass.Count;
                dao::RecordsetPtr row = (*db)->GetRs(set);
                // What the desk counts at a delivery and at every renewal.
                const std::string flag = Text(row->Value("M_FLAG"));
                const std::string oldFlag = Text(row->Value("M_OLDFLAG"));
                // Either flag is enough, and a loan takes precedence over a reading: a row with
                // InLettura now and InPrestito before counts once, as a loan. InDeposito matters
                // only as the old flag.
                const bool loan = flag == circ::InPrestito || oldFlag == circ::InPrestito;
                const bool reading =
                    !loan && (flag == circ::InLettura || oldFlag == circ::InLettura ||
                              oldFlag == circ::InDeposito);
                const std::optional<double> delivered = FieldDate(row->Value("M_DATACON"));
                // Movements never delivered add nothing and write no mark; meeting them again
                // after a resume changes no total.
                if (!(loan || reading) || !delivered) return;
                // The delivery plus its renewals: M_TOTRIN 2 gives 3, a blank field gives 1.
                const auto times = static_cast<std::int32_t>(1 + Number(row->Value("M_TOTRIN")));
                const vb::Variant day(vb::Date{std::floor(*delivered)});
                // A reminded loan adds 1 to the patron's reminders, however many it had.
                const bool reminded = loan && !Text(row->Value("M_SOLLE")).empty();
                const std::string patron = Text(row->Value("M_CODICE"));
                const std::string inventory = Text(row->Value("M_NINVENT"));
                // Upper case brings different spellings of a library code together in one COUNTERS
                // row.
                const std::string library = vb::UCase(Text(row->Value("M_BIB")));

                // One transaction spans the patron, the book, the counter and the mark, so a
                // movement is counted in all of them or in none.
                FormTransaction trans(**db, JobFormId);
                // Seek works only on a table-type recordset with its index chosen first.
                dao::RecordsetPtr rs = area.OpenRecordset(patrons, dao::dbOpenTable);
                rs->SetIndex("CODICE");
                rs->Seek("=", {vb::Variant(patron)});
                // After a failed Seek there is no current record to edit. An unknown or blank
                // patron is passed over, but the book and the library are still counted.
                if (!patron.empty() && !rs->NoMatch()) {
                    rs->Edit();
                    const char* total = loan ? "U_TOTPRE" : "U_TOTLET";
                    rs->SetValue(total, vb::Variant(static_cast<std::int32_t>(
                                            Number(rs->Value(total)) + times)));
                    if (loan) {
                        const std::optional<double> last = FieldDate(rs->Value("U_LASTPRE"));
                        // Movements come in primary key order, not by date, so the latest day must
                        // be compared for: with 10 March stored, a delivery of 2 March changes
                        // nothing.
                        if (!last || std::floor(*delivered) > *last) rs->SetValue("U_LASTPRE", day);
                    }
                    if (reminded)
                        rs->SetValue("U_TOTSOLL", vb::Variant(static_cast<std::int32_t>(
                                                      Number(rs->Value("U_TOTSOLL")) + 1)));
                    rs->Update();
                }
                rs->Close();
                rs = area.OpenRecordset(books, dao::dbOpenTable);
                rs->SetIndex("INVENTARIO");
                rs->Seek("=", {vb::Variant(inventory)});
                if (!inventory.empty() && !rs->NoMatch()) {
                    rs->Edit();
                    // A loan and a reading differ only in the pair of fields they update, so both
                    // share the code below.
                    const char* total = loan ? "TOTPRE" : "TOTLET";
                    const char* last = loan ? "LASTPRE" : "LASTLET";
                    rs->SetValue(total, vb::Variant(static_cast<std::int32_t>(
                                            Number(rs->Value(total)) + times)));
                    const std::optional<double> before = FieldDate(rs->Value(last));
                    if (!before || std::floor(*delivered) > *before) rs->SetValue(last, day);
                    rs->Update();
                }
                rs->Close();
                if (!library.empty()) {
                    const vb::Variant year(
                        static_cast<std::int16_t>(vb::Year(std::floor(*delivered))));
                    rs = area.OpenRecordset(counters, dao::dbOpenTable);
                    rs->SetIndex("CODBIB");
                    // The values follow the order of the index fields, year first and then
                    // library, so each library has one row a year.
                    rs->Seek("=", {year, vb::Variant(library)});
                    const char* total = loan ? "TOTPRE" : "TOTLET";
                    if (rs->NoMatch()) {
                        rs->AddNew();
                        rs->SetValue("ANNO", year);
                        rs->SetValue("CODBIB", vb::Variant(library));
                        // Both totals start at 0 so that the one not counted here is not left
                        // Null; a first loan with two renewals gives TOTPRE 3 and TOTLET 0.
                        rs->SetValue("TOTPRE", vb::Variant(0));
                        rs->SetValue("TOTLET", vb::Variant(0));
                        rs->SetValue(total, vb::Variant(times));
                    } else {
                        rs->Edit();
                        rs->SetValue(total, vb::Variant(static_cast<std::int32_t>(
                                                Number(rs->Value(total)) + times)));
                    }
                    rs->Update();
                    rs->Close();
                }
                // Committed with the totals: if it were written afterwards, a kill in between
                // would make the next run add this movement a second time.
                mark.Write(pass.Current, pass.Count);
                trans.Commit();
            });
            r.current = pass.Current;
            r.count = pass.Count;
            suspended = end == PassEnd::Suspended;
            if (!suspended) EndClear(job, mark);
        } catch (...) {
            ErrSaveCurrent(std::string("DbMakeLoanTotals"));
            failed = true;
        }
        db.reset();
    }
    // Written after the database is closed. When the run finished, the keys are ignored and only
    // the interrupted flag is cleared.
    const std::string lost =
        EndCheckpoint(job, suspended || failed,
                      {{"LASTREC", vb::Variant(static_cast<long long>(r.current))},
                       {"RECSDONE", vb::Variant(static_cast<long long>(r.count))}});
    job.Finish();
    // Leaves before any closing text; a checkpoint that could not be saved has by then been logged
    // by WriteCheckpoint.
    if (failed) ErrRaise();
    if (suspended) return CloseJob(JobEnd::Suspended, Suspended, lost);
    return CloseJob(JobEnd::Finished, "Elaborazione conclusa");
}

} // namespace kora
