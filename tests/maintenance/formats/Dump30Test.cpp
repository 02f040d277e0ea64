// Dump layout 3.0 written from the tag buffers and read back.

#include "maintenance/formats/Dump30.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "common/ErrorConvention.h"
#include "maintenance/formats/TagBuffers.h"
#include "maintenance/formats/UnitFile.h"
#include "support/ArchiveWriter.h"

namespace kora {
namespace {

TEST(Dump30, RecordRoundTripKeepsTheFramingWhateverTheLineBreaks) {
    RecordTags().Reset(98);
    SetTag("1", "CAT0000001");
    // Holds each kind of line break. A break that got into the dump would add a line and shift the
    // tags after it.
    SetTag("5", "Prima riga\r\nseconda\rterza\nquarta");
    SetTag("7", "Perch\xe9 *no*");
    SetTag("9", "_sottolineato_");
    SetTag("17", "Rossi");
    SetTag("60", "");
    std::string first = FormatDatRecordFromTags();
    // The buffer is shared, so without this reset the title and author of the first record would
    // be written into the second.
    RecordTags().Reset(98);
    SetTag("1", "CAT0000002");
    SetTag("60", "CAT0000001");
    std::string second = FormatDatRecordFromTags();
    // One line for each of the 98 slots, empty ones included. The reader finds a tag by its line,
    // so this count is what keeps two records in one file apart.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 98);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\r'), 98);

    DumpLineReader reader = DumpLineReader::FromBytes(first + second);
    ASSERT_EQ(LoadDat(reader), 0);
    EXPECT_EQ(GetTagText(5), "Prima rigasecondaterzaquarta");
    EXPECT_EQ(GetTagText(7), "Perch\xe9 no"); // accented letter back from OEM, asterisks gone
    // Underscores pass through the dump unchanged, while asterisks are dropped.
    EXPECT_EQ(GetTagText(9), "_sottolineato_");
    // Tag 18 was never set. It reads as "1" because its author, tag 17, has a value.
    EXPECT_EQ(GetTagText(18), "1"); // the qualifier as GetTag reads it
    ASSERT_EQ(LoadDat(reader), 0);
    EXPECT_EQ(GetTagText(1), "CAT0000002");
    EXPECT_EQ(GetTagText(60), "CAT0000001");
    EXPECT_TRUE(reader.AtEnd());

    // A record cut short fails at the end of the file.
    std::string lines = first;
    lines.resize(lines.rfind("\r\n", lines.size() - 3) + 2); // 97 lines
    DumpLineReader cut = DumpLineReader::FromBytes(lines);
    ErrClear(true);
    EXPECT_EQ(LoadDat(cut), -1);
    EXPECT_NE(ErrState().Number, 0);
    ErrClear(true);
}

TEST(Dump30, HoldingsLines) {
    // Quotes and line breaks inside a field are left out, because the reader uses them to find the
    // end of a field and of the line. The accented letter goes from ANSI \xe0 to OEM \x85.
    EXPECT_EQ(FormatNreLine({"CAT1", "IN\"V", "", "Citt\xe0\r\n"}),
              "\"CAT1\",\"INV\",\"\",\"Citt\x85\"\r\n");
    EXPECT_EQ(FormatNreLine({}), "");
    // A count of 0 accepts whatever number of fields the line has and returns it. Another value is
    // a demand: three fields against 2 fail with -1, against 3 they pass. Text outside the quotes
    // is ignored and blanks inside them are trimmed.
    struct Case {
        const char* line;
        std::int16_t count;
        std::int16_t result;
        std::vector<std::string> values;
    } cases[] = {
        {"\"A\",\"\",\"C\"\r\n", 0, 0, {"A", "", "C"}},
        {"\" A \",\"  B\"\r\n", 0, 0, {"A", "B"}},
        {"\r\n", 0, 0, {}},
        {"\"A\",\"B\",\"C\"\r\n", 2, -1, {}},
        {"\"A\",\"B\",\"C\"\r\n", 3, 0, {"A", "B", "C"}},
        {"junk\"X\"\n", 0, 0, {"X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DumpLineReader reader = DumpLineReader::FromBytes(c.line);
        std::int16_t count = c.count;
        ASSERT_EQ(LoadNre(reader, count), c.result);
        if (c.result != 0) continue;
        // A blank line has no fields and leaves the count as it was passed in.
        EXPECT_EQ(count, c.values.empty() ? c.count : static_cast<std::int16_t>(c.values.size()));
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(GetPosseTagText(static_cast<int>(i) + 1), c.values[i]);
    }
}

TEST(Dump30, UnitFileCutsBackToTheCheckpointedSize) {
    test::ScratchDir dir;
    std::string path = dir.file("OUT.DAT");
    {
        UnitFile file;
        file.Create(path);
        file.Append("uno\r\n");
        file.Append("due\r\n");
        EXPECT_EQ(file.Size(), 10);
    }
    UnitFile resumed;
    // Cuts the file to 5 bytes, which removes "due" and its line break, and goes on writing from
    // there.
    resumed.Resume(path, 5);
    resumed.Append("tre\r\n");
    resumed.Close();
    EXPECT_EQ(test::ReadBytes(path), "uno\r\ntre\r\n");
    test::WriteBytes(path, "a\x0c\r\nb\x0c\r\nhalf");
    // Each block is one letter and a three-byte end mark, so the last mark ends at 4 + 4 = 8 and
    // "half" is not counted.
    EXPECT_EQ(SizeUpToLast(path, "\x0c\r\n"), 8);
}

} // namespace
} // namespace kora
