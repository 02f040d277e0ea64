#include "maintenance/UpdateFiles.h"

#include <filesystem>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/RetryPauses.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/JobFrame.h"
#include "platform/vb/Strings.h"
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

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

std::string JournalOfFile(const std::string& databasePath) {
    return PathNoExt(databasePath) + ".R&V";
}

void DbSaveAggio() {
    if (!DbOptions().QLog || CurrentDbPath().empty()) return;
    const std::string journal = JournalOfFile(CurrentDbPath());
    if (!Exists(journal)) {
        ShowMessage("Nessun aggiornamento da scaricare");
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

    JobFrame job("SAVEAGGIO", DbIni());
    BeginWait(true);
    job.Start("Operazione in corso...", 0);
    win::SharedFile semaphore;
    win::SharedFile taken;
    win::SharedFile out;
    std::string temporary;
    bool renamed = false;
    try {
        if (!OpenAlone(semaphore, FolderOf(journal) + "SEMAFORO1.DAT",
                       win::FileCreation::OpenAlways, 3000))
            CannotSave();
        temporary = TempFileName(FolderOf(journal), ".TMP");
        std::error_code ec;
        fs::remove(temporary, ec);
        if (!OpenAlone(out, target,
                       overwrite ? win::FileCreation::CreateAlways : win::FileCreation::OpenAlways))
            CannotSave();
        if (!overwrite) out.SeekToEnd();
        fs::rename(journal, temporary);
        renamed = true;
        if (!OpenAlone(taken, temporary, win::FileCreation::OpenExisting)) CannotSave();
        semaphore.Close();
        char buffer[4096];
        std::size_t read = 0;
        while (taken.Read(buffer, sizeof buffer, &read) && read > 0)
            if (!out.Write(buffer, read)) CannotSave();
    } catch (...) {
        ErrSaveCurrent("DbSaveAggio");
        if (renamed) {
            ErrState().Description +=
                "\r\nScarico non completato\r\nAggiornamenti pendenti in " + temporary;
        }
    }
    semaphore.Close();
    taken.Close();
    out.Close();
    job.Finish();
    if (ErrState().Number != 0) ErrRaise();
    std::error_code ec;
    fs::remove(temporary, ec);
    ShowMessage("Elaborazione conclusa", mb::Information);
}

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
    bool whole = false;
    try {
        auto db = std::make_shared<DbObj>();
        db->OpenDatabase(CurrentDbPath());
        SetCurrentDbObj(db.get());
        // Only the file the operator chose: other update files of its
        // folder may belong to other databases.
        job.Status("Processing " + FileNameOf(chosen) + "...");
        db->LogDb_Read(chosen);
        // A file read to its end is gone.
        whole = !Exists(chosen);
        job.Status("");
        db->ShutDown();
    } catch (...) {
        ErrSaveCurrent("DbLoadAggio");
    }
    SetCurrentDbObj(previous);
    job.Finish();
    ErrRaise();
    ShowMessage(whole ? "Elaborazione conclusa"
                      : "Aggiornamento caricato solo in parte: il file " + chosen +
                            " resta da completare.",
                mb::Information);
}

} // namespace kora
