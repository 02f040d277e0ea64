#pragma once
// What the database jobs of the console share beyond the job frame: the
// right to run the jobs that purge or delete, the job's own database object
// for the length of a run, the checkpoint keys written with their errors
// kept, and a closing text that says what really happened.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Hook.h"
#include "data/access/DbObj.h"
#include "maintenance/JobFrame.h"
#include "platform/vb/Variant.h"

namespace dao {
class Database;
class ExclusiveHold;
} // namespace dao

namespace kora {

// The operator the console works for: the profile of the shell's login and
// whether the database INI lets that profile maintain the database.
struct MaintenanceOperator {
    std::string Profile;
    bool Granted = false;
};
// The shell installs its login's answer; without it nobody is granted.
Hook<MaintenanceOperator()>& MaintenanceOperatorHook();

// Whether the operator's profile grants maintenance, asked without logging
// (a console greying its buttons).
bool OperatorGrantsMaintenance();

// The start check of the jobs that purge or delete: true when the
// operator's profile grants maintenance. The start and every refusal go to
// the database log; a refusal also shows why.
bool MayRunPurgingJob(const std::string& job);
// The same check made ahead of a job that makes its own (the console before
// starting it): a refusal is logged and shown, a start is left to the job.
bool MayStartPurgingJob(const std::string& job);
// The database log's line of a purging job's start, for a job that made its
// check with MayStartPurgingJob.
void LogPurgingJobStart(const std::string& job);

enum class JobEnd {
    Finished,   // every record handled
    Declined,   // a question was answered No: nothing was done
    Suspended,  // the operator stopped it; a checkpoint was written when the job keeps one
    Incomplete, // stopped or cut short without a checkpoint
    Refused,    // the profile does not grant maintenance
};

struct JobResult {
    JobEnd End = JobEnd::Finished;
    // The closing text shown to the operator ("" when nothing was shown).
    std::string Message;
    // The checkpoint could not be written: the text of the error.
    std::string CheckpointError;
};

// Shows the closing text with the information icon (the exclamation icon
// when the checkpoint was lost) and answers the result.
JobResult CloseJob(JobEnd end, std::string message, const std::string& checkpointError = {});

// The job's own database object on the job's file, the program's current
// one while it lives; closed (never raising) when it goes. An exclusive one
// is refused (3045) while another station has the file open, and keeps the
// other stations out until it goes.
class JobDatabase {
public:
    JobDatabase(const std::string& path, bool exclusive);
    ~JobDatabase();
    JobDatabase(const JobDatabase&) = delete;
    JobDatabase& operator=(const JobDatabase&) = delete;
    DbObj& operator*() { return *m_db; }
    DbObj* operator->() { return m_db.get(); }
    // A set that is closed with the database, whatever path the run takes.
    std::string& Keep(std::string set);

private:
    // Released last: the job's opens go first.
    std::unique_ptr<dao::ExclusiveHold> m_hold;
    std::shared_ptr<DbObj> m_db;
    DbObj* m_previous;
    std::vector<std::unique_ptr<std::string>> m_sets;
};

// A loader's commits on the connection of the form area it loads through
// (the editor's own) wait for no disk while it lives, as a job's do; at its
// end the file is synced and the connection waits again. Never raises.
class LoadCommits {
public:
    LoadCommits(DbObj& db, const std::string& formId);
    // A job's own database opened outside a database object.
    explicit LoadCommits(std::shared_ptr<dao::Database> db);
    ~LoadCommits();
    LoadCommits(const LoadCommits&) = delete;
    LoadCommits& operator=(const LoadCommits&) = delete;
    // Before the load's checkpoint is written: what it counts is on the disk.
    void Sync();

private:
    std::shared_ptr<dao::Database> m_db;
};

// Writes the checkpoint keys in order and then "INTERRUPTED" -1; answers ""
// or the text of the first write that failed (the rest are still tried).
std::string WriteCheckpoint(JobFrame& job,
                            const std::vector<std::pair<std::string, vb::Variant>>& keys);
// A job's end: the checkpoint when `keep` (suspended or failed), else the
// interrupted flag cleared; answers as WriteCheckpoint ("" when cleared).
std::string EndCheckpoint(JobFrame& job, bool keep,
                          const std::vector<std::pair<std::string, vb::Variant>>& keys);

// The start of a run that may be cut short by a kill: its checkpoint keys at
// the start position and "INTERRUPTED" -1, so that the next run offers to
// go on. Errors are ignored (logged); the console is not told, this being
// no stop.
void MarkRunStarted(JobFrame& job, const std::vector<std::pair<std::string, vb::Variant>>& keys);

// The tables of the database in the order of its table list.
std::vector<std::string> WorkTableNames(DbObj& db);
// 32000 "<name> non esiste" unless name is one of them (any case); the
// name as the list spells it.
std::string RequireTable(DbObj& db, const std::string& name);

// The form id under which the jobs open their sets.
inline constexpr const char* JobFormId = "MAINT";

// "L'operazione può richiedere molti minuti: " CR LF ... "Confermi?".
bool ConfirmLongJob(bool keepAway = true);

} // namespace kora
