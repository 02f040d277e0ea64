// The database list, the archive list, the station's profile, the login
// checks and the operator access code.
#include "ShellTestSupport.h"
#include "common/IniProfile.h"
#include "platform/outside/CatalogueSecret.h"
#include "shell/DbList.h"
#include "shell/Station.h"

#include <gtest/gtest.h>

using namespace kora;
using namespace kora::shell;

// Checks the text forms in which databases and archives are listed, then the station's profile,
// logins and access code. The lists are plain strings with entries ended by semicolons and fields
// parted by commas, so their tests need no installation. The station test writes its own profile
// file and loads it. There SetProfile fills the shared Station(), while the login and access code
// checks work on the profile they are handed.
TEST(DbList, ReadingRejectsEntriesWithoutPath) {
    DbListReading r =
        ParseDbList("uno,/a/UNO.MDB,reg,usr,ENC1:x,DB1,R;;SOLO NOME;due,/a/DUE.MDB;,/a/x;");
    // The empty piece between two semicolons is dropped without a report, while a name without a
    // path and a path without a name both go to Rejected.
    ASSERT_EQ(r.Entries.size(), 2u);
    EXPECT_EQ(r.Entries[0].Name, "Uno");
    EXPECT_EQ(r.Entries[0].Registry, "reg");
    EXPECT_EQ(r.Entries[0].Reserved, "R");
    EXPECT_EQ(r.Entries[1].Registry, "");
    EXPECT_EQ(r.Rejected, (std::vector<std::string>{"SOLO NOME", ",/a/x"}));
    // The position counts from 1, with 0 for no match. Case and trailing blanks in the path do not
    // matter.
    EXPECT_EQ(FindDbEntry(r.Entries, "/A/due.mdb  "), 2);
    EXPECT_EQ(FindDbEntry(r.Entries, "/a/TRE.MDB"), 0);

    r.Entries[1].User = "u";
    // The second entry was read with two fields and is written with all seven places, so the user
    // set above keeps the fourth.
    EXPECT_EQ(FormatDbList(r.Entries, 2),
              "uno,/a/UNO.MDB,reg,usr,ENC1:x,DB1,R;Due,/a/DUE.MDB,,u,,,;");
    EXPECT_EQ(ParseDbList("").Entries.size(), 0u);
}

TEST(DbList, RemovalByIdentityNotPosition) {
    const std::string stored = "Uno,/a/UNO.MDB;Due,/a/DUE.MDB;Tre,/a/TRE.MDB;";
    EXPECT_EQ(RemoveDbEntry(stored, "Due", "/a/DUE.MDB"), "Uno,/a/UNO.MDB;Tre,/a/TRE.MDB;");
    EXPECT_EQ(RemoveDbEntry(stored, "Quattro", "/a/X.MDB"), stored)
        << "nothing matches, nothing changes";
    EXPECT_EQ(RemoveDbEntry("Uno,/a/UNO.MDB;", "Uno", "/a/UNO.MDB"), "");

    std::vector<ArchiveEntry> archives =
        ParseArchiveList("navo,/s/,CAT,3.3,ADMIN,ENC1:x,DB1;vecchio,/v/,OLD,;;dopo,/x/,X;");
    ASSERT_EQ(archives.size(), 2u) << "an empty entry ends the list";
    // The version field of this entry is empty, and reading fills in 3.0.
    EXPECT_EQ(archives[1].Version, "3.0");
    // The entry that stays keeps its text as stored: its empty version is not replaced by the 3.0
    // that reading supplies.
    EXPECT_EQ(
        RemoveArchiveEntry("navo,/s/,CAT,3.3,ADMIN,ENC1:x,DB1;vecchio,/v/,OLD,;", archives[0]),
        "vecchio,/v/,OLD,;");
}

TEST(Station, ProfilesLoginsAndAccessCode) {
    test::Installation install;
    const std::string iniPath = install.HomeFile("CAT.INI");
    test::WriteFile(
        iniPath, "[USERS]\nBANCO=PRESTITI\nDEFAULT=BIBLIO\n[GROUPS]\nBIBLIO=G1\n[MENU]\nMANUT=CAT\n"
                 "[LOGINS]\nMANUT=" +
                     outside::PasswordHash("segreta") + "\n[MAINTENANCE]\nMANUT=S\n");
    IniProfile ini;
    InitIni(ini, iniPath);
    SetProfile("BANCO", ini);
    EXPECT_EQ(Station().User, "PRESTITI");
    EXPECT_EQ(Station().Group, "") << "no group of its own and no DEFAULT group";
    // ALTRA has no line under USERS, so DEFAULT gives the user BIBLIO, and the group G1 is then
    // found under that user's name, not under the profile's.
    SetProfile("ALTRA", ini);
    EXPECT_EQ(Station().User, "BIBLIO");
    EXPECT_EQ(Station().Group, "G1");

    EXPECT_EQ(CheckLogin("default", "", ini), LoginCheck::Accepted);
    EXPECT_EQ(CheckLogin("NESSUNO", "", ini), LoginCheck::UnknownKey);
    EXPECT_TRUE(LoginNeedsPassword("manut", ini));
    // An empty password is refused as wrong for a key that has one, while DEFAULT, with no line
    // under LOGINS, is accepted without.
    EXPECT_EQ(CheckLogin("manut", "", ini), LoginCheck::WrongPassword);
    EXPECT_EQ(CheckLogin("manut", "sbagliata", ini), LoginCheck::WrongPassword);
    EXPECT_EQ(CheckLogin("manut", "segreta", ini), LoginCheck::Accepted);
    EXPECT_TRUE(ProfileGrantsMaintenance("MANUT", ini));
    EXPECT_FALSE(ProfileGrantsMaintenance("DEFAULT", ini));

    IniProfile app;
    InitIni(app, install.HomeFile("KORLIBRI.INI"));
    // With no code set yet, an empty entry must not count as equal to the empty setting.
    EXPECT_FALSE(IsOperatorAccessCode("", app));
    EXPECT_FALSE(IsOperatorAccessCode("qualsiasi", app)) << "no built-in code";
    // Letters a hexadecimal hash never holds: a digit code shows up in a
    // random salt about once in a thousand runs.
    std::string setting = AccessCodeSetting("zorro62");
    EXPECT_EQ(setting.find("zorro62"), std::string::npos) << "stored as a salted hash";
    EXPECT_NE(setting, AccessCodeSetting("zorro62")) << "salted";
    WriteIni("PARMS", "ACCESSCODE", setting, app);
    // The right code with one more character is refused, so a matching beginning is not enough.
    EXPECT_FALSE(IsOperatorAccessCode("zorro621", app));
    EXPECT_TRUE(IsOperatorAccessCode("zorro62", app));
}
