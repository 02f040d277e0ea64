#include "shell/DemoCatalogue.h"

#include "circulation/engine/PatronPasswords.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/PasswordHash.h"
#include "data/access/DbObj.h"
#include "data/access/DerivedKeys.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Dao.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Ansi.h"
#include "platform/win/FilePath.h"
#include "platform/win/Profile.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace kora::shell {

std::string ExamplesFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = exe.parent_path().parent_path() / "share" / "kora62" / "examples";
        if (fs::is_directory(beside, ec)) return beside.string();
    }
#ifdef KORA_EXAMPLES_DIR
    return KORA_EXAMPLES_DIR;
#else
    return "examples";
#endif
}

namespace {

bool MakeServerDatabase(const fs::path& sqlFile, const fs::path& dbFile) {
    std::ifstream in(sqlFile, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    std::error_code ec;
    fs::remove(dbFile, ec);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(dbFile.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The demo's patrons come with their passwords in the definition text: they
// are stored as a changed password is, never in clear.
void HashDemoPasswords(const std::string& mdb) {
    auto db = std::make_shared<DbObj>();
    try {
        db->OpenDataBase(mdb);
        const std::string users = db->UsersName();
        const std::string code = Fields("UTECOD"), pass = Fields("UTEPASS");
        std::vector<std::pair<std::string, std::string>> patrons;
        if (!users.empty() && !code.empty() && !pass.empty()) {
            dao::RecordsetPtr rs = db->WorkDb()->OpenRecordset(
                "SELECT " + code + ", " + pass + " FROM " + users, dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext()) {
                const vb::Variant c = rs->Fields(0)->Value(), p = rs->Fields(1)->Value();
                if (p.IsNull() || p.IsEmpty() || p.ToString().empty() ||
                    IsPasswordHash(p.ToString()))
                    continue;
                patrons.emplace_back(c.ToString(), p.ToString());
            }
            rs->Close();
        }
        for (const auto& [patron, password] : patrons)
            StorePassword(*db, patron, password);
    } catch (...) {
        ErrSaveCurrent("HashDemoPasswords");
    }
    IgnoreErrors([&] { db->ShutDown(); });
}

// The creation writes the definition's seed records straight into their
// tables: they get the sort keys the record layer's save would give them.
void FillDemoSortKeys(const std::string& mdb) {
    auto db = std::make_shared<DbObj>();
    try {
        db->OpenDataBase(mdb);
        std::vector<std::string> tables;
        for (const auto& table : db->WorkDb()->TableDefs())
            if (!GetDbProperty(table, "MaskFields").empty()) tables.push_back(table->Name());
        for (const std::string& table : tables)
            FillDerivedKeys(*db, "DEMO", table);
    } catch (...) {
        ErrSaveCurrent("FillDemoSortKeys");
    }
    IgnoreErrors([&] { db->ShutDown(); });
}

// The demo has no printer at hand: its raw prints become files in the
// folders its printer roles name.
void PrintToFolders(const std::string& mdb) {
    auto db = std::make_shared<DbObj>();
    try {
        db->OpenDataBase(mdb);
        const std::string general = GetDbProperty(db->WorkDb(), "General");
        SetDbProperty(db->WorkDb(), "General", general + "/QPRINT=S");
    } catch (...) {
        ErrSaveCurrent("PrintToFolders");
    }
    IgnoreErrors([&] { db->ShutDown(); });
}

} // namespace

std::string PrepareDemoCatalogue(const std::string& programFolder,
                                 const std::string& examplesFolder,
                                 const std::string& serverConnect) {
    const fs::path home = win::NativePath(programFolder);
    const fs::path examples = examplesFolder;
    std::error_code ec;
    if (win::FindFileNoCase(programFolder, "KORLIBRI.INI")) return {};
    try {
        fs::create_directories(home / "server");
        for (const char* name :
             {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST", "CATALOGO.MNU",
              "ALTRO.MNU", "ETICHETTA.STP", "TESSERA.STP", "SCHEDA.STP"}) {
            fs::copy_file(examples / name, home / name, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return "Impossibile copiare il file di esempio " + std::string(name) + ": " +
                       ec.message();
        }
        // The legacy archive a cataloguer looks titles up in, loads from and
        // merges with: every file of its set, the search-key pairs too.
        fs::create_directories(home / "archivio");
        for (const fs::directory_entry& file : fs::directory_iterator(examples / "archivio", ec)) {
            const std::string name = file.path().filename().string();
            fs::copy_file(file.path(), home / "archivio" / name,
                          fs::copy_options::overwrite_existing, ec);
            if (ec) return "Impossibile copiare il file di esempio " + name + ": " + ec.message();
        }
        if (ec) return "Impossibile leggere l'archivio di esempio: " + ec.message();
        fs::copy_file(examples / "server" / "CATALOGO.qrg", home / "server" / "CATALOGO.qrg",
                      fs::copy_options::overwrite_existing, ec);
        if (ec ||
            !MakeServerDatabase(examples / "server" / "NAVO.sql", home / "server" / "NAVO.db"))
            return "Impossibile preparare il database del server di catalogo dimostrativo";

        const std::string mdb = programFolder + "/CATALOGO.MDB";
        fs::remove(win::NativePath(mdb), ec);
        if (!serverConnect.empty() &&
            !win::WritePrivateProfileString("SERVER", "CONNECT", serverConnect.c_str(),
                                            (programFolder + "/CATALOGO.INI").c_str()))
            return "Impossibile scrivere " + programFolder + "/CATALOGO.INI";
        ErrClear(true);
        {
            auto db = std::make_shared<DbObj>();
            db->CreateDataBase(programFolder + "/CATALOGO.Fld");
            db->ShutDown();
        }
        if (!ErrState().SavedNumber) FillDemoSortKeys(mdb);
        if (!ErrState().SavedNumber) HashDemoPasswords(mdb);
        if (!ErrState().SavedNumber) PrintToFolders(mdb);
        if (ErrState().SavedNumber) {
            std::string error = ErrState().Description;
            ErrClear(true);
            return vb::Ansi("Impossibile creare il catalogo dimostrativo: ") + error;
        }

        // The demo archive of the catalogue server, its password enciphered.
        const std::string demoIni = examplesFolder + "/server/DEMO.INI";
        std::string user = win::ProfileString("DEMO", "User", "", demoIni);
        std::string password = win::ProfileString("DEMO", "Password", "", demoIni);
        std::string database = win::ProfileString("DEMO", "Database", "", demoIni);
        const std::string dbIni = programFolder + "/CATALOGO.INI";
        std::string archive = "Archivio dimostrativo," + programFolder + "/archivio/,DEMO,3.0,,,;" +
                              "Navo dimostrativo," + programFolder + "/server/,CATALOGO,3.3," +
                              user + "," + outside::ProtectSecret(password) + "," + database + ";";
        win::WritePrivateProfileString("NOVERUM", "ACTIVEDB", archive.c_str(), dbIni.c_str());

        // Each printer role prints to files in a folder of its own, where the
        // operator finds every label, card and slip.
        struct Role {
            const char* key;
            const char* display;
            const char* folder;
            const char* font;
        };
        for (const Role& r : {Role{"TEXTPRINTER", "Stampante testi", "testi", ",Courier New,10,N"},
                              Role{"ETICPRINTER", "Etichette", "etichette", ""},
                              Role{"USERSPRINTER", "Tessere", "tessere", ""}}) {
            const std::string folder = programFolder + "/stampe/" + r.folder;
            fs::create_directories(win::NativePath(folder), ec);
            const std::string line = std::string(r.display) + ",lp,,LPT1,0," + folder + r.font;
            if (ec ||
                !win::WritePrivateProfileString("SETTINGS", r.key, line.c_str(), dbIni.c_str()))
                return "Impossibile preparare la stampante " + std::string(r.display) +
                       " del catalogo dimostrativo";
        }

        const std::string appIni = programFolder + "/KORLIBRI.INI";
        std::string list = "Catalogo dimostrativo," + mdb + ";";
        bool written =
            win::WritePrivateProfileString("PARMS", "MACHINEID", "DEFAULT", appIni.c_str()) &&
            win::WritePrivateProfileString("PARMS", "NONAVO", "S", appIni.c_str()) &&
            win::WritePrivateProfileString("PARMS", "VERANT", "N", appIni.c_str()) &&
            win::WritePrivateProfileString("DATABASES", "ACTIVEDB", list.c_str(), appIni.c_str()) &&
            win::WritePrivateProfileString("DATABASES", "LASTDB", mdb.c_str(), appIni.c_str());
        if (!written) return "Impossibile scrivere " + appIni;
        return {};
    } catch (const std::exception& e) {
        return "Impossibile preparare il catalogo dimostrativo: " + std::string(e.what());
    }
}

} // namespace kora::shell
