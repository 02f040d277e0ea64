#include "maintenance/BudgetRegeneration.h"

#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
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
        return CloseJob(JobEnd::Declined, "Elaborazione annullata: nessun record elaborato.");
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
                if (!resuming)
                    (*db)->SqlExecute(JobFormId, "UPDATE " + budget + " SET RESIDUO=BUDGET");
                std::string& set =
                    db->Keep((*db)->OpenRecordset(JobFormId, acquisitions, 1, "PRIMARY"));
                const std::int32_t total = (*db)->RecordCount(set);
                RecordPass pass{**db, job, set};
                pass.Count = count;
                const PassEnd end = pass.Run(resuming ? start : 1, [&] {
                    current = pass.Current;
                    count = pass.Count;
                    job.Status(std::to_string(pass.Count) + "/" + std::to_string(total));
                    (*db)->RecEdit(set);
                    (*db)->GetBudget(set, false);
                    (*db)->RecSave(set, ChargeMode, true);
                    ++charged;
                });
                current = pass.Current;
                count = pass.Count;
                suspended = end == PassEnd::Suspended;
                noneLeft = end == PassEnd::NoneLeft;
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
    // A checkpoint past the last acquisition leaves nothing to charge: the
    // run is over, and the residuals are those of the earlier run.
    if (noneLeft)
        return CloseJob(JobEnd::Finished, "Nessuna acquisizione dopo il punto di ripresa: "
                                          "elaborazione conclusa senza modifiche.");
    return CloseJob(JobEnd::Finished,
                    "Elaborazione conclusa\r\nAcquisizioni elaborate: " + std::to_string(charged));
}

} // namespace kora
