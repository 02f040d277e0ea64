#include "maintenance/FileJobs.h"

#include <filesystem>
#include <system_error>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "data/definition/DaoHelpers.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/JobFrame.h"
#include "platform/dao/Dao.h"
#include "platform/dao/LockFile.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "platform/win/Folders.h"

namespace kora {

namespace {

namespace fs = std::filesystem;

const char* LongJob = "L'operazione pu\xf2 richiedere molti minuti: \r\n"
                      "Assicurarsi che nessun altro stia utilizzando il database.\r\nConfermi?";

bool Confirm(const char* text) {
    return ShowMessage(text, mb::YesNo | mb::Question) == mb::IdYes;
}

// The short file jobs keep the console disabled with the hourglass on.
class ShortJob {
public:
    explicit ShortJob(const std::string& status) : m_console(JobConsoleHook()()) {
        BeginWait(false);
        m_console.SetStatus(status);
    }
    ~ShortJob() {
        EndWait();
        m_console.SetStatus("");
    }
    ShortJob(const ShortJob&) = delete;
    ShortJob& operator=(const ShortJob&) = delete;

private:
    JobConsole& m_console;
};

void RemoveQuietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// A stale lock file of a database nobody holds open.
void DropStaleLock(const std::string& databasePath) {
    if (!DbInUse(databasePath)) RemoveQuietly(EngineLockFile(databasePath));
}

// Puts a whole file in the database's place in one step: copied beside it
// under a working name first when it lies on another file system.
void TakePlace(const std::string& whole, const std::string& databasePath) {
    std::error_code ec;
    fs::rename(whole, databasePath, ec);
    if (!ec) return;
    const std::string near = TempFileName(FolderOf(databasePath), ".TMP");
    fs::copy_file(whole, near, fs::copy_options::overwrite_existing);
    fs::rename(near, databasePath);
    RemoveQuietly(whole);
}

std::string ProgramFolderPath() {
    std::string folder = win::ProgramFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

std::string EngineLockFile(const std::string& databasePath) {
    fs::path path(databasePath);
    return (path.parent_path() / (path.stem().string() + ".LDB")).string();
}

bool VersionBelow(const std::string& version, const std::string& than) {
    return vb::Val(version) < vb::Val(than);
}

void DbCompact(bool mute, bool tempPath) {
    const std::string path = CurrentDbPath();
    if (!mute && !Confirm(LongJob)) return;
    try {
        ShortJob wait("Compattazione in corso...");
        if (!tempPath) {
            dao::engine().CompactInPlace(path);
        } else {
            // The engine holds the database while it copies; the copy takes
            // its place only when whole.
            // A killed run's copy lies under a name no later run chooses.
            dao::engine().RemoveStaleCompactions(TempFolder());
            const std::string work = TempFileName(TempFolder(), ".MDB");
            RemoveQuietly(work);
            try {
                dao::engine().CompactDatabase(path, work);
                TakePlace(work, path);
            } catch (...) {
                RemoveQuietly(work);
                throw;
            }
        }
        DropStaleLock(path);
    } catch (...) {
        ErrSaveCurrent("DbCompact");
        ErrRaise();
    }
    ShowMessage("Elaborazione conclusa", mb::Information);
}

void DbRepair(bool mute, const std::string& scheduledFile) {
    std::string file = mute ? scheduledFile : CurrentDbPath();
    if (!mute || file.empty()) {
        const std::string folder = FolderOf(DbIni().Path);
        const std::string base = FileBaseName(DbIni().Path);
        file = GetFileName("Ripara database|*.mdb", 1,
                           base.empty() ? std::string("*.mdb") : Capitalize(base) + ".mdb", folder);
        if (file.empty()) {
            ShowMessage("Elaborazione conclusa", mb::Information);
            return;
        }
        if (!Confirm(LongJob)) return;
    }
    std::string lost;
    try {
        ShortJob wait("Recupero in corso...");
        for (const auto& loss : dao::engine().RepairDatabase(file))
            lost += "\r\n" + loss.table + ": " +
                    (loss.rows < 0 ? std::string("tabella non leggibile oltre un punto")
                                   : std::to_string(loss.rows) + " righe non recuperate");
        CurrentDbPath() = file;
    } catch (...) {
        ErrSaveCurrent("DbRepair");
        ErrRaise();
    }
    if (lost.empty())
        ShowMessage("Elaborazione conclusa", mb::Information);
    else
        ShowMessage("Elaborazione conclusa. Dati non recuperati:" + lost, mb::Exclamation);
}

bool DbSave(bool mute, bool localSave) {
    const std::string path = CurrentDbPath();
    if (!mute && !Confirm("Il salvataggio pu\xf2 richiedere molti minuti: \r\n"
                          "E' preferibile che nessun altro stia utilizzando il database.\r\n"
                          "Confermi?"))
        return true;
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        // Without a copy the job that asked for one must not run.
        ShowMessage("Copia di salvataggio non effettuata: il database " + path + " non esiste.",
                    mb::Critical);
        return true;
    }
    const std::string folder = localSave ? ProgramFolderPath() : FolderOf(path);
    const std::string name = FileBaseName(path);
    const std::string target = folder + name + "_BAK.MDB";
    const std::string lockTarget = folder + name + "_BAK.LDB";
    std::string shown;
    try {
        ShortJob wait("Salvataggio in corso...");
        // Copied under a working name, so a half copy never stands as the backup.
        const std::string work = target + ".TMP";
        {
            dao::LockFile hold(path, false);
            fs::copy_file(path, work, fs::copy_options::overwrite_existing);
        }
        fs::rename(work, target);
        shown = target;
        const std::string lock = EngineLockFile(path);
        if (fs::is_regular_file(lock, ec)) {
            fs::copy_file(lock, lockTarget, fs::copy_options::overwrite_existing);
            shown += " e " + lockTarget;
        }
    } catch (...) {
        ErrSaveCurrent("DbSave");
        RemoveQuietly(target + ".TMP");
        RemoveQuietly(target);
        RemoveQuietly(lockTarget);
        ErrRaise();
    }
    ShowMessage("Copia di salvataggio effettuata.\r\nDestinazione copia: " + shown,
                mb::Information);
    return false;
}

void DbFreeLocks() {
    JobFrame job("DBFREELOCKS", DbIni());
    const std::string path = CurrentDbPath();
    try {
        BeginWait(true);
        job.Start("Operazione in corso...", 0);
        if (DbInUse(path)) {
            // The stations at work keep the database; only the record locks
            // go. A lock file a station holds open at this moment stays: its
            // deletion is refused and passed over.
            const std::string base = PathNoExt(path);
            for (const char* ext : {".LK2", ".LCK"})
                KillFile(base + ext);
        } else {
            DbObj db;
            db.OpenDatabase(path, true);
            db.InitLock(true);
            db.ShutDown();
        }
    } catch (...) {
        ErrSaveCurrent("DBFreeLocks");
    }
    job.Finish();
    ErrRaise();
    ShowMessage("Elaborazione conclusa", mb::Information);
}

void DbConvert(bool mute) {
    const std::string path = CurrentDbPath();
    if (!mute && !Confirm(LongJob)) return;
    std::string work;
    try {
        ShortJob wait("Conversione in corso...");
        std::string version;
        {
            dao::DatabasePtr db = dao::engine().OpenDatabase(path, true, true);
            version = db->Version();
            db->Close();
        }
        if (VersionBelow(version, "3.0")) {
            work = TempFileName(FolderOf(path), ".MDB");
            RemoveQuietly(work);
            // The engine's copy carries every table, index and property.
            dao::engine().CompactDatabase(path, work, ";LANGID=0x0409;CP=1252;COUNTRY=0");
            TakePlace(work, path);
            work.clear();
            DropStaleLock(path);
        } else if (!mute) {
            ShowMessage("Il database non necessita di conversione");
        }
    } catch (...) {
        ErrSaveCurrent("DbConvert");
        if (!work.empty()) RemoveQuietly(work);
        ErrRaise();
    }
    ShowMessage("Elaborazione conclusa", mb::Information);
}

} // namespace kora
