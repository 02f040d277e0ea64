// The main window's database: opening it, the loan engine on it, the
// caption, and the lists of databases, comparison archives and queries.

#include "shell/windows/MainWindow.h"

#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanState.h"
#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/StringUtilities.h"
#include "data/definition/DbOpen.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"
#include "shell/ServerClient.h"
#include "shell/Station.h"
#include "shell/windows/MainWindowShared.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kora::shell {

// Closes the current database and opens the one at the path. Returns false on success and true on
// failure. An empty path, a refused close or an error goes on to the common end, which rebuilds
// the menu without a database.
bool MainWindow::OpenDb(const std::string& pathGiven) {
    // A copy: closing the current database empties DbName, which callers pass.
    const std::string path = pathGiven;
    bool failed = true;
    bool refused = false;
    if (!path.empty()) {
        try {
            if (CloseCurrentDb()) {
                refused = true;
            } else {
                int pointer = BeginWait(std::nullopt, true);
                std::error_code ec;
                // A path that is not a file on disk is still accepted if it yields a catalogue
                // server connection. With the error code argument, a failing file check counts as
                // not found and does not throw.
                if (!std::filesystem::is_regular_file(win::ResolvePathNoCase(path), ec) &&
                    CatalogueServerConnect(path).empty())
                    vb::Raise(ErrGeneral, "OpenDb", "Il database " + path + A(" non esiste più."));
                m_db = std::make_shared<DbObj>();
                m_db->OpenDatabase(path, false);
                // Set before InitDb, whose steps use it to find the list entry and to store
                // LASTDB.
                DbName = path;
                InitDb(path);
                EndWait(pointer);
                // InitDb handles its own errors and empties DbName when it gives up, so an empty
                // name here means failure.
                return DbName.empty();
            }
        } catch (...) {
            ErrSaveCurrent("OpenDb");
            ShowError();
        }
    }
    Quietly([&] {
        (void)refused;
        if (!CloseCurrentDb()) DbName.clear();
        LoadMenu();
        if (!m_firstActivation) MDIShowMainMenu();
    });
    ErrClear(true);
    EndWait();
    return failed;
}

// Prepares everything that depends on the newly opened database, in numbered steps. A server error
// in a step is shown and the next step follows; any other error abandons the sequence and closes
// the database by force.
void MainWindow::InitDb(const std::string& path) {
    int step = 0;
    auto run = [&](int number, auto&& f) {
        // Step numbers must rise: a step whose number is not above the last one is skipped.
        if (step >= number) return;
        step = number;
        try {
            f();
        } catch (...) {
            ErrSaveCurrent("InitDb");
            if (ErrState().SavedNumber == ErrServer) {
                ShowError();
                return;
            }
            throw;
        }
    };
    try {
        const bool loans = kora::DbOptions().LoanOn != 0;
        run(1, [&] { MenuInit(m_db->MenuItems(), m_dbOptions, 0, m_db->MainTableName()); });
        run(2, [&] { LoanOptionsInit(LoanMenuList(), m_loanOptions, loans); });
        run(3, [&] { QueryInit(m_db->Queries(), m_queries); });
        run(4, [&] { LoadDbList(); });
        run(5, [&] { m_nonavo = vb::UCase(ReadIni("PARMS", "NONAVO", "N", AppProfile())); });
        run(6, [&] {
            if (loans && !m_loans) StartLoans();
            if (loans) ConnectServer();
        });
        // The station name comes from the profile or, failing that, from the operator: " banco1 "
        // is tried as "BANCO1". A name that SetProfile accepts is stored; otherwise DEFAULT serves
        // for now and the question returns at the next opening.
        run(7, [&] {
            SetProfile(ReadIni("PARMS", "MACHINEID", std::string(), AppProfile()), DbIni());
            if (Station().Name.empty()) {
                std::string answer;
                InputText("INDICARE IL NOME DELLA STAZIONE:", "INIT", "DEFAULT", 20, answer);
                SetProfile(vb::UCase(vb::Trim(answer)), DbIni());
                if (!Station().Name.empty())
                    WriteIni("PARMS", "MACHINEID", Station().Name, AppProfile());
                else
                    SetProfile("DEFAULT", DbIni());
            }
        });
        run(8, [&] { LoadMenu(); });
        // Written after the steps above have passed; the error path below empties it again, so
        // LASTDB does not keep a database that failed here.
        run(9, [&] { WriteIni("DATABASES", "LASTDB", DbName, AppProfile()); });
        run(10, [&] { ShowMainCaption(); });
        // Must follow step 6, since StartLoans can change Login, and precede step 11, which reads
        // the result.
        m_identificationRequired = kora::DbOptions().Login != 0 && !m_db->UsersName().empty();
        run(11, [&] {
            if (!m_firstActivation) {
                MDIShowMainMenu();
                if (m_identificationRequired && DoLock()) return;
            }
        });
        ErrClear(true);
    } catch (...) {
        ShowError(true);
        Quietly([&] {
            CloseCurrentDb(true);
            // This is how OpenDb learns of the failure.
            DbName.clear();
            LoadMenu();
            RestoreServerSettings();
            WriteIni("DATABASES", "LASTDB", std::string(), AppProfile());
            ShowMainCaption();
        });
        ErrClear(true);
        (void)path;
    }
}

// Needs m_db open. The database is shared with the engine before ReadPGen runs, and CloseCurrentDb
// withdraws it by sharing null.
void MainWindow::StartLoans() {
    // The database's own "/LOGIN=" holds whatever the loan parameters say.
    const bool databaseLogin = kora::DbOptions().Login != 0;
    LoanHostMode() = HostMain;
    m_loans = std::make_unique<Loans>();
    Loans::ShareDatabase(m_db);
    m_loans->ReadPGen();
    // The callers test Login against 0, so -1 counts as required.
    if (databaseLogin) kora::DbOptions().Login = -1;
}

// Adds the database, by its list name or else its path, and the operator if the database has a
// users table. A list entry "lavoro" with nobody identified adds " - LAVORO - OP: SCONOSCIUTO".
void MainWindow::ShowMainCaption() {
    std::string caption = m_baseCaption;
    if (m_db && !DbName.empty()) {
        caption += " - ";
        if (m_dbIndex >= 1 && m_dbIndex <= static_cast<int>(m_dbList.size()))
            caption += vb::UCase(m_dbList[m_dbIndex - 1].Name);
        else
            caption += vb::UCase(DbName);
    }
    if (m_db && !m_db->UsersName().empty())
        caption += " - OP: " + (Station().OperatorCode.empty() ? std::string("SCONOSCIUTO")
                                                               : Station().OperatorName);
    SetCaption(caption);
}

// Reads the list again from the profile if it has an ACTIVEDB key, and otherwise keeps the one in
// memory. In both cases m_dbIndex ends as the position of the open database, counted from 1, or 0
// if it is not listed.
void MainWindow::LoadDbList() {
    std::string keys = ReadIni("DATABASES", std::string(), std::string(), AppProfile());
    bool present = false;
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t nul = keys.find('\0', start);
        // The key names are separated by NUL characters; the last one may lack its own and then
        // runs to the end of the text.
        if (nul == std::string::npos) nul = keys.size();
        if (SameTextTrimmed(keys.substr(start, nul - start), "ACTIVEDB")) present = true;
        start = nul + 1;
    }
    if (present) {
        m_dbIndex = 0;
        DbListReading reading =
            ParseDbList(ReadIni("DATABASES", "ACTIVEDB", std::string(), AppProfile()));
        m_dbList = reading.Entries;
        for (const std::string& bad : reading.Rejected)
            ShowMessage("Voce dell'elenco dei database non valida (mancano nome o percorso): " +
                            bad,
                        mb::Exclamation);
    }
    m_dbIndex = FindDbEntry(m_dbList, DbName);
}

void MainWindow::SaveDbList() {
    WriteIni("DATABASES", "ACTIVEDB", FormatDbList(m_dbList, m_dbIndex), AppProfile());
}

std::vector<MenuListEntry> MainWindow::DbListForMenu() {
    LoadDbList();
    std::vector<MenuListEntry> entries;
    for (const DbListEntry& e : m_dbList)
        entries.push_back({e.Name, e.Path});
    return entries;
}

// An archive that cannot be reached stays in the menu with a note after its name. The joined
// folder and base name is what ExecuteCmd later compares to find the archive.
std::vector<MenuListEntry> MainWindow::ArchiveListForMenu() {
    LoadQDbElenco();
    std::vector<MenuListEntry> entries;
    for (const ArchiveEntry& a : m_archives)
        entries.push_back(
            {a.Available ? a.Name : a.Name + " (non disponibile)", a.Folder + a.BaseName});
    return entries;
}

const std::vector<ArchiveEntry>& MainWindow::ComparisonArchives() {
    // An empty list counts as not yet loaded, so while there are no archives each call reads the
    // profile again.
    if (m_archives.empty()) LoadQDbElenco();
    return m_archives;
}

void MainWindow::LoadQDbElenco() {
    m_archives.clear();
    if (!m_db) return;
    try {
        m_archives = ParseArchiveList(ReadIni("NOVERUM", "ACTIVEDB", std::string(), DbIni()));
        bool served = false;
        for (ArchiveEntry& a : m_archives) {
            if (a.Version == "3.0") {
                std::string flr = a.Folder + a.BaseName + ".FLR";
                std::error_code ec;
                if (std::filesystem::is_regular_file(win::ResolvePathNoCase(flr), ec)) {
                    std::ifstream in(win::ResolvePathNoCase(flr), std::ios::binary);
                    a.KeyTable.assign(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
                } else {
                    ShowMessage("ERRORE SU " + flr, mb::Critical);
                }
                continue;
            }
            bool ok = false;
            // There is a single server object, and the first archive that connects takes it. If
            // the first of three fails and the second connects, the third is not tried, and the
            // first and third are marked unavailable.
            if (!served) {
                try {
                    bool restoreFailed = false;
                    CatalogueServerObject() = shell::ConnectServer(
                        {a.Folder + a.BaseName + ".qrg", a.User, a.Password, a.Database},
                        CatalogueServerObject(), restoreFailed);
                    ok = true;
                    served = true;
                } catch (...) {
                    ErrSaveCurrent("LoadQDbElenco");
                    ShowError();
                    // A failed attempt leaves no server object behind, so the next archive starts
                    // from an empty one.
                    CatalogueServerObject().reset();
                }
            }
            if (!ok) {
                // The archive stays in the list: it may be reachable next time.
                a.Available = false;
                ShowMessage("Impossibile inizializzare database di recupero " + a.Name,
                            mb::Exclamation);
            }
        }
    } catch (...) {
        ErrSaveCurrent("LoadQDbElenco");
        ShowError();
    }
}

} // namespace kora::shell
