#pragma once
// Helpers shared by the test executables.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace kora::test {

// A fresh folder for one test, removed at the end. Tests run in parallel,
// so nothing may share a fixed path.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("KORA_TEST_TMP");
        std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(root);
        std::string pattern = (root / "kora-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace kora::test
