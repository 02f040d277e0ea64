/*
 * Runs a two-step build as one resumable job. RunBuild drives both public builds from a Build
 * description: it lets step 1 ask for its parameters, passes file names on through the sub-jobs'
 * checkpoint sections, then runs each step silently and judges it by the shared numeric result and
 * the section the sub-job left. The step number moves from 1 to 3, where 3 means both steps
 * succeeded, and is saved as PROCSTEP with a count so that a later run can continue.
 */
#include "maintenance/LocalDatabases.h"

#include <memory>
#include <string>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "maintenance/ArchiveExtraction.h"
#include "maintenance/BooksDump.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/DbObjBooksDump.h"
#include "maintenance/JobFrame.h"
#include "maintenance/TagConversion.h"

namespace kora {

namespace {

// One step of a local build: its sub-job and checkpoint section.
struct Step {
    const char* Section;
    std::function<void(JobArgs)> Run;
};

struct Build {
    const char* Section;
    Step Steps[2];
    // After the parameters of step 1: hands its file names to step 2.
    std::function<void(JobFrame&)> ShareNames;
    // The count shown: the sum of both steps, or the last step's.
    bool SumCounts;
    // Declined resume at this step: its temporary files go.
    std::function<void(JobFrame&, std::int64_t step)> Declined;
    const char* CountText;
    const char* Advice;
};

// A mute run resumes an interrupted build without asking. Like every resumed run it skips the
// parameter call and ShareNames, so the file names must already stand in the sub-jobs' sections.
// Errors are held until the checkpoint has been dealt with and raised after that.
void RunBuild(bool mute, const Build& b) {
    JobFrame job(b.Section, DbIni());
    TakeDialogResult();
    std::int64_t step = 1;
    std::int64_t firstCount = 0;
    std::int64_t count = 0;
    bool interrupted = false;
    bool silent = mute;
    bool asked = true; // the run did something the operator should hear of
    try {
        if (job.Interrupted()) {
            if (!mute && !JobFrame::AskResume()) {
                step = job.ReadLong("PROCSTEP");
                if (b.Declined) b.Declined(job, step);
                step = 4; // nothing to run
            } else {
                step = std::max<std::int64_t>(1, job.ReadLong("PROCSTEP"));
                // For a build that sums its counts, ADDED holds step 1's count, so a run resumed
                // at step 2 can still show the total.
                firstCount = job.ReadLong("ADDED");
                interrupted = true;
                silent = true;
            }
        } else if (!mute &&
                   ShowMessage("L'operazione pu\xf2 richiedere molti minuti: \r\nAssicurarsi che "
                               "nessun altro stia utilizzando il database.\r\nConfermi?",
                               mb::YesNo | mb::Question) != mb::IdYes) {
            return;
        }
        while (step <= 3) {
            if (step == 3) {
                // The test of step 2 took its result, so success is set again for the closing test
                // that shows the advice.
                SetDialogResult(3);
                interrupted = false;
                break;
            }
            const Step& s = b.Steps[step - 1];
            if (step == 1 && !silent) {
                JobArgs parms;
                parms.GetParms = true;
                s.Run(parms);
                if (TakeDialogResult() != 3) {
                    // The parameters were not given: nothing ran.
                    asked = false;
                    break;
                }
                if (b.ShareNames) b.ShareNames(job);
            }
            // On a resumed build the first sub-job run must pick up its own checkpoint; a step
            // reached after it starts afresh, because interrupted has been reset by then.
            job.WriteOther(s.Section, "INTERRUPTED", interrupted ? "-1" : "0");
            JobArgs run;
            run.Mute = true;
            run.External = true;
            s.Run(run);
            const JobFrame sub(s.Section, DbIni());
            const bool left = sub.Interrupted();
            const std::int64_t added = sub.ReadLong("ADDED");
            if (step == 1) firstCount = added;
            count = added;
            if (left) {
                interrupted = true;
                break;
            }
            // Neither interrupted nor successful: the build ends without a resume point, and step
            // 2 is not tried after an unsuccessful step 1.
            if (TakeDialogResult() != 3) {
                interrupted = false;
                break;
            }
            interrupted = false;
            ++step;
        }
    } catch (...) {
        ErrSaveCurrent(b.Section);
        // A failure counts as an interruption, so the next run can go on from the same step.
        interrupted = true;
    }
    const bool done = step == 3 && !interrupted;
    // From here the build's own section alone records the interruption; the sub-job's mark is set
    // again when the build resumes.
    for (const Step& s : b.Steps)
        job.WriteOther(s.Section, "INTERRUPTED", vb::Variant(false));
    bool written = true;
    try {
        job.Write("INTERRUPTED", interrupted ? "-1" : "0");
        job.Write("PROCSTEP", std::to_string(std::min<std::int64_t>(step, 3)));
        job.Write("ADDED", std::to_string(b.SumCounts ? firstCount : count));
    } catch (...) {
        written = false;
        ErrClear();
    }
    if (interrupted && written) job.CheckpointWritten();
    job.Finish();
    ErrRaise();
    if (!asked) return;
    if (!written) {
        ShowMessage("Impossibile aggiornare il punto di ripresa in " + DbIni().Path,
                    mb::Exclamation);
        return;
    }
    if (step == 4) {
        ShowMessage("Elaborazione interrotta annullata: la prossima esecuzione riparte "
                    "dall'inizio.",
                    mb::Information);
        return;
    }
    // During step 1 both counters hold the same number, so only one is used. For example, 100
    // records from step 1 and 40 from step 2 show 140, while a stop after 30 in step 1 shows 30.
    const std::int64_t shown = b.SumCounts ? firstCount + (step > 1 ? count : 0) : count;
    if (interrupted) {
        ShowMessage("Elaborazione sospesa: potr\xe0 essere ripresa.\r\n" +
                        std::string(b.CountText) + std::to_string(shown),
                    mb::Information);
        return;
    }
    ShowMessage("Elaborazione conclusa\r\n" + std::string(b.CountText) + std::to_string(shown),
                mb::Information);
    if (done && TakeDialogResult() == 3) ShowMessage(b.Advice, mb::Information);
}

} // namespace

LocalSubJobs ProgramLocalSubJobs() {
    LocalSubJobs jobs;
    jobs.Extr2Dat = [](JobArgs a) { DbExtr2Dat(a); };
    jobs.Dat2Tag = [](JobArgs a) { DbDat2Tag(a); };
    jobs.BooksDump = [](JobArgs a) {
        // The dump gets its own connection, made current only once it is open. The previous object
        // is put back before this one shuts down, so the current pointer never names a closed
        // connection, and a saved error is raised only after both.
        auto db = std::make_shared<DbObj>();
        DbObj* previous = CurrentDbObj();
        try {
            db->OpenDatabase(CurrentDbPath());
            SetCurrentDbObj(db.get());
            DbObjBooksDump source(*db);
            DbScaricaLibri(source, a);
        } catch (...) {
            ErrSaveCurrent("DbScaricaLibri");
        }
        SetCurrentDbObj(previous);
        IgnoreErrors([&] { db->ShutDown(); });
        ErrRaise();
    };
    return jobs;
}

void DbMakeLocal(bool mute, const LocalSubJobs& jobs) {
    Build b{"MAKELOCAL",
            {{"EXTR2DAT", jobs.Extr2Dat}, {"EXPORTLIBRI", jobs.BooksDump}},
            [](JobFrame& job) {
                // Both steps write the same dump.
                job.WriteOther("EXPORTLIBRI", "FILENAME",
                               JobFrame("EXTR2DAT", DbIni()).ReadText("FILENAME"));
            },
            true,
            [](JobFrame&, std::int64_t step) {
                if (step == 2) KillFile(JobFrame("EXTR2DAT", DbIni()).ReadText("TMPFILTER"));
            },
            "Records aggiunti: ",
            "ATTENZIONE: eseguire la procedura NIDEX per poter essere consultare la base dati "
            "locale"};
    RunBuild(mute, b);
}

void DbMakeLocal40(bool mute, const LocalSubJobs& jobs) {
    Build b{"MAKELOCAL40",
            {{"EXPORTLIBRI", jobs.BooksDump}, {"DAT2TAG", jobs.Dat2Tag}},
            [](JobFrame& job) {
                // Step 2 reads the dump that step 1 writes and names its output after it:
                // LIBRI.DAT gives LIBRI.TAG.
                const std::string dat = JobFrame("EXPORTLIBRI", DbIni()).ReadText("FILENAME");
                job.WriteOther("DAT2TAG", "DATNAME", dat);
                job.WriteOther("DAT2TAG", "FILENAME", PathNoExt(dat) + ".TAG");
            },
            false,
            {},
            "Records processati: ",
            "ATTENZIONE: eseguire la procedura di IMPORT per poter essere consultare la base dati "
            "locale"};
    RunBuild(mute, b);
}

} // namespace kora
