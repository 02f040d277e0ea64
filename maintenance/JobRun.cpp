/*
 * Carries the steps shared by the database jobs: the check of the operator's right, the job's own
 * database object, the checkpoint writes and the closing message. A job asks MayRunPurgingJob if
 * it needs the right, opens a JobDatabase, notes its start with MarkRunStarted, closes the
 * database, then hands the answer of EndCheckpoint to CloseJob. Clean-up and checkpoint code runs
 * while a job's error may be waiting to be raised, so it puts the shared error state back when it
 * ends.
 */
#include "maintenance/JobRun.h"

#include <filesystem>

#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/definition/DbOpen.h"
#include "data/definition/Owners.h"
#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/LockFile.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

namespace kora {

namespace {

// The error being reported survives the clean-up steps.
struct KeepErrorState {
    ErrStateRecord saved = ErrState();
    ~KeepErrorState() { ErrState() = saved; }
};

} // namespace

// The hook is built on the first call, so it can be used whatever the order in which static
// objects are set up; it is returned by reference so that an answer can be installed in it.
Hook<MaintenanceOperator()>& MaintenanceOperatorHook() {
    static Hook<MaintenanceOperator()> hook([] { return MaintenanceOperator{}; });
    return hook;
}

bool OperatorGrantsMaintenance() {
    return MaintenanceOperatorHook()().Granted;
}

namespace {

std::string OperatorName(const MaintenanceOperator& op) {
    return op.Profile.empty() ? std::string("(nessun profilo)") : op.Profile;
}

} // namespace

bool MayStartPurgingJob(const std::string& job) {
    // Asked once and kept, so that the profile named in the log is the one that was checked.
    const MaintenanceOperator op = MaintenanceOperatorHook()();
    if (op.Granted) return true;
    WriteLog(job + ": rifiutato al profilo " + OperatorName(op) + " senza diritto di manutenzione",
             true);
    ShowMessage("La manutenzione richiede un profilo abilitato: eseguire il login con un "
                "profilo di manutenzione.",
                mb::Critical);
    return false;
}

void LogPurgingJobStart(const std::string& job) {
    WriteLog(job + ": avviato dal profilo " + OperatorName(MaintenanceOperatorHook()()), true);
}

bool MayRunPurgingJob(const std::string& job) {
    if (!MayStartPurgingJob(job)) return false;
    LogPurgingJobStart(job);
    return true;
}

std::string EndCheckpoint(JobFrame& job, bool keep,
                          const std::vector<std::pair<std::string, vb::Variant>>& keys) {
    if (keep) return WriteCheckpoint(job, keys);
    // Only the flag is written; position keys from an earlier checkpoint stay in the section. The
    // empty answer tells CloseJob that no checkpoint was lost.
    job.WriteQuietly("INTERRUPTED", 0);
    return {};
}

JobResult CloseJob(JobEnd end, std::string message, const std::string& checkpointError) {
    JobResult result;
    result.End = end;
    result.CheckpointError = checkpointError;
    // Added before the text is stored, so that result.Message equals what is shown; an error alone
    // is enough to show a message.
    if (!checkpointError.empty())
        message += "\r\nATTENZIONE: punto di ripresa non salvato (" + checkpointError + ")";
    result.Message = message;
    if (!message.empty())
        ShowMessage(message, checkpointError.empty() ? mb::Information : mb::Exclamation);
    return result;
}

JobDatabase::JobDatabase(const std::string& path, bool exclusive)
    : m_db(std::make_shared<DbObj>()), m_previous(CurrentDbObj()) {
    // Exclusive against the other stations only: the job's own form areas
    // open the file again, and they share the hold. A catalogue on a server
    // has no lock file to hold.
    if (exclusive && CatalogueServerConnect(path).empty()) {
        const std::string native = win::ResolvePathNoCase(path);
        std::error_code ec;
        // The error_code overload does not throw: a path that cannot be examined just gets no
        // hold, and OpenDatabase below deals with it.
        if (!native.empty() && std::filesystem::is_regular_file(native, ec))
            m_hold = std::make_unique<dao::ExclusiveHold>(native);
    }
    m_db->JobCommits(true);
    m_db->OpenDatabase(path, false);
    // Done last: if the open raises, the destructor does not run, and the previous object is still
    // the current one.
    SetCurrentDbObj(m_db.get());
}

// Sets are closed before the database, and each step ignores its own errors so that the next still
// runs. The previous object becomes current again, so nested JobDatabase objects must end in
// reverse order.
JobDatabase::~JobDatabase() {
    KeepErrorState keep;
    for (auto& set : m_sets)
        IgnoreErrors([&] { m_db->CloseRecordset(*set); });
    IgnoreErrors([&] { m_db->ShutDown(); });
    SetCurrentDbObj(m_previous);
}

LoadCommits::LoadCommits(DbObj& db, const std::string& formId) {
    IgnoreErrors([&] {
        std::shared_ptr<Owners> area = db.FormArea(formId);
        if (!area || !area->MyDb) return;
        area->MyDb->Conn().CommitWithoutSync();
        // Set only after the switch succeeded; otherwise the destructor and Sync find no database
        // and do nothing.
        m_db = area->MyDb;
    });
}

LoadCommits::LoadCommits(std::shared_ptr<dao::Database> db) {
    IgnoreErrors([&] {
        if (!db) return;
        db->Conn().CommitWithoutSync();
        m_db = std::move(db);
    });
}

LoadCommits::~LoadCommits() {
    if (!m_db) return;
    KeepErrorState keep;
    // Synced before the connection goes back to waiting commits; the two steps are guarded apart,
    // so a failed sync does not prevent the second.
    IgnoreErrors([&] { m_db->Conn().Sync(); });
    IgnoreErrors([&] { m_db->Conn().CommitWithoutSync(false); });
}

void LoadCommits::Sync() {
    // An error passes through here, unlike in the constructors and destructor, so the caller does
    // not go on to write a checkpoint.
    if (m_db) m_db->Conn().Sync();
}

std::string& JobDatabase::Keep(std::string set) {
    // Each string has its own allocation, so references handed out earlier stay valid when the
    // vector grows; DbMakeStoria holds two at once.
    m_sets.push_back(std::make_unique<std::string>(std::move(set)));
    return *m_sets.back();
}

std::string WriteCheckpoint(JobFrame& job,
                            const std::vector<std::pair<std::string, vb::Variant>>& keys) {
    KeepErrorState keep;
    std::string failure;
    auto write = [&](const std::string& key, const vb::Variant& value) {
        try {
            job.Write(key, value);
        } catch (const std::exception& e) {
            if (failure.empty()) failure = key + ": " + e.what();
            ErrClear(true);
        } catch (...) {
            if (failure.empty()) failure = key;
            ErrClear(true);
        }
    };
    for (const auto& [key, value] : keys)
        write(key, value);
    // Written after the position keys, and even when one of them failed; CheckpointWritten is
    // called only if every write succeeded.
    write("INTERRUPTED", vb::Variant(-1));
    if (failure.empty())
        job.CheckpointWritten();
    else
        WriteLog(job.Section() + ": punto di ripresa non salvato (" + failure + ")", true);
    return failure;
}

void MarkRunStarted(JobFrame& job, const std::vector<std::pair<std::string, vb::Variant>>& keys) {
    KeepErrorState keep;
    std::string failure;
    // The write stands first in the condition, so it is tried for every key; with the operands
    // swapped, the first failure would skip the remaining keys.
    for (const auto& entry : keys)
        if (!IgnoreErrors([&] { job.Write(entry.first, entry.second); }) && failure.empty())
            failure = entry.first;
    if (!IgnoreErrors([&] { job.Write("INTERRUPTED", vb::Variant(-1)); }) && failure.empty())
        failure = "INTERRUPTED";
    if (!failure.empty())
        WriteLog(job.Section() + ": avvio non registrato (" + failure + ")", true);
}

std::vector<std::string> WorkTableNames(DbObj& db) {
    std::vector<std::string> names;
    for (const StringsRef& item : db.Work_Tables())
        if (item) names.push_back(item->Name);
    return names;
}

// Only the name asked for is trimmed: " movim " finds "MOVIM" and answers the list's spelling.
// Without a match the raise ends the function.
std::string RequireTable(DbObj& db, const std::string& name) {
    for (const std::string& table : WorkTableNames(db))
        if (vb::UCase(table) == vb::UCase(vb::Trim(name))) return table;
    vb::Raise(ErrGeneral, "RequireTable", name + " non esiste");
}

bool ConfirmLongJob(bool keepAway) {
    return ShowMessage(std::string("L'operazione pu\xf2 richiedere molti minuti: \r\n") +
                           (keepAway ? "Assicurarsi che nessun altro stia utilizzando il database."
                                     : "E' preferibile che nessun altro stia utilizzando il "
                                       "database.") +
                           "\r\nConfermi?",
                       mb::YesNo | mb::Question) == mb::IdYes;
}

} // namespace kora
