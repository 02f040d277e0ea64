#pragma once
// A program folder and a Windows folder of their own for a shell test, and
// small file helpers.

#include "TestSupport.h"

#include "shell/DemoCatalogue.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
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

} // namespace kora::test
