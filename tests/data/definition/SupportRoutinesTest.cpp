/*
 * Exercises free functions that work on state passed in or kept globally: printer choices from two
 * INI profiles, searches in bounded arrays, the information lines, and values written into mask
 * fields. The printer functions look in AppProfile first and then in DbIni, so their test swaps
 * both and puts them back. The information lines are shared as well, and their test starts and
 * ends by clearing them. Mask tests build their own fields and compare FieldValue after each call.
 */
#include "data/definition/SupportRoutines.h"
#include "DefinitionTestSupport.h"
#include "common/IniProfile.h"

#include <fstream>

namespace kora {
namespace {

using test::RaisedBy;

class SupportRoutinesTest : public test::DefinitionTest {};

TEST_F(SupportRoutinesTest, PrinterRoleGoesToItsPathElseItsDevice) {
    // The value is a comma list: the sixth part, a path, wins when it is filled, else the second,
    // the device name, is taken. The LPT or COM part is not used in either case.
    struct Case {
        const char* value;
        const char* port;
    } cases[] = {
        {"Testi,HP LaserJet,winspool,LPT1:,1,", "HP LaserJet"},
        {"Etichette,,winspool,LPT2:,1,\\\\server\\etichette", "\\\\server\\etichette"},
        {"Tessere,Zebra,drv,COM1:,2,/srv/tessere", "/srv/tessere"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrinterPortOf(c.value), c.port) << c.value;

    test::ScratchDir dir;
    const std::string ini = dir.file("CATALOGO.INI");
    std::ofstream(ini)
        << "[SETTINGS]\r\nTEXTPRINTER=Testi,HP,drv,LPT1:,1,\r\n"
           "ETICPRINTER=Etic,,drv,LPT2:,1,/srv/etic\r\nUSERSPRINTER=Tess,Zebra,drv,COM1:,2,\r\n";
    // DbIni is shared by the whole process, so the old profile is kept and restored at the end;
    // otherwise later tests would read the scratch INI.
    IniProfile saved = DbIni();
    DbIni().Path = ini;
    EXPECT_EQ(TextPrinterPort(), "HP");
    EXPECT_EQ(EticPrinterPort(), "/srv/etic");
    EXPECT_EQ(UsersPrinterPort(), "Zebra");
    EXPECT_EQ(RequestPrinterPort(), "");

    // The workstation's own choice, in the application INI, comes first.
    const std::string own = dir.file("KORLIBRI.INI");
    std::ofstream(own) << "[SETTINGS]\r\nTEXTPRINTER=Laser,LASER,drv,LPT1:,1,\r\n"
                          "REQUESTPRINTER=Banco,,drv,LPT3:,1,/srv/banco\r\n";
    IniProfile savedApp = AppProfile();
    AppProfile().Path = own;
    EXPECT_EQ(TextPrinterPort(), "LASER");
    EXPECT_EQ(RequestPrinterPort(), "/srv/banco");
    // The application INI has no ETICPRINTER, so this role still falls back to the database INI.
    // The choice is made role by role, not file by file.
    EXPECT_EQ(EticPrinterPort(), "/srv/etic");
    AppProfile() = savedApp;
    DbIni() = saved;
}

TEST_F(SupportRoutinesTest, FindersAnswerTheOffsetFromTheStart) {
    BoundedArray<RecLockEntry> locks;
    locks.lowerBound = 1;
    for (int i = 1; i <= 6; ++i)
        locks.items.push_back({i * 10, "LIBRI", 0, i == 5 ? "ST2" : "ST1", "1"});
    // Keys run from 10 to 60 at positions 1 to 6. The answer is counted from the starting
    // position: 50 is at 5, so from 3 it is 2 and from 5 it is 0. A hit can thus be 0, and only -1
    // means not found. Starting past the match, or past the end, gives -1.
    EXPECT_EQ(FindLockUnk(locks, 3, 50), 2);
    EXPECT_EQ(FindLockUnk(locks, 5, 50), 0);
    EXPECT_EQ(FindLockUnk(locks, 6, 50), -1);
    EXPECT_EQ(FindLockUnk(locks, 9, 10), -1);
    EXPECT_EQ(FindLockName(locks, 1, "ST2"), 4);
    // Station names are compared with case.
    EXPECT_EQ(FindLockName(locks, 1, "st2"), -1);

    BoundedArray<SelectionEntry> selection;
    selection.lowerBound = 1;
    selection.items.push_back({1, vb::Variant(vb::Bytes{1, 2})});
    selection.items.push_back({2, vb::Variant(vb::Bytes{3, 4})});
    // Byte values are compared by content: the second entry is one step from position 1.
    EXPECT_EQ(FindValueIndex(selection, 1, vb::Variant(vb::Bytes{3, 4})), 1);
    EXPECT_EQ(FindValueIndex(selection, 2, vb::Variant(vb::Bytes{1, 2})), -1);
}

TEST_F(SupportRoutinesTest, InformationLines) {
    // Lines may be left from an earlier test; writing position 0 with an empty text empties the
    // list, and the next write at 1 makes the list begin there.
    SetInfoLine(0, "");
    SetInfoLine(1, "Prima");
    SetInfoLine(2, "Seconda");
    EXPECT_EQ(InfoLines().lowerBound, 1);
    EXPECT_EQ(InfoLines().UpperBound(), 2);
    EXPECT_EQ(GetInfoLine(1), "Prima");
    EXPECT_EQ(GetInfoLine(2), "Seconda");
    EXPECT_EQ(RaisedBy([] { GetInfoLine(3); }).Number(), 9);
    EXPECT_EQ(RaisedBy([] { GetInfoLine(0); }).Number(), 9);
    SetInfoLine(5, "Quinta");
    EXPECT_EQ(GetInfoLine(2), "Seconda");
    EXPECT_EQ(RaisedBy([] { SetInfoLine(-1, "x"); }).Number(), 9);
    EXPECT_EQ(GetInfoLine(5), "Quinta");
    EXPECT_EQ(GetInfoLine(4), "");
    SetInfoLine(0, "");
    EXPECT_EQ(InfoLines().UpperBound(), 0);
    // Position 0 raised error 9 while the list began at 1, but it can be read once the list has
    // been emptied.
    EXPECT_EQ(GetInfoLine(0), "");
}

// Two fields keyed by name, A of length 3 and B of length 2. B also gets an alias and a default,
// for the lookups that go by those.
MaskCollection TwoFields() {
    MaskCollection mask;
    const std::pair<const char*, std::int16_t> fields[] = {{"A", 3}, {"B", 2}};
    for (const auto& [name, len] : fields) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = name;
        f->FieldLen = len;
        mask.Add(f, vb::Variant(name));
    }
    mask.Item(vb::Variant("B"))->Alias = "BETA";
    mask.Item(vb::Variant("B"))->Default("zz");
    return mask;
}

TEST_F(SupportRoutinesTest, SettingOneOccurrence) {
    MaskField field;
    field.Replicable = -1;
    field.AreaOccs = 2;
    field.FieldOccs(1, 2);
    field.FieldOccs(2, 1);
    // Written in ascending order, because writing a lower position cuts the list after it.
    field.FathersOcc(1, 1);
    field.FathersOcc(2, 2);
    field.FieldValue = vb::Variant("a ; b | c");
    // The arguments after the value are area, then occurrence. " | " parts the areas and " ; " the
    // occurrences within one, so area 1, occurrence 2 is the "b".
    SetOccValue(field, vb::Variant("B"), 1, 2);
    EXPECT_EQ(field.FieldValue.ToString(), "a ; B | c");
    // Area 3 does not exist and area 2 has a single occurrence; both writes are ignored and the
    // text stays as it was.
    SetOccValue(field, vb::Variant("x"), 3, 1);
    SetOccValue(field, vb::Variant("x"), 2, 2);
    EXPECT_EQ(field.FieldValue.ToString(), "a ; B | c");
    SetOccValue(field, vb::Variant("C"), 2, 1);
    EXPECT_EQ(field.FieldValue.ToString(), "a ; B | C");
}

TEST_F(SupportRoutinesTest, SettingFieldsByNameAliasOrList) {
    MaskCollection mask = TwoFields();
    std::string value = "XYZ12";
    // Each field in the list takes its own length from the front of the value: A gets "XYZ", B the
    // remaining "12". The value is passed by reference and ends up empty.
    SetMaskValue(mask, "A,B", value);
    EXPECT_EQ(mask.Item(vb::Variant("A"))->FieldValue.ToString(), "XYZ");
    EXPECT_EQ(mask.Item(vb::Variant("B"))->FieldValue.ToString(), "12");
    EXPECT_EQ(value, "");

    value = "QQQ99";
    // The unknown name ends the walk: A has already been set, B keeps its earlier "12".
    SetMaskValue(mask, "A,NOPE,B", value);
    EXPECT_EQ(mask.Item(vb::Variant("A"))->FieldValue.ToString(), "QQQ");
    EXPECT_EQ(mask.Item(vb::Variant("B"))->FieldValue.ToString(), "12");

    value = "";
    // Found by alias, whatever the case. With the last argument true, an empty value is replaced
    // by the field's default.
    SetMaskValue(mask, "beta", value, 1, 1, true);
    EXPECT_EQ(mask.Item(vb::Variant("B"))->FieldValue.ToString(), "zz");
    value = "v";
    SetMaskValue(mask, "", value);
    SetMaskValue(mask, "NOPE", value);
    EXPECT_EQ(value, "v");
}

TEST_F(SupportRoutinesTest, VisibleLinkedUnk) {
    MaskCollection mask = TwoFields();
    EXPECT_EQ(HasVisibleLinkedUnk(mask), 0);
    auto link = std::make_shared<MaskField>();
    link->Fieldname = "LINKEDUNK";
    mask.Add(link, vb::Variant("LINKEDUNK"));
    EXPECT_EQ(HasVisibleLinkedUnk(mask), -1);
    // The collection shares the field, so hiding it after it was added is enough to change the
    // answer.
    link->NoVisible(-1);
    EXPECT_EQ(HasVisibleLinkedUnk(mask), 0);
}

} // namespace
} // namespace kora
