/*
 * Exercises ProgID registration, object creation, late-bound calls and the kora-regsvr tool
 * against a real shared library. The fixture points KORA62_WINDIR at a scratch directory, and the
 * progids.ini there is the state shared by the test, the code under test and the tool run as a
 * child process. A test first registers a ProgID, directly or through the tool, then creates the
 * object and calls its members by name. Failures are checked by their error numbers.
 */
#include "platform/com/Com.h"

#include "TestSupport.h"
#include "platform/win/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

const std::string TestLibrary = std::string(KORA_BINARY_DIR) + "/lib/libkora_com_testobject.so";

class ComTest : public ::testing::Test {
protected:
    // The final 1 overwrites a value already in the environment, so a developer's own setting
    // cannot leak into the test.
    void SetUp() override { setenv("KORA62_WINDIR", m_windir.str().c_str(), 1); }
    void TearDown() override { unsetenv("KORA62_WINDIR"); }

    std::string RegistrationText() const {
        // A file that cannot be opened gives an empty string, so a search in the text then simply
        // finds nothing.
        std::ifstream in(m_windir.file("progids.ini"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    int RunTool(const std::string& arguments) const {
        // The assignment before the command reaches only the child. Arguments are pasted in as
        // they are, so callers put their own quotes around paths.
        std::string command = "KORA62_WINDIR='" + m_windir.str() + "' '" + KORA_BINARY_DIR +
                              "/bin/kora-regsvr' " + arguments + " 2>/dev/null";
        int status = std::system(command.c_str());
        // An exit code lies between 0 and 255, so -1 can only mean that the shell did not exit
        // normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    kora::test::ScratchDir m_windir;
};

TEST_F(ComTest, CreateFailsWithAutomationErrorForEveryBrokenRegistration) {
    // These calls stand outside the try block below: registering has to accept a missing library
    // or factory, and the error is due only at creation.
    com::RegisterProgId("Kora.NoLibrary", m_windir.file("missing.so"));
    com::RegisterProgId("Kora.NoFactory", TestLibrary, "NoSuchFactory");
    com::RegisterProgId("Kora.TestFail", TestLibrary);
    struct Case {
        const char* progId;
    } cases[] = {
        {"Kora.NotRegistered"}, {""}, {"Kora.NoLibrary"}, {"Kora.NoFactory"}, {"Kora.TestFail"}};
    for (const auto& c : cases) {
        try {
            com::createObject(c.progId);
            ADD_FAILURE() << c.progId << " was created";
        } catch (const vb::Error& error) {
            EXPECT_EQ(error.Number(), 429) << c.progId;
            // The description is matched as single-byte text, where F2 is the accented o; the same
            // sentence in UTF-8 would not match.
            EXPECT_NE(error.Description().find("non pu\xF2 creare l'oggetto"), std::string::npos)
                << c.progId;
        }
    }
}

TEST_F(ComTest, RegisteredObjectIsFoundWithoutRegardToCaseAndAnswersByName) {
    com::RegisterProgId("Kora.TestWork", TestLibrary);
    auto object = com::createObject("kora.testwork");
    ASSERT_TRUE(object);
    com::invoke(object, "caption", com::PropertyLet, {vb::Variant("Conteggio...")});
    EXPECT_EQ(com::invoke(object, "CAPTION", com::PropertyGet).ToString(), "Conteggio...");

    vb::Variant value(21);
    // Passing pointers instead of values is what makes the argument by-reference: Twice writes
    // through the pointer, so 21 becomes 42 in the caller's own variable.
    std::vector<vb::Variant*> args{&value};
    EXPECT_TRUE(com::invoke(object, "Twice", com::Method, args).ToBool());
    EXPECT_EQ(value.ToLong(), 42) << "by-reference argument not written back";

    // Each creation is a new object.
    auto other = com::createObject("Kora.TestWork");
    EXPECT_NE(com::invoke(object, "Instance", com::PropertyGet).ToLong(),
              com::invoke(other, "Instance", com::PropertyGet).ToLong());
}

TEST_F(ComTest, LateBoundCallErrors) {
    com::RegisterProgId("Kora.TestWork", TestLibrary);
    auto object = com::createObject("Kora.TestWork");
    // Show exists only as a method, so asking for it as a property gives the same 438 as an
    // unknown name. Twice itself checks that it gets exactly one argument.
    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    } cases[] = {
        {"unknown member", [&] { com::invoke(object, "NoSuchMember", com::Method); }, 438},
        {"member of another kind", [&] { com::invoke(object, "Show", com::PropertyGet); }, 438},
        {"wrong argument count", [&] { com::invoke(object, "Twice", com::Method); }, 450},
        {"no object", [&] { com::invoke(nullptr, "Show", com::Method); }, 91},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kora::test::ErrorOf(c.call), c.number) << c.what;

    // The object's own errors pass through with their negative number.
    com::invoke(object, "Break", com::Method);
    EXPECT_EQ(kora::test::ErrorOf([&] { com::invoke(object, "Show", com::Method); }),
              com::ObjectErrorBase + 0x1AA);
}

TEST_F(ComTest, UnregisterRemovesOnlyItsOwnEntry) {
    com::RegisterProgId("Kora.TestWork", TestLibrary);
    com::RegisterProgId("Kora.Other", "/nowhere/libother.so", "OtherFactory");
    // The different case here must still match the entry written as "Kora.TestWork".
    com::UnregisterProgId("KORA.TESTWORK");
    EXPECT_EQ(kora::test::ErrorOf([] { com::createObject("Kora.TestWork"); }), 429);
    // Each ProgID is a section of the registration file, so the neighbour's entry can be read back
    // without its library existing.
    EXPECT_EQ(win::ProfileString("Kora.Other", "Factory", "", com::RegistrationFile()),
              "OtherFactory");
    // Unregistering what is not there is no error.
    EXPECT_NO_THROW(com::UnregisterProgId("Kora.Never"));
}

TEST_F(ComTest, RegisterToolCallsTheLibrarysEntryPoints) {
    ASSERT_EQ(RunTool("'" + TestLibrary + "'"), 0);
    EXPECT_NE(RegistrationText().find("libkora_com_testobject.so"), std::string::npos);
    EXPECT_TRUE(com::createObject("Kora.TestWork"));

    ASSERT_EQ(RunTool("-u '" + TestLibrary + "'"), 0);
    // This process has already created an object from the library, yet creation must fail again
    // once the child process has removed the entry.
    EXPECT_EQ(kora::test::ErrorOf([] { com::createObject("Kora.TestWork"); }), 429);

    EXPECT_NE(RunTool("'" + m_windir.file("missing.so") + "'"), 0);
    EXPECT_NE(RunTool(""), 0);
}

TEST_F(ComTest, RegisterToolRunInTheLibrarysFolderRegistersAFullPath) {
    const std::filesystem::path library(TestLibrary);
    std::string command = "cd '" + library.parent_path().string() + "' && KORA62_WINDIR='" +
                          m_windir.str() + "' '" + KORA_BINARY_DIR + "/bin/kora-regsvr' '" +
                          library.filename().string() + "' 2>/dev/null";
    // The raw status is 0 only if both the cd and the tool succeeded. The tool gets a bare file
    // name, which means nothing outside that folder, so the entry must hold the full path for the
    // creation below to work.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(RegistrationText().find("Library=" + library.string()), std::string::npos)
        << RegistrationText();
    EXPECT_TRUE(com::createObject("Kora.TestWork"));
}

TEST_F(ComTest, LibraryPathOfNamesTheLoadedObject) {
    com::RegisterProgId("Kora.TestWork", TestLibrary);
    EXPECT_FALSE(com::LibraryPathOf(reinterpret_cast<const void*>(&com::createObject)).empty());
}

} // namespace
