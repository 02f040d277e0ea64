/*
 * Creates a uniquely named folder and deletes its whole tree on destruction.
 */
#include "support/ScratchDir.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace kora::test {

ScratchDir::ScratchDir() {
    const char* base = std::getenv("KORA_TEST_TMP");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string pattern = (root / "kora-XXXXXX").string();
    // mkdtemp writes the final name over the X's in pattern.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // With ec, a failed removal is not thrown.
    std::filesystem::remove_all(m_path, ec);
}

} // namespace kora::test
