// System information: memory and processor read from the system's texts,
// the packed version, frame sizes and the palette's colours.
#include "WindowsFixture.h"

#include "common/windows/SystemInfo.h"

#include <QPalette>

namespace kora::test {
namespace {

TEST(SystemInfoTest, MemoryFiguresFromTheSystemsText) {
    // Physical is the available memory in bytes, from kB times 1024. Percent is the free share of
    // the swap space, cut to a whole number: 1000 of 4000 gives 25 and 1 of 3 gives 33. Without
    // the swap lines the reading fails.
    struct Case {
        const char* text;
        bool read;
        std::int64_t physical, percent;
    } cases[] = {
        {"MemTotal: 8000 kB\nMemFree: 100 kB\nMemAvailable: 2000 kB\nSwapTotal: 4000 kB\nSwapFree: "
         "1000 kB\n",
         true, 2000 * 1024, 25},
        // Without an available figure the free one stands in.
        {"MemFree:   300 kB\nSwapTotal: 3 kB\nSwapFree: 1 kB\n", true, 300 * 1024, 33},
        // No swap: nothing to divide by.
        {"MemAvailable: 10 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n", true, 10 * 1024, 0},
        {"MemAvailable: 10 kB\n", false, -1, -1},
        {"", false, -1, -1},
    };
    for (const Case& c : cases) {
        // -1 is no possible reading, so it shows that a failed call leaves both outputs untouched.
        std::int64_t physical = -1, percent = -1;
        EXPECT_EQ(MemoryStatusFrom(c.text, physical, percent), c.read) << c.text;
        EXPECT_EQ(physical, c.physical) << c.text;
        EXPECT_EQ(percent, c.percent) << c.text;
    }
    std::int64_t physical = 0, percent = -1;
    // This call reads the running machine, so only bounds can be checked.
    MemoryStatus(physical, percent);
    EXPECT_GT(physical, 0);
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
}

TEST(SystemInfoTest, ProcessorFromTheSystemsText) {
    // The name comes from "model name" or, failing that, "Processor"; the lower-case "processor"
    // line of the first text holds an index and must not be taken for it. The coprocessor shows as
    // the word fpu among the flags or vfp among the features.
    struct Case {
        const char* text;
        const char* name;
        bool coprocessor, failed;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: X\nmodel name\t: Test CPU 3000\nflags\t\t: fpu vme de\n",
         "Test CPU 3000", true, false},
        {"model name : Soft CPU\nflags : vme de\n", "Soft CPU", false, false},
        {"Processor\t: ARMv7\nFeatures\t: half thumb vfp\n", "ARMv7", true, false},
        {"", "", false, true},
    };
    for (const Case& c : cases) {
        std::string name = "x";
        // Each output starts as the opposite of what is expected, so one that is never written
        // fails the check.
        bool coprocessor = !c.coprocessor, failed = !c.failed;
        ProcessorClassFrom(c.text, name, coprocessor, failed);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(coprocessor, c.coprocessor) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
}

TEST(SystemInfoTest, PackedVersionAgreesWithTheVersionRecord) {
    int major = 0, minor = 0, build = 0;
    OsVersion(&major, &minor, &build);
    int packedMinor = -1, packedMajor = -1, low = -1, high = -1;
    WindowsVersion(packedMinor, packedMajor);
    VersionHighBytes(low, high);
    // The packed form has one byte each for major and minor and 15 bits for the build, hence the
    // masks. A build of 19045 (0x4A65) would come back as low 101 and high 74, and 74 * 256 + 101
    // is 19045 again.
    EXPECT_EQ(packedMajor, major & 0xFF);
    EXPECT_EQ(packedMinor, minor & 0xFF);
    EXPECT_EQ(low | (high << 8), build & 0x7FFF);
    EXPECT_TRUE(IsWindowsNT());
}

TEST(SystemInfoTest, FramesByBorderStyleAndColoursFromThePalette) {
    // Only styles 1 to 3 have a frame; 4 and the out-of-range -1 must give no positive size, just
    // like 0.
    struct Case {
        int style;
        bool some;
    } frames[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {-1, false}};
    for (const Case& c : frames) {
        EXPECT_EQ(FrameHeight(c.style) > 0, c.some) << c.style;
        EXPECT_EQ(FrameWidth(c.style), FrameHeight(c.style)) << c.style;
    }
    EXPECT_EQ(FrameHeight(1), 1);
    QPalette palette = QApplication::palette();
    EXPECT_EQ(HighlightColor(),
              forms::FromQColor(palette.color(QPalette::Active, QPalette::Highlight)));
    // Grey text is the text colour of the palette's Disabled group, while the highlight above
    // comes from the Active group.
    EXPECT_EQ(GrayTextColor(),
              forms::FromQColor(palette.color(QPalette::Disabled, QPalette::Text)));
    EXPECT_NE(HighlightColor(), HighlightTextColor()) << "selected text must stand out";
    EXPECT_NE(MenuColor(), MenuTextColor());
    for (std::int32_t colour :
         {ActiveBorderColor(), InactiveCaptionColor(), WindowFrameColor(), ScrollBarColor()})
        EXPECT_EQ(colour & ~0xFFFFFF, 0) << "a colour value, 0x00BBGGRR";
    EXPECT_GT(VScrollBarWidth(), 0);
    EXPECT_GT(MenuBarHeight(), 0);
    int width = 0, height = 0;
    DoubleClickSize(width, height);
    EXPECT_GT(width, 0);
    EXPECT_EQ(width, height);
}

} // namespace
} // namespace kora::test
