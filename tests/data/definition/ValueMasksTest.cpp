/*
 * Checks how values are normalised against a mask. ApplyMask rewrites its text argument in place
 * and returns nonzero when it refuses the value, and the refused text comes back empty. A mask is
 * either a name, which ResolveMask looks up in DbOptions, or the layout itself. ConvertMask
 * carries a value from one mask to another, and FieldFormat applies the format held by a mask
 * field. Options and library codes are shared state reached through functions, so they have to be
 * set before the call that depends on them.
 */
#include "data/definition/ValueMasks.h"
#include "DefinitionTestSupport.h"

namespace kora {
namespace {

using test::RaisedBy;

class ValueMasksTest : public test::DefinitionTest {};

struct MaskCase {
    const char* mask;
    const char* person;
    const char* input;
    // Asks for a value that does not fit to be kept as typed; an over-long number part is refused
    // all the same.
    bool force;
    const char* output;
    bool rejected;
};

TEST_F(ValueMasksTest, ApplyMaskCases) {
    const MaskCase cases[] = {
        // Inventory mask AB#AB99999.
        {"INVMASK", "", "123", false, "AB00123", false},
        {"INVMASK", "", "0012", false, "AB00012", false},
        {"INVMASK", "", "AB123 ", false, "AB00123", false},
        {"INVMASK", "", "AB0012X", false, "", true},
        {"INVMASK", "", "ab00123", false, "", true},
        {"INVMASK", "", "AB0001234", false, "AB01234", false},
        {"INVMASK", "", "AB000", false, "", false},
        {"INVMASK", "", "", false, "", false},
        {"INVMASK", "", "ZZ99999", true, "ZZ99999", false},
        {"INVMASK", "", "ZZ99999", false, "", true},
        // An over-long number part is refused, not stored unchecked.
        {"INVMASK", "", "AB123456789", false, "", true},
        {"INVMASK", "", "AB123456789", true, "", true},
        // TARNO keeps leading zeros of inventory numbers.
        {"INVMASK", "TARNO", "0123", false, "", true},
        {"INVMASK", "TARNO", "123", false, "AB00123", false},
        // Two layouts: the second fits, padding follows the first.
        {"AB#AB99999,AB9999!", "", "AB1234x", false, "AB1234x", false},
        {"AB#AB99999,AB9999!", "", "AB1234-", false, "", true},
        {"AB#AB99999,AB9999!", "", "AB1234X", false, "AB1234X", false},
        {"AB#AB99999,AB9999!", "", "AB1234 ", false, "AB01234", false},
        {"#?"
         "?-999",
         "", "xy-123", false, "xy-123", false},
        {"#!!999", "",
         "\xe0"
         "b123",
         false,
         "\xe0"
         "b123",
         false},
        {"#!!999", "", "1b123", false, "", true},
        // A named mask whose option is absent accepts any non-empty value.
        {"UTEMASK", "", "0042", false, "42", false},
        {"UTEMASK", "", " abc", false, "ABC", false},
        {"NAVOMASK", "", "", false, "", false},
        // Any other text is the mask itself and gets no prefix.
        {"AB#AB99999", "", "123", false, "", true},
        {"", "", "x", false, "x", false},
    };
    for (const auto& c : cases) {
        DbOptions().InvMask = "AB#AB99999";
        // Person changes the rule for zeros: 0123 is refused with TARNO, while 0012 without it
        // gives AB00012.
        DbOptions().Person = c.person;
        std::string text = c.input;
        EXPECT_EQ(ApplyMask(text, c.mask, nullptr, c.force) != 0, c.rejected)
            << c.mask << " " << c.input;
        EXPECT_EQ(text, c.output) << c.mask << " " << c.input;
    }
}

TEST_F(ValueMasksTest, PrefixIsLearnedOrGiven) {
    DbOptions().InvMask = "AB#AB99999";
    std::string text = "12";
    std::string prefix;
    // The prefix argument works both ways: an empty string receives the mask's prefix, and a
    // filled one is used as given.
    ApplyMask(text, "INVMASK", &prefix);
    EXPECT_EQ(prefix, "AB");
    EXPECT_EQ(text, "AB00012");
    // A given prefix decides where the number part starts.
    std::string given = "CD";
    text = "CD12";
    // This mask has nothing before #, so the given CD tells that the number is 12, which is padded
    // to 00012. With an empty prefix the same text is refused and nothing is written back.
    EXPECT_EQ(ApplyMask(text, "#CD99999", &given), 0);
    EXPECT_EQ(text, "CD00012");
    EXPECT_EQ(given, "CD");
    std::string none;
    text = "CD12";
    EXPECT_NE(ApplyMask(text, "#CD99999", &none), 0);
    EXPECT_EQ(none, "");
}

struct ScanCase {
    const char* mask;
    const char* input;
    const char* output;
};

TEST_F(ValueMasksTest, CheckCharactersOfScannedCodes) {
    // With Cin at S, a code of scanned length loses its last two characters: 1234567890 has the
    // ten of ChkUteLen and gives 12345678, and AB12345678 leaves 123456, padded to AB0123456.
    // AB0234567 stays whole. Nine digits for UTEMASK are too many for the eight of the layout and
    // too few to be cut, so they are refused.
    DbOptions().Cin = "S";
    DbOptions().ChkUteLen = 10;
    DbOptions().InventoryLen = 9;
    DbOptions().UteMask = "#99999999";
    DbOptions().InvMask = "AB#AB9999999";
    LibCode() = "AB";
    const ScanCase cases[] = {
        {"UTEMASK", "1234567890", "12345678"}, {"UTEMASK", "123456789", ""},
        {"UTEMASK", "12", "00000012"},         {"INVMASK", "AB12345678", "AB0123456"},
        {"INVMASK", "AB1234567", "AB0012345"}, {"INVMASK", "AB0234567", "AB0234567"},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        ApplyMask(text, c.mask);
        EXPECT_EQ(text, c.output) << c.input;
    }
    // The same ten digits are refused once Cin is N.
    DbOptions().Cin = "N";
    std::string text = "1234567890";
    EXPECT_NE(ApplyMask(text, "UTEMASK"), 0);
    EXPECT_EQ(text, "");
}

TEST_F(ValueMasksTest, MelvoreDropsTheLibraryCode) {
    DbOptions().Person = "MELVORE";
    DbOptions().InventoryLen = 8;
    DbOptions().InvMask = "#";
    LibCode() = "AB";
    // Dropping the code also drops the zeros after it, so AB00123 gives 123. AB00000 would have
    // nothing left and stays, as does CD00123, whose code is not the library's.
    const ScanCase cases[] = {
        {"INVMASK", "AB0000123", "AB0000123"},
        {"INVMASK", "AB00123", "123"},
        {"INVMASK", "AB00000", "AB00000"},
        {"INVMASK", "CD00123", "CD00123"},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        ApplyMask(text, c.mask);
        EXPECT_EQ(text, c.output) << c.input;
    }
    // A second code is dropped in the same way as the first.
    LibCodeAlt() = "CD";
    std::string alt = "CD00123";
    ApplyMask(alt, "INVMASK");
    EXPECT_EQ(alt, "123");
    // With both codes empty a bare number still loses its leading zeros.
    LibCode().clear();
    LibCodeAlt().clear();
    std::string any = "0000045";
    ApplyMask(any, "INVMASK");
    EXPECT_EQ(any, "45");
}

struct IsbnCase {
    const char* input;
    bool force;
    const char* output;
    bool rejected;
};

TEST_F(ValueMasksTest, IsbnRule) {
    // A value that passes without force ends as nine digits: blanks, dashes, a 978 prefix and the
    // closing check character go. 9788804123456 loses 978 and 6 and gives 880412345. A 979 prefix
    // or ten digits without dashes are refused; force keeps them as entered.
    const IsbnCase cases[] = {
        {"88-04-12345-X", false, "880412345", false},
        {" 88-04-12345-6 ", false, "880412345", false},
        {"9788804123456", false, "880412345", false},
        {"9798804123456", false, "", true},
        {"9798804123456", true, "9798804123456", false},
        {"8804123456", false, "", true},
        {"8804123456", true, "8804123456", false},
        {"88-04-ABCDE-6", false, "", true},
        {"88-04-ABCDE-6", true, "88-04-ABCDE-6", false},
        {"880412345", false, "880412345", false},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        EXPECT_EQ(ApplyMask(text, "ISBN", nullptr, c.force) != 0, c.rejected) << c.input;
        EXPECT_EQ(text, c.output) << c.input;
    }
}

struct ConvertCase {
    const char* from;
    const char* to;
    const char* input;
    const char* output;
    bool rejected;
};

TEST_F(ValueMasksTest, ConvertBetweenNamedMasks) {
    DbOptions().InvMask = "A#A9999";
    DbOptions().NavoMask = "XY#XY99999";
    DbOptions().UteMask = "#99999";
    // The number part is kept and fitted to the target: A1234 becomes XY01234, with five digits in
    // place of four. A target of ISBN or a literal layout leaves the value alone, as does the same
    // name on both sides. An unknown source name does not prevent the conversion: 42 becomes
    // 00042.
    const ConvertCase cases[] = {
        {"INVMASK", "NAVOMASK", "A1234", "XY01234", false},
        {"INVMASK", "NAVOMASK", "A0012", "XY00012", false},
        {"INVMASK", "NAVOMASK", "A12X4", "", true},
        {"INVMASK", "NAVOMASK", "A123456789", "", true},
        {"NAVOMASK", "INVMASK", "XY0012", "A0012", false},
        {"INVMASK", "ISBN", "A1234", "A1234", false},
        {"INVMASK", "#9999", "A1234", "A1234", false},
        {"INVMASK", "INVMASK", "A1234", "A1234", false},
        {"OTHER", "UTEMASK", "42", "00042", false},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        EXPECT_EQ(ConvertMask(text, c.from, c.to) != 0, c.rejected)
            << c.from << ">" << c.to << " " << c.input;
        EXPECT_EQ(text, c.output) << c.from << ">" << c.to << " " << c.input;
    }
}

TEST_F(ValueMasksTest, ResolveNamedMasks) {
    DbOptions().InvMask = "A#A9999";
    DbOptions().NavoMask = "N#N9";
    EXPECT_EQ(ResolveMask("INVMASK"), "A#A9999");
    EXPECT_EQ(ResolveMask("NAVOMASK"), "N#N9");
    // UteMask is not set in this test, and the name then resolves to a bare # without a layout.
    EXPECT_EQ(ResolveMask("UTEMASK"), "#");
    EXPECT_EQ(ResolveMask("ISBN"), "ISBN");
    EXPECT_EQ(ResolveMask("X#99"), "X#99");
}

TEST_F(ValueMasksTest, FieldFormatOfAMaskField) {
    MaskField field;
    field.Fieldname = "CODICE";
    field.MaskFormat = "#9999";
    // A nonzero FieldFormat turns the mask on. Once it is 0, further down, 12A passes and only its
    // trailing blanks are cut.
    field.FieldFormat = 4;
    const vb::Variant bad("12A ");
    // A misfit gives an empty string by default; with the last argument true it raises 32008,
    // naming the field and the trimmed value.
    EXPECT_EQ(FieldFormat(field, &bad), "");
    const vb::Error e = RaisedBy([&] { FieldFormat(field, &bad, false, true); });
    EXPECT_EQ(e.Number(), 32008);
    EXPECT_NE(e.Description().find("FORMAT NON CORRISPONDENTE: CAMPO CODICE=12A"),
              std::string::npos);
    EXPECT_NE(e.Source().find("FieldFormat"), std::string::npos);

    field.FieldValue = vb::Variant("12");
    // Without a value pointer the field's own FieldValue is formatted.
    EXPECT_EQ(FieldFormat(field), "0012");
    const vb::Variant blanks("   ");
    // Blanks count as empty and not as a misfit, so even the raising mode returns an empty string.
    EXPECT_EQ(FieldFormat(field, &blanks, false, true), "");
    field.FieldFormat = 0;
    const vb::Variant raw("12A  ");
    EXPECT_EQ(FieldFormat(field, &raw), "12A");
}

} // namespace
} // namespace kora
