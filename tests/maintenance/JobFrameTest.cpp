// The job frame's checkpoint keys written together: every key lands, the
// sections' other keys stay, and a write that cannot be made changes nothing.

#include "maintenance/JobFrame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "support/ScratchDir.h"

namespace kora {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(JobFrameTest, KeysWrittenTogetherLandAllAndKeepTheSectionsOtherKeys) {
    test::ScratchDir dir;
    IniProfile ini;
    ini.Path = dir.file("CATALOGO.INI");
    std::ofstream(ini.Path) << "[EXPORTLIBRI]\r\nFILENAME=A.DAT\r\nLASTREC=3\r\nINTERRUPTED=-1\r\n"
                               "[MAKELOCAL]\r\nPROCSTEP=2\r\nINTERRUPTED=-1\r\n[ALTRO]\r\nX=1\r\n";
    JobFrame job("EXPORTLIBRI", ini);
    ASSERT_TRUE(job.WriteTogether({{{}, "added", vb::Variant(8)},
                                   {{}, "Interrupted", vb::Variant(0)},
                                   {"makelocal", "INTERRUPTED", vb::Variant(false)}}));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } expected[] = {
        {"EXPORTLIBRI", "FILENAME", "A.DAT"},
        {"EXPORTLIBRI", "LASTREC", "3"},
        {"EXPORTLIBRI", "INTERRUPTED", "0"},
        {"EXPORTLIBRI", "ADDED", "8"},
        {"MAKELOCAL", "PROCSTEP", "2"},
        {"MAKELOCAL", "INTERRUPTED", "False"},
        {"ALTRO", "X", "1"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(ReadIni(e.section, e.key, std::string("?"), ini), e.value)
            << e.section << " " << e.key;
}

TEST(JobFrameTest, KeysThatCannotBeWrittenLeaveTheFileAsItWas) {
    test::ScratchDir dir;
    IniProfile ini;
    ini.Path = dir.file("CATALOGO.INI");
    const std::string before = "[EXPORTLIBRI]\r\nLASTREC=3\r\nADDED=2\r\nINTERRUPTED=-1\r\n";
    std::ofstream(ini.Path) << before;
    JobFrame job("EXPORTLIBRI", ini);
    // A key name no profile can hold refuses the whole write.
    EXPECT_FALSE(job.WriteTogether({{{}, "LASTREC", vb::Variant(9)},
                                    {{}, "ADDED", vb::Variant(7)},
                                    {{}, "BAD=KEY", vb::Variant(1)}}));
    ErrClear(true);
    EXPECT_EQ(Slurp(ini.Path), before);
}

} // namespace
} // namespace kora
