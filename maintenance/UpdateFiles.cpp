#include "maintenance/UpdateFiles.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/RetryPauses.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOpen.h"
#include "data/definition/DbOptions.h"
#include "data/definition/StationStore.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/JobFrame.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"
#include "platform/win/SharedFile.h"

namespace kora {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void CannotSave() {
    vb::Raise(ErrGeneral, "DbSaveAggio", "Impossibile salvare");
}

bool OpenAlone(win::SharedFile& file, const std::string& path, win::FileCreation creation,
               std::uint32_t retry = 0) {
    auto attempt = [&] {
        return file.Open(path, win::FileAccess::ReadWrite, win::FileShare::DenyReadWrite,
                         creation) == 0;
    };
    return retry ? RetryFor(retry, attempt) : attempt();
}

// A program path as the file system names it.
fs::path Native(const std::string& path) {
    return win::ResolvePathNoCase(path);
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(Native(path), ec);
}

// A save's state in its section, for the run after one cut short:
// TAKEN, the journals taken away and not yet in an update file, in the
// order taken; STAGED, the new update file being written beside its
// target; DELIVER, the target, once STAGED holds everything.
std::string Joined(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths)
        text += (text.empty() ? "" : "|") + path;
    return text;
}

// The taken journals still on disc. One recorded but missing was never
// taken: the run ended between recording and renaming it.
std::vector<std::string> TakenJournals(const JobFrame& job, const std::string& folder) {
    std::vector<std::string> found;
    const std::string text = job.ReadText("TAKEN");
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t bar = text.find('|', from);
        if (bar == std::string::npos) bar = text.size();
        const std::string path = text.substr(from, bar - from);
        // Only the journal's own folder: the value is read back from a file.
        if (!path.empty() && FolderOf(path) == folder && Exists(path)) found.push_back(path);
        from = bar + 1;
    }
    return found;
}

// A save holds its staged file from before it takes the journal until the
// file is recorded whole: while it does, its state is not this run's to mend.
bool SaveRunningElsewhere(const JobFrame& job) {
    const std::string staged = job.ReadText("STAGED");
    if (staged.empty() || !Exists(staged)) return false;
    win::SharedFile probe;
    return !OpenAlone(probe, staged, win::FileCreation::OpenExisting);
}

// Puts a whole staged update file in place and deletes the journals it
// holds; a staged file not yet whole is deleted. True when a delivery
// was completed.
bool CompleteDelivery(const JobFrame& job) {
    const std::string target = job.ReadText("DELIVER");
    const std::string staged = job.ReadText("STAGED");
    std::error_code ec;
    if (target.empty()) {
        if (!staged.empty()) {
            fs::remove(Native(staged), ec);
            job.Write("STAGED", "");
        }
        return false;
    }
    if (Exists(staged)) {
        fs::rename(Native(staged), Native(target), ec);
        if (ec) CannotSave();
    }
    const std::string text = job.ReadText("TAKEN");
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t bar = text.find('|', from);
        if (bar == std::string::npos) bar = text.size();
        fs::remove(Native(text.substr(from, bar - from)), ec);
        from = bar + 1;
    }
    job.Write("TAKEN", "");
    job.Write("STAGED", "");
    job.Write("DELIVER", "");
    return true;
}

// Appends the whole of `from`, read from its start, in blocks; the
// console hears of every block.
void CopyAll(win::SharedFile& from, win::SharedFile& to, JobFrame& job, std::int64_t& blocks) {
    if (!from.Seek(0)) CannotSave();
    char buffer[4096];
    std::size_t read = 0;
    for (;;) {
        job.Console().OnStep(++blocks);
        if (!from.Read(buffer, sizeof buffer, &read)) CannotSave();
        if (read == 0) break;
        if (!to.Write(buffer, read)) CannotSave();
    }
}

// The journal of a catalogue on a server, kept in its tables: the save
// takes it into a local file like a file's journal, and the rest of the
// save is the same.
class ServerJournal {
public:
    explicit ServerJournal(const std::string& path) {
        if (CatalogueServerConnect(path).empty() && dao::engine().ServerCatalogue(path).empty() &&
            dao::engine().FileServer().empty())
            return;
        m_db = dao::engine().OpenDatabase(path);
        if (m_db->OnServer()) m_store = StationStore::For(m_db);
    }
    ~ServerJournal() {
        m_store.reset();
        try {
            if (m_db) m_db->Close();
        } catch (...) {
        }
    }
    ServerJournal(const ServerJournal&) = delete;
    ServerJournal& operator=(const ServerJournal&) = delete;
    StationStore* Store() const { return m_store.get(); }

private:
    dao::DatabasePtr m_db;
    std::unique_ptr<StationStore> m_store;
};

// A journal taken from the server is written beside its taken name and
// renamed to it once the server has emptied the journal into it.
std::string StagingOf(const std::string& taken) {
    return PathNoExt(taken) + ".TAK";
}

// A take from the server cut short (TAKING, its taken name): its file put
// in place when the server's transaction emptied the journal into it,
// else deleted, the journal being still whole on the server.
void MendTake(const JobFrame& job, StationStore& store, const std::string& folder) {
    const std::string taking = job.ReadText("TAKING");
    if (taking.empty()) return;
    if (FolderOf(taking) == folder) {
        const std::string staging = StagingOf(taking);
        std::error_code ec;
        if (Exists(staging)) {
            if (store.Taken(taking, false)) {
                fs::rename(Native(staging), Native(taking), ec);
                if (ec) CannotSave();
            } else {
                fs::remove(Native(staging), ec);
            }
        }
        store.Taken(taking, true);
    }
    job.Write("TAKING", "");
}

// Takes the server's journal into a new taken journal; false when it was
// empty. The name is recorded before the server's transaction and the
// file is in place before the record of the take is forgotten, so that a
// run cut short anywhere leaves the changes either on the server or in the
// taken file, never in both.
bool TakeFromServer(const JobFrame& job, StationStore& store, const std::string& folder,
                    std::vector<std::string>& taken) {
    const std::string temporary = TempFileName(folder, ".TMP");
    if (temporary.empty()) CannotSave();
    std::error_code ec;
    fs::remove(Native(temporary), ec);
    const std::string staging = StagingOf(temporary);
    taken.push_back(temporary);
    job.Write("TAKEN", Joined(taken));
    job.Write("TAKING", temporary);
    const bool took = store.TakeJournal(temporary, [&](const std::string& bytes) {
        win::SharedFile file;
        if (!OpenAlone(file, staging, win::FileCreation::CreateAlways)) CannotSave();
        if (!file.Write(bytes.data(), bytes.size()) || !file.Flush()) CannotSave();
    });
    if (took) {
        fs::rename(Native(staging), Native(temporary), ec);
        if (ec) CannotSave();
    } else {
        fs::remove(Native(staging), ec);
        taken.pop_back();
        job.Write("TAKEN", Joined(taken));
    }
    store.Taken(temporary, true);
    job.Write("TAKING", "");
    return took;
}

} // namespace

std::string JournalOfFile(const std::string& databasePath) {
    return PathNoExt(databasePath) + ".R&V";
}

void DbSaveAggio() {
    if (!DbOptions().QLog || CurrentDbPath().empty()) return;
    const std::string journal = JournalOfFile(CurrentDbPath());
    const std::string folder = FolderOf(journal);
    JobFrame job("SAVEAGGIO", DbIni());
    if (SaveRunningElsewhere(job)) CannotSave();
    const ServerJournal server(CurrentDbPath());
    StationStore* const store = server.Store();
    if (store) MendTake(job, *store, folder);
    // A run that did not end: its update file put in place when it was
    // written whole, else its taken journals delivered first by this one.
    const bool completed = CompleteDelivery(job);
    std::vector<std::string> taken = TakenJournals(job, folder);
    const bool pending = store ? !store->ReadJournal(false).empty() : Exists(journal);
    if (!pending && taken.empty()) {
        ShowMessage(completed ? "Elaborazione conclusa" : "Nessun aggiornamento da scaricare",
                    completed ? mb::Information : mb::OkOnly);
        return;
    }
    std::string proposed = ReadIni("SETTINGS", "UPDATEOUTFILE", std::string(), DbIni());
    proposed = proposed.substr(0, proposed.find('\0'));
    if (proposed.empty()) proposed = PathNoExt(CurrentDbPath()) + ".Agg";
    const std::string target =
        GetFileName("Aggiornamento|*.AGG", 2, FileNameOf(proposed), FolderOf(proposed));
    if (target.empty()) return;
    WriteIni("SETTINGS", "UPDATEOUTFILE", target, DbIni());
    bool overwrite = true;
    if (Exists(target))
        overwrite = ShowMessage(target + " gi\xe0 presente: elimino?",
                                mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes;

    BeginWait(true);
    job.Start("Operazione in corso...", 0);
    win::SharedFile semaphore;
    win::SharedFile out;
    win::SharedFile staged;
    std::string stagedPath;
    bool holdingServer = false;
    try {
        if (store ? !store->HoldSemaphore()
                  : !OpenAlone(semaphore, folder + "SEMAFORO1.DAT", win::FileCreation::OpenAlways,
                               3000))
            CannotSave();
        holdingServer = store != nullptr;
        // The update file is written whole beside itself and put in place
        // in one rename, so that a run cut short leaves it as it was.
        if (!OpenAlone(out, target, win::FileCreation::OpenAlways)) CannotSave();
        stagedPath = TempFileName(FolderOf(target), ".TMP");
        if (stagedPath.empty()) CannotSave();
        job.Write("STAGED", stagedPath);
        if (!OpenAlone(staged, stagedPath, win::FileCreation::CreateAlways)) CannotSave();
        win::SharedFile live;
        if (store) {
            if (TakeFromServer(job, *store, folder, taken)) {
                job.CheckpointWritten();
                if (!OpenAlone(live, taken.back(), win::FileCreation::OpenExisting)) CannotSave();
            }
            store->ReleaseSemaphore();
            holdingServer = false;
        } else if (Exists(journal)) {
            const std::string temporary = TempFileName(folder, ".TMP");
            if (temporary.empty()) CannotSave();
            std::error_code ec;
            fs::remove(Native(temporary), ec);
            // Recorded before the rename: whatever happens next, the next
            // run knows this journal was taken.
            taken.push_back(temporary);
            job.Write("TAKEN", Joined(taken));
            fs::rename(Native(journal), Native(temporary));
            job.CheckpointWritten();
            if (!OpenAlone(live, temporary, win::FileCreation::OpenExisting)) CannotSave();
        }
        semaphore.Close();
        std::int64_t blocks = 0;
        if (!overwrite) CopyAll(out, staged, job, blocks);
        for (const std::string& path : taken) {
            win::SharedFile file;
            if (path == taken.back() && live.IsOpen())
                file = std::move(live);
            else if (!OpenAlone(file, path, win::FileCreation::OpenExisting))
                CannotSave();
            CopyAll(file, staged, job, blocks);
        }
        if (!staged.Flush()) CannotSave();
        // The file opened, whatever the case of the name chosen, keeps its
        // permissions for the stations that read it.
        const std::string opened = win::ProgramPath(out.NativePath());
        out.Close();
        std::error_code ec;
        const fs::perms perms = fs::status(Native(opened), ec).permissions();
        if (!ec) fs::permissions(Native(stagedPath), perms, ec);
        // Recorded whole while still held, so that a save started meanwhile
        // elsewhere never takes it for a half-written one.
        job.Write("DELIVER", opened);
        job.CheckpointWritten();
        staged.Close();
        CompleteDelivery(job);
    } catch (...) {
        ErrSaveCurrent("DbSaveAggio");
        if (holdingServer) store->ReleaseSemaphore();
        staged.Close();
        if (!stagedPath.empty() && job.ReadText("DELIVER").empty()) {
            std::error_code ec;
            fs::remove(Native(stagedPath), ec);
            job.WriteQuietly("STAGED", "");
        }
        std::vector<std::string> pending;
        for (const std::string& path : taken)
            if (Exists(path)) pending.push_back(path);
        if (!pending.empty()) {
            std::string names;
            for (const std::string& path : pending)
                names += (names.empty() ? "" : ", ") + path;
            ErrState().Description +=
                "\r\nScarico non completato\r\nAggiornamenti pendenti in " + names;
        }
    }
    semaphore.Close();
    staged.Close();
    out.Close();
    job.Finish();
    if (ErrState().Number != 0) ErrRaise();
    ShowMessage("Elaborazione conclusa", mb::Information);
}

namespace {

// The update files ("*.AGG", any case) of the folder of chosen, in the
// order of their names.
std::vector<std::string> UpdateFilesBeside(const std::string& chosen) {
    const fs::path native = Native(chosen);
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(native.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && vb::UCase(name.substr(name.size() - 4)) == ".AGG")
            names.push_back(win::ProgramPath(name));
    }
    // The order of the names' character codes, as the program spells them.
    std::sort(names.begin(), names.end());
    const std::string folder = FolderOf(chosen);
    std::vector<std::string> files;
    for (const std::string& name : names)
        files.push_back(folder + name);
    return files;
}

} // namespace

void DbLoadAggio() {
    if (!DbOptions().QLog) return;
    std::string proposed = ReadIni("SETTINGS", "UPDATEINFILE", std::string(), DbIni());
    proposed = proposed.substr(0, proposed.find('\0'));
    if (proposed.empty()) proposed = PathNoExt(CurrentDbPath()) + ".Agg";
    const std::string chosen =
        GetFileName("Aggiornamento|*.AGG", 1, FileNameOf(proposed), FolderOf(proposed));
    if (chosen.empty()) return;
    if (!Exists(chosen)) {
        ShowMessage("Nessun aggiornamento da caricare");
        return;
    }
    WriteIni("SETTINGS", "UPDATEINFILE", chosen, DbIni());
    JobFrame job("LOADAGGIO", DbIni());
    BeginWait(true);
    job.Start("Operazione in corso...", 0);
    DbObj* previous = CurrentDbObj();
    std::string unfinished;
    try {
        auto db = std::make_shared<DbObj>();
        db->JobCommits(true);
        db->OpenDatabase(CurrentDbPath());
        SetCurrentDbObj(db.get());
        // Every update file of the folder, in the order of their names; the
        // replay takes only the tables and fields the database has.
        for (const std::string& file : UpdateFilesBeside(chosen)) {
            job.Status("Processing " + FileNameOf(file) + "...");
            db->LogDb_Read(file);
            // A file read to its end is gone; one that is not stops the run,
            // so that the later ones never come before it.
            if (Exists(file)) {
                unfinished = file;
                break;
            }
        }
        job.Status("");
        db->ShutDown();
    } catch (...) {
        ErrSaveCurrent("DbLoadAggio");
    }
    SetCurrentDbObj(previous);
    job.Finish();
    ErrRaise();
    ShowMessage(unfinished.empty() ? "Elaborazione conclusa"
                                   : "Aggiornamento caricato solo in parte: il file " + unfinished +
                                         " resta da completare.",
                mb::Information);
}

} // namespace kora
