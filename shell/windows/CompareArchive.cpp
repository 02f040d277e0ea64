// "Nuovo" of the Noverum level: a comparison archive added to the open
// database's list (the lookups and the merge read it), then the database
// opened again so that every list is built anew.
#include "shell/windows/MainWindow.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

#include <filesystem>

namespace kora::shell {

namespace {

// Separators of the stored list cannot be part of a value.
std::string Stored(std::string text) {
    for (char& c : text)
        if (c == ',' || c == ';') c = ' ';
    return text;
}

} // namespace

bool MainWindow::AddCompareArchive() {
    try {
        const std::string file =
            GetFileName(std::string("Database Noverum 3.0|????.Dbr|Database Noverum 3.3|*.Qrg"), 1,
                        std::string(), AppProfile().AppPath, std::string("Archivio di confronto"));
        if (file.empty()) return true;
        const PathParts parts = SplitPathParts(file);
        const std::string folder = parts.drive + parts.folder;
        const std::string base = parts.name;
        const bool served = vb::UCase(parts.extension) == ".QRG";
        std::string user, password, database;
        if (served) {
            if (InputText("IMMETTERE USERNAME:", file, "ADMIN", 40, user) != 1 || user.empty())
                return true;
            // The password is never proposed: it starts empty and shows only "*".
            InputTextOptions masked;
            masked.passwordChar = '*';
            if (InputText("IMMETTERE PASSWORD:", file, std::string(), 40, password, false,
                          masked) != 1 ||
                password.empty())
                return true;
            if (InputText("IMMETTERE DATABASE:", file, "DB1", 40, database) != 1 ||
                database.empty())
                return true;
        } else {
            const std::string flr = folder + base + ".FLR";
            std::error_code ec;
            const std::filesystem::path found = win::ResolvePathNoCase(flr);
            if (!std::filesystem::is_regular_file(found, ec)) {
                ShowMessage(folder + base + ".FLR MANCANTE", mb::Critical);
                return true;
            }
            if (std::filesystem::file_size(found, ec) != 256 || ec) {
                ShowMessage(folder + base + ".FLR NON VALIDO", mb::Critical);
                return true;
            }
        }
        std::string name;
        if (InputText("Immettere il nome da assegnare:", "Archivio di confronto", base, 40, name) !=
                1 ||
            name.empty())
            return true;
        std::string entry = Stored(name) + "," + Stored(folder) + "," + Stored(base) + "," +
                            (served ? "3.3" : "3.0") + ",";
        if (served)
            entry += Stored(user) + "," + outside::ProtectSecret(password) + "," + Stored(database);
        else
            entry += ",,";
        const std::string stored = ReadIni("NOVERUM", "ACTIVEDB", std::string(), DbIni());
        WriteIni("NOVERUM", "ACTIVEDB", stored + entry + ";", DbIni());
        const std::string path = DbName;
        const bool failed = OpenDb(path);
        EnabledButtons(2);
        return failed;
    } catch (...) {
        ErrSaveCurrent("AddCompareArchive");
        ShowError();
        return true;
    }
}

} // namespace kora::shell
