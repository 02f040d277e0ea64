#pragma once
// A program folder and a Windows folder of their own for a shell test, and
// small file helpers.

#include "TestSupport.h"

#include "platform/dao/sql/JetSql.h"
#include "shell/DemoCatalogue.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kora::test {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// KORA62_HOME and KORA62_WINDIR in a scratch folder; the Windows folder
// knows the catalogue server of the build.
class Installation {
public:
    Installation()
        : m_home(m_root.file("home")), m_windir(m_root.file("windows")),
          m_homeVar("KORA62_HOME", m_home), m_windirVar("KORA62_WINDIR", m_windir),
          m_tmpVar("TMPDIR", m_root.str()) {
        std::filesystem::create_directories(m_home);
        std::filesystem::create_directories(m_windir);
        std::ofstream ids(m_windir + "/progids.ini");
        ids << "[QCLISVR.QSRV]\nLibrary=" << KORA_BINARY_DIR
            << "/lib/libqclisvr.so\nFactory=KoraCreateObject\n";
    }
    const std::string& Home() const { return m_home; }
    const std::string& WinDir() const { return m_windir; }
    std::string HomeFile(const std::string& name) const { return m_home + "/" + name; }

private:
    ScratchDir m_root;
    std::string m_home, m_windir;
    ScopedVariable m_homeVar, m_windirVar, m_tmpVar;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string Examples() {
    return std::string(KORA_SOURCE_DIR) + "/examples";
}

// Makes the program's demo catalogue from a copy of the examples in folder
// whose definition text edit changes; the error text, empty when done.
inline std::string PrepareEditedDemo(const std::string& home, const std::string& folder,
                                     const std::function<void(std::string& definition)>& edit) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    fs::copy(Examples(), folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string fld = (fs::path(folder) / "CATALOGO.Fld").string();
    std::string text = ReadFile(fld);
    edit(text);
    WriteFile(fld, text);
    return shell::PrepareDemoCatalogue(home, folder);
}

// The demo catalogue as the first start made it before it loaded the
// shipped archive (titles, their copies, authors and publishers, their
// search keys, the copies' inventories, the load's mark), numbering its
// records from the start again: for the tests whose catalogue starts empty.
inline void WithoutShippedTitles(const std::string& mdb) {
    // A catalogue whose tables are on a server has no file here.
    if (!std::filesystem::exists(mdb)) return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(mdb.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + mdb);
    }
    dao::sql::RegisterJet(db);
    const char* statements[] = {
        "DELETE FROM POSSEDUTO",
        "DELETE FROM CATALOGO",
        "DELETE FROM AUTORI",
        "DELETE FROM EDITORI",
        "DELETE FROM K_AUTORI",
        "DELETE FROM K_EDITORI",
        "DELETE FROM LOADMARKS",
        "DELETE FROM Q_CTRINV WHERE IN_NUMERO >= '000011' AND IN_NUMERO <= '000099'",
        "DELETE FROM sqlite_sequence WHERE name IN ('POSSEDUTO', 'CATALOGO', 'AUTORI', "
        "'EDITORI', 'K_AUTORI', 'K_EDITORI', 'LOADMARKS')",
        "UPDATE sqlite_sequence SET seq = (SELECT MAX(UNK) FROM Q_CTRINV) WHERE name = "
        "'Q_CTRINV'",
    };
    for (const char* sql : statements) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "";
            sqlite3_free(message);
            // An edited definition may lack one of the tables.
            if (text.rfind("no such table", 0) == 0) continue;
            sqlite3_close(db);
            throw std::runtime_error(std::string(sql) + ": " + text);
        }
    }
    sqlite3_close(db);
    // The journal of a demo that keeps one holds the load's changes.
    std::error_code ec;
    std::filesystem::remove(mdb.substr(0, mdb.rfind('.')) + ".R&V", ec);
}

} // namespace kora::test
