#pragma once
// A fresh folder for one test, removed at the end. Tests run in parallel,
// so nothing may share a fixed path. The folders live under KORA_TEST_TMP
// (the build's testtmp), else the system's temporary folder.

#include <filesystem>
#include <string>

namespace kora::test {

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace kora::test
