// The registry store: key paths, typed values, and writes from several
// processes at once.

#include "TestSupport.h"
#include "native/kitlib32/kitlib32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks the registry routines, which keep keys and typed values in a file, and the GUID routines.
// The KitRegistry fixture points KORA62_WINDIR at a fresh folder for each test, so a test begins
// with an empty store and forked children reach the same one. WriteText and ReadText wrap the raw
// calls for text values. Throughout, code 1 means a malformed key path, 2 a key that is absent or
// cannot be opened, and 3 a missing value or one that is refused for its size.
constexpr int32_t RegSz = 1;
constexpr int32_t RegBinary = 3;
constexpr int32_t RegDword = 4;

class KitRegistry : public ::testing::Test {
protected:
    // The variable is process-wide, so it must be set before the first registry call and removed
    // again in TearDown. Children made by fork inherit it.
    void SetUp() override { setenv("KORA62_WINDIR", m_windir.str().c_str(), 1); }
    void TearDown() override { unsetenv("KORA62_WINDIR"); }

    // The length passed on counts the terminator, so "x" is written as 2 bytes.
    static int32_t WriteText(const std::string& key, const std::string& name,
                             const std::string& value) {
        return RegistryWriteKeyValue(key.c_str(), name.c_str(), value.c_str(), RegSz,
                                     static_cast<int32_t>(value.size() + 1));
    }
    // A failure comes back as its code in angle brackets, such as "<2>", so that a failed
    // comparison prints the reason. The buffer is one byte larger than the largest value and
    // starts as zeros, so the text is always terminated.
    static std::string ReadText(const std::string& key, const std::string& name,
                                int32_t* code = nullptr) {
        std::vector<char> data(KITLIB32_REGISTRY_MAX_DATA + 1, '\0');
        int32_t type = 0;
        int32_t result = RegistryReadKeyValue(key.c_str(), name.c_str(), data.data(), &type);
        if (code) *code = result;
        return result == 0 ? std::string(data.data())
                           : std::string("<" + std::to_string(result) + ">");
    }

    // The fixture object is built anew for each test, and this folder with it.
    kora::test::ScratchDir m_windir;
};

TEST_F(KitRegistry, KeyPathForms) {
    struct Case {
        const char* keyPath;
        int32_t expected;
    };
    // The root name must match in full, without regard to case, and be followed by a backslash.
    // One leading backslash is accepted, two are not.
    const Case cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Kora", 0},
        {"hkey_local_machine\\Software\\Kora", 0},
        {"\\HKEY_USERS\\Default", 0},
        {"HKEY_CURRENT_USER\\", 0}, // the root key itself
        {"HKEY_DYN_DATA\\X", 0},
        {"HKEY_CURRENT_USER", 1},
        {"HKEY_CURRENT_USERS\\X", 1},
        {"HKEY_NESSUNO\\X", 1},
        {"\\\\HKEY_USERS\\X", 1},
        {"", 1},
    };
    for (const auto& c : cases) {
        // The write comes first so that the read of an accepted path has a value to find. A
        // refused path must give the same code from both calls.
        EXPECT_EQ(WriteText(c.keyPath, "v", "x"), c.expected) << c.keyPath;
        int32_t code = -1;
        ReadText(c.keyPath, "v", &code);
        EXPECT_EQ(code, c.expected) << c.keyPath;
    }
}

TEST_F(KitRegistry, ValuesRoundTripWithTheirTypes) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\Kora62\\Opzioni";
    ASSERT_EQ(WriteText(key, "Archivio", "/srv/dati/cat.mdb"), 0);
    EXPECT_EQ(ReadText(key, "Archivio"), "/srv/dati/cat.mdb");
    // Key paths and value names are matched without regard to case.
    EXPECT_EQ(ReadText("hkey_current_user\\SOFTWARE\\kora62\\opzioni", "ARCHIVIO"),
              "/srv/dati/cat.mdb");

    ASSERT_EQ(WriteText(key, "Archivio", "altro"), 0); // replaces
    EXPECT_EQ(ReadText(key, "Archivio"), "altro");

    // Zero, tab, line ends and the percent sign are the bytes most likely to be damaged on the way
    // through a text file. The value name carries a tab and a percent sign for the same reason.
    const unsigned char binary[] = {0, '\t', '\n', '%', 0xFF, '\r'};
    ASSERT_EQ(RegistryWriteKeyValue(key.c_str(), "Nome\tcon%tab", binary, RegBinary, sizeof binary),
              0);
    // Four different bytes, so that a swapped or lost byte would show.
    uint32_t number = 0x12345678;
    ASSERT_EQ(RegistryWriteKeyValue(key.c_str(), "Numero", &number, RegDword, sizeof number), 0);

    unsigned char back[16] = {};
    int32_t type = 0;
    ASSERT_EQ(RegistryReadKeyValue(key.c_str(), "Nome\tcon%tab", back, &type), 0);
    EXPECT_EQ(type, RegBinary);
    EXPECT_EQ(std::vector<unsigned char>(back, back + sizeof binary),
              std::vector<unsigned char>(binary, binary + sizeof binary));
    uint32_t numberBack = 0;
    ASSERT_EQ(RegistryReadKeyValue(key.c_str(), "Numero", &numberBack, &type), 0);
    EXPECT_EQ(type, RegDword);
    EXPECT_EQ(numberBack, number);
    EXPECT_TRUE(std::filesystem::exists(m_windir.file("kora62.reg")));
}

TEST_F(KitRegistry, MissingKeysAndValues) {
    const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Kora62\\Sub";
    int32_t code = 0;
    ReadText(key, "x", &code);
    EXPECT_EQ(code, 2); // nothing written yet: no key
    // A root key exists even in an empty store: only its value is missing.
    ReadText("HKEY_LOCAL_MACHINE\\", "x", &code);
    EXPECT_EQ(code, 3);

    // An empty name with empty data makes the key alone.
    ASSERT_EQ(RegistryWriteKeyValue(key.c_str(), "", "", RegSz, 1), 0);
    ReadText(key, "x", &code);
    EXPECT_EQ(code, 3);
    // Making the key did not store a value under the empty name either.
    ReadText(key, "", &code);
    EXPECT_EQ(code, 3);
    ReadText("HKEY_LOCAL_MACHINE\\Software\\Kora62", "x", &code);
    EXPECT_EQ(code, 3); // the parent was made with it
    ReadText("HKEY_LOCAL_MACHINE\\Software\\Altro", "x", &code);
    EXPECT_EQ(code, 2);

    // A value larger than the store keeps is refused and nothing changes.
    std::vector<char> large(KITLIB32_REGISTRY_MAX_DATA + 1, 'x');
    EXPECT_EQ(RegistryWriteKeyValue(key.c_str(), "grande", large.data(), RegBinary,
                                    static_cast<int32_t>(large.size())),
              3);
    ReadText(key, "grande", &code);
    EXPECT_EQ(code, 3);
}

TEST_F(KitRegistry, UnreachableStoreIsAKeyThatCannotBeOpened) {
    // The Windows folder names a plain file: there is no store to open.
    std::ofstream(m_windir.file("file")) << "x";
    setenv("KORA62_WINDIR", m_windir.file("file").c_str(), 1);
    const std::string key = "HKEY_CURRENT_USER\\Software\\Kora62";
    // The path is well formed, so the answer is 2 for a store that cannot be opened and not 1.
    EXPECT_EQ(WriteText(key, "v", "x"), 2);
    EXPECT_EQ(RegistryWriteKeyValue(key.c_str(), "", "", RegSz, 1), 2);
    int32_t code = 0;
    ReadText(key, "v", &code);
    EXPECT_EQ(code, 2);
}

TEST_F(KitRegistry, ValueWrittenByOneProcessIsReadByTheNext) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\Kora62";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips the exit handlers and buffered output inherited
    // from the parent, and reports its result only as an exit status.
    if (child == 0) _exit(WriteText(key, "Postazione", "BANCO1") == 0 ? 0 : 1);
    int status = 0;
    // The parent reads only after the child has ended, so the value must have reached the file by
    // then.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadText(key, "Postazione"), "BANCO1");
}

TEST_F(KitRegistry, ConcurrentWritersLoseNothing) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\Kora62\\Conteggi";
    // Six writers with 15 values each leave 90 values under one key. If two of them loaded the
    // store and saved it back without excluding each other, the later save would drop what the
    // other had added.
    constexpr int Writers = 6;
    constexpr int ValuesEach = 15;
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < ValuesEach; ++i) {
                // The name holds the writer and the counter, such as "w2_7", so no two writes
                // touch the same value and every one must be found afterwards.
                std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                failures += WriteText(key, name, name) != 0;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    // All children are waited for before the first read, otherwise a value still to be written
    // would look lost.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < Writers; ++w) {
        for (int i = 0; i < ValuesEach; ++i) {
            std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(ReadText(key, name), name);
        }
    }
    // No temporary file is left beside the store.
    for (const auto& entry : std::filesystem::directory_iterator(m_windir.path())) {
        std::string file = entry.path().filename().string();
        // The lock file may stay behind beside the store.
        EXPECT_TRUE(file == "kora62.reg" || file == "kora62.reg.lck") << file;
    }
}

TEST_F(KitRegistry, UnknownLinesInTheStoreArePassedOver) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\Kora62";
    ASSERT_EQ(WriteText(key, "a", "1"), 0);
    {
        // The inner block closes the stream, so the added lines are in the file before the next
        // read.
        std::ofstream store(m_windir.file("kora62.reg"), std::ios::app);
        store << "garbage line\nV\tbroken\n";
    }
    EXPECT_EQ(ReadText(key, "a"), "1");
    // Writing must cope with the foreign lines as well, and keep the value that stood before them.
    ASSERT_EQ(WriteText(key, "b", "2"), 0);
    EXPECT_EQ(ReadText(key, "a"), "1");
    EXPECT_EQ(ReadText(key, "b"), "2");
}

TEST(KitGuid, NewGuidsAreRandomVersionFour) {
    // The third group starts with 4, the version. The fourth starts with 8, 9, a or b because its
    // top two bits are 10.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        // 32 digits, 4 dashes and the terminator.
        char text[37];
        ASSERT_EQ(GuidString(text), 0);
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 50u);

    KitGuid guid{};
    ASSERT_EQ(GuidBinary(&guid), 0);
    // In the binary form the version is the top four bits of data3, and the variant is the top two
    // bits of the first byte of data4.
    EXPECT_EQ(guid.data3 >> 12, 4);
    EXPECT_EQ(guid.data4[0] & 0xC0, 0x80);
    char text[37];
    ASSERT_EQ(GuidToString(&guid, text), 0);
    EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST(KitGuid, GuidToStringLayout) {
    // The three numbers are printed high digit first and data4 byte by byte, with its first two
    // bytes standing before the last dash.
    const KitGuid guid{
        0x12345678u, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    char text[37];
    ASSERT_EQ(GuidToString(&guid, text), 0);
    EXPECT_STREQ(text, "12345678-9abc-def0-0123-456789abcdef");
    EXPECT_EQ(GuidToString(nullptr, text), 1);
}

} // namespace
