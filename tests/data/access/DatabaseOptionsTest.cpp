// The database options as creation, opening and the record layer read them
// from the GENERAL lines of the definition.

#include "AccessTestSupport.h"

#include "data/definition/DbOptions.h"
#include "data/definition/SwitchStrings.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

TEST(DatabaseOptionTest, FoundWithOrWithoutTheLeadingSlash) {
    struct Case {
        const char* general;
        const char* name;
        const char* value;
    } cases[] = {
        {"QLOG=S", "/QLOG=", "S"},
        {"/QLOG=S", "QLOG=", "S"},
        {"lockhours=2/QLOG=s", "/LOCKHOURS=", "2"},
        {"/PERSON=X/LOCKHOURS=4", "LOCKHOURS=", "4"},
        // "//" stands for "/" inside the value before it.
        {"/PERSON=X//QLOG=S", "/QLOG=", "S"},
        {"/PERSON=X//QLOG=S", "/PERSON=", "X/QLOG=S"},
        {"", "/QLOG=", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseOption(c.general, c.name).Text, c.value) << c.general << " " << c.name;
}

class DatabaseOptionsTest : public DefinitionTest {};

TEST_F(DatabaseOptionsTest, CreationOpeningAndTheRecordLayerReadTheSameOptions) {
    struct Case {
        const char* lines;
        bool qlog;
        double lockHours;
    } cases[] = {
        {"QLOG=S\r\nLOCKHOURS=2", true, 2},
        {"/QLOG=S\r\nLOCKHOURS=2", true, 2},
        {"LOCKHOURS=3\r\nQLOG=S", true, 3},
        {"/LOCKHOURS=3\r\nPERSON=DEMO", false, 3},
        // A later line written with its own "/" joins the value before it,
        // and is still found by its name.
        {"/PERSON=DEMO\r\n/QLOG=S", true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // The example definition with its first GENERAL line replaced.
        ExampleFolder folder;
        std::string text = folder.Text();
        const std::string general = "BEGIN GENERAL\r\n/PERSON=DEMO\r\n";
        const std::size_t at = text.find(general);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, general.size(), "BEGIN GENERAL\r\n" + std::string(c.lines) + "\r\n");
        folder.SetText(text);
        ASSERT_EQ(Create(folder.Fld()), "");
        auto db = std::make_shared<DbObj>();
        db->OpenDatabase(folder.Mdb());
        const bool uniqueKey =
            db->WorkDb()->TableDefs("CATALOGO")->Fields().Find("UNIQUEKEY") != nullptr;
        EXPECT_EQ(uniqueKey, c.qlog) << "creation";
        EXPECT_EQ(DbOptions().QLog != 0, c.qlog) << "opening";
        EXPECT_EQ(db->LockHours(), c.lockHours) << "record layer";
        db->ShutDown();
    }
}

} // namespace
} // namespace kora::test
