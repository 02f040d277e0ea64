#include "maintenance/BudgetRegeneration.h"

#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/FormTransaction.h"
#include "maintenance/JobMark.h"
#include "maintenance/RecordPass.h"
#include "platform/vb/Error.h"

namespace kora {

namespace {

// No journal, counter or export entry (128); the residual of the line that
// GetBudget locked is charged (512).
constexpr std::int32_t ChargeMode = 128 | 512;

} // namespace

JobResult DbMakeBudget(const std::string& dbPath, JobArgs args) {
    JobFrame job("MAKEBUDGET", DbIni());
    bool resuming = false;
    std::int64_t start = 1, count = 1, current = 0;
    if (job.Interrupted()) {
        if (!args.Mute && !JobFrame::AskResume()) {
            job.WriteQuietly("INTERRUPTED", 0);
            return CloseJob(JobEnd::Declined,
                            "Ripresa rifiutata: il punto di ripresa \xe8 stato cancellato, "
                            "nessun record elaborato.");
        }
        count = job.ReadLong("RECSDONE");
        start = job.ReadLong("LASTREC");
        resuming = true;
    } else if (!args.Mute && !ConfirmLongJob()) {
        // Declining the confirmation ends the job there, without a word.
        return JobResult{JobEnd::Declined, {}, {}};
    }
    bool suspended = false, failed = false, noBudget = false, noneLeft = false;
    std::int64_t charged = 0;
    {
        std::unique_ptr<JobDatabase> db;
        try {
            job.Start("Rigenerazione budget in corso...", 0);
            db = std::make_unique<JobDatabase>(dbPath, true);
            const std::string budget = (*db)->BudgetName();
            const std::string acquisitions = (*db)->AcquiName();
            if (budget.empty() || acquisitions.empty()) {
                noBudget = true;
            } else {
                std::string& set =
                    db->Keep((*db)->OpenRecordset(JobFormId, acquisitions, 1, "PRIMARY"));
                JobMark mark(**db, JobFormId, job.Section());
                bool fromMark = false;
                if (resuming) {
                    const ResumePoint point = ResumeFrom(mark.Read(), start, count);
                    start = point.Start;
                    count = point.Count;
                    fromMark = point.FromMark;
                } else {
                    // The residuals are reset, and an older run's mark
                    // dropped, together.
                    FormTransaction reset(**db, JobFormId);
                    (*db)->SqlExecute(JobFormId, "UPDATE " + budget + " SET RESIDUO=BUDGET");
                    mark.Clear();
                    reset.Commit();
                    MarkRunStarted(job,
                                   {{"RECSDONE", vb::Variant(1)}, {"LASTREC", vb::Variant(1)}});
                }
                const std::int32_t total = (*db)->RecordCount(set);
                RecordPass pass{**db, job, set};
                pass.Count = count;
                const PassEnd end = pass.Run(resuming ? start : 1, [&] {
                    current = pass.Current;
                    count = pass.Count;
                    job.Status(std::to_string(pass.Count) + "/" + std::to_string(total));
                    // The charge and the mark that it was made go in together.
                    FormTransaction trans(**db, JobFormId);
                    (*db)->RecEdit(set);
                    (*db)->GetBudget(set, false);
                    (*db)->RecSave(set, ChargeMode, true);
                    mark.Write(pass.Current, pass.Count);
                    trans.Commit();
                    ++charged;
                });
                current = pass.Current;
                count = pass.Count;
                suspended = end == PassEnd::Suspended;
                // Past the last acquisition only because a run cut short
                // charged them all: that run is over.
                noneLeft = end == PassEnd::NoneLeft && !fromMark;
                if (!suspended && !noneLeft) EndClear(job, mark);
            }
        } catch (...) {
            ErrSaveCurrent(std::string("DbMakeBudget"));
            failed = true;
        }
        db.reset();
    }
    std::string lost;
    if (suspended || failed)
        lost = WriteCheckpoint(job, {{"LASTREC", vb::Variant(static_cast<long long>(current))},
                                     {"RECSDONE", vb::Variant(static_cast<long long>(count))}});
    else if (noneLeft)
        // A stored start past the last acquisition stays to be resumed.
        job.WriteQuietly("INTERRUPTED", -1);
    else
        job.WriteQuietly("INTERRUPTED", 0);
    job.Finish();
    if (failed) ErrRaise();
    if (noBudget) {
        if (args.Mute)
            WriteLog("DbMakeBudget: Impossibile identificare BUDGET.", true);
        else
            ShowMessage("Impossibile identificare BUDGET.", mb::Critical);
        return JobResult{JobEnd::Incomplete, "Impossibile identificare BUDGET.", {}};
    }
    if (suspended)
        return CloseJob(JobEnd::Suspended,
                        "Elaborazione sospesa: potr\xe0 essere ripresa dal punto raggiunto.", lost);
    // A checkpoint past the last acquisition leaves nothing to charge; it
    // is kept, and the residuals are those of the earlier run.
    if (noneLeft)
        return CloseJob(JobEnd::Incomplete, "Nessuna acquisizione dopo il punto di ripresa: "
                                            "elaborazione conclusa senza modifiche.");
    return CloseJob(JobEnd::Finished,
                    "Elaborazione conclusa\r\nAcquisizioni elaborate: " + std::to_string(charged));
}

} // namespace kora
