/*
 * Joins file names to folders fixed at build time, and moves whole files to and from strings in
 * binary mode.
 */
#include "support/Fixtures.h"

#include <fstream>
#include <sstream>

namespace kora::test {

std::string FixtureFile(const std::string& relative) {
    return std::string(KORA_TEST_DATA) + "/" + relative;
}

std::string ExampleFile(const std::string& name) {
    return std::string(KORA_SOURCE_DIR) + "/examples/" + name;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // An empty file inserts nothing and sets the fail bit on text, yet str() still gives "".
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace kora::test
