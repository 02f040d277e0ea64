#include "catalogue/lists/ForeignDatabase.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/ErrorNumbers.h"
#include "common/SharedResults.h"
#include "common/StringUtilities.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/Workspace.h"
#include "platform/vb/Strings.h"

#include <filesystem>

namespace kora::lists {

namespace {

struct KindText {
    const char* name;
    const char* entry;
    const char* title;
};

// The connect texts as the jobs name them; Jet's is a description, and the
// engine gets an empty text for it.
const KindText Kinds[] = {
    {"Modulo di gestione Jet MDB", "MDB del modulo Jet (*.mdb)|*.mdb", "Apre database Jet"},
    {"Dbase III;", "DB Dbase III (*.dbf)|*.dbf", "Apre database Dbase III"},
    {"Dbase IV;", "DB Dbase IV (*.dbf)|*.dbf", "Apre database Dbase IV"},
    {"FoxPro 2.0;", "DB FoxPro (*.dbf)|*.dbf", "Apre database FoxPro 2.0"},
    {"FoxPro 2.5;", "DB FoxPro (*.dbf)|*.dbf", "Apre database FoxPro 2.5"},
    {"FoxPro 2.6;", "DB FoxPro (*.dbf)|*.dbf", "Apre database FoxPro 2.6"},
    {"Paradox 3.X;", "DB Paradox (*.db)|*.db", "Apre database Paradox 3.X"},
    {"Paradox 4.X;", "DB Paradox (*.db)|*.db", "Apre databse Paradox 4.X"},
    {"Excel 5.0;", "File Excel (*.xls)|*.xls", "Apre file Excel"},
    {"Btrieve;", "DB Btrieve (FILE.DDF)|FILE.DDF", "Apre database Btrieve"},
    {"Text;", "File di testo (*.txt)|*.txt|Tutti i file (*.*)|*.*", "Apre database di testo"},
};

constexpr std::size_t Jet = 0, Excel = 8, Btrieve = 9;

// The kind a connect text names (case ignored), or -1.
int KindOf(const std::string& connect) {
    for (std::size_t i = 0; i < std::size(Kinds); ++i)
        if (SameTextTrimmed(connect, Kinds[i].name)) return static_cast<int>(i);
    return -1;
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

const std::vector<ForeignKind>& ForeignKinds() {
    static const std::vector<ForeignKind> kinds = [] {
        std::vector<ForeignKind> list;
        for (std::size_t i = 0; i < std::size(Kinds); ++i)
            list.push_back({i == Jet ? std::string() : Kinds[i].name, Kinds[i].entry,
                            Kinds[i].title, i != Jet && i != Excel && i != Btrieve});
        return list;
    }();
    return kinds;
}

int OpenForeignDb(dao::DatabasePtr& database, std::string* connect, const std::string& fileName,
                  bool exclusive) {
    ResultText().clear();
    bool waiting = false;
    try {
        std::string chosenConnect = connect ? *connect : std::string();
        std::string path = fileName;
        if (!IsFile(path)) {
            std::optional<std::string> filter;
            std::optional<std::string> title;
            if (chosenConnect.empty()) {
                std::string all;
                for (const KindText& k : Kinds)
                    all += (all.empty() ? "" : "|") + std::string(k.entry);
                filter = all;
                title = "Apre database";
            } else if (const int kind = KindOf(chosenConnect); kind >= 0) {
                filter =
                    kind == static_cast<int>(Jet)
                        ? std::string("MDB del modulo Jet (*.mdb)|*.mdb|Tutti i file (*.*)|*.*")
                        : std::string(Kinds[kind].entry);
                title = Kinds[kind].title;
            }
            path = GetFileName(filter, 1, path, std::nullopt, title);
            if (path.empty()) return -1;
            if (!IsFile(path)) vb::Raise(53, "OpenForeignDb", "Il file " + path + " non esiste");
            if (chosenConnect.empty()) {
                // An entry past the kinds (all files) leaves the kind unset: Jet.
                const int index = LastFileFilterIndex();
                if (index >= 2 && index <= static_cast<int>(std::size(Kinds)))
                    chosenConnect = Kinds[index - 1].name;
            }
        }
        int kind = KindOf(chosenConnect);
        if (kind < 0) kind = chosenConnect.empty() ? static_cast<int>(Jet) : -1;
        BeginWait();
        waiting = true;
        const bool tablePerFile =
            kind >= 0 && ForeignKinds()[static_cast<std::size_t>(kind)].TablePerFile;
        std::string databasePath = path;
        std::string table;
        if (tablePerFile) {
            table = std::filesystem::path(path).stem().string();
            databasePath = ParentFolder(path);
        }
        const std::string engineConnect =
            kind == static_cast<int>(Jet) ? std::string() : chosenConnect;
        dao::DatabasePtr opened =
            dao::engine().OpenDatabase(databasePath, exclusive, false, engineConnect);
        // A folder whose files the driver does not take as the table chosen
        // is no database to load from.
        if (tablePerFile && !opened->TableDefs().Find(table)) {
            opened->Close();
            vb::Raise(ErrGeneral, "OpenForeignDb",
                      "Nessuna tabella " + table + " leggibile in " + databasePath);
        }
        database = opened;
        if (tablePerFile) ResultText() = table;
        if (connect) *connect = chosenConnect;
        EndWait();
        return 0;
    } catch (...) {
        if (waiting) EndWait();
        ResultText().clear();
        ErrSaveCurrent("OpenForeignDb");
        ShowError(true);
        return -1;
    }
}

} // namespace kora::lists
