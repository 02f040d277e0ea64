/*
 * Answers questions about the screen, the system version, colours, style metrics, memory and the
 * processor. The version comes from uname, colours and metrics from the Qt application's palette
 * and style, and the rest mostly from texts under /proc. The version functions form a chain:
 * OsVersion reads the numbers, PackedVersion packs them, and the others take the packed value
 * apart again. The /proc answers are split into a function that reads the file and one that works
 * on a string, so the parsing can be used on any text.
 */
#include "common/windows/SystemInfo.h"

#include "platform/forms/Application.h"
#include "platform/forms/MdiForm.h"

#include <QApplication>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleHints>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>

namespace kora {

std::int16_t ScreenPixelsX() {
    return static_cast<std::int16_t>(forms::Screen::PixelWidth());
}

// A null pointer means the caller does not want that value. If uname fails, the three numbers are
// 0.
void OsVersion(int* major, int* minor, int* build, bool* isNT, std::string* servicePack) {
    utsname info{};
    int ma = 0, mi = 0, bu = 0;
    if (uname(&info) == 0) {
        char* end = nullptr;
        // Each strtol stops at the first character that is not a digit, and parsing goes on only
        // past a dot. A release of "6.8.3-generic" gives 6, 8 and 3, and "6.8" leaves the build at
        // 0.
        ma = static_cast<int>(std::strtol(info.release, &end, 10));
        if (end && *end == '.') mi = static_cast<int>(std::strtol(end + 1, &end, 10));
        if (end && *end == '.') bu = static_cast<int>(std::strtol(end + 1, &end, 10));
    }
    if (major) *major = ma;
    if (minor) *minor = mi;
    if (build) *build = bu;
    if (isNT) *isNT = true;
    if (servicePack) servicePack->clear();
}

// OsVersion sets this flag without looking at the system, so the answer does not depend on the
// kernel.
bool IsWindowsNT() {
    bool nt = false;
    OsVersion(nullptr, nullptr, nullptr, &nt, nullptr);
    return nt;
}

void RedrawMenuBar(forms::Form& form) {
    // An MDI child's menu is redrawn on the MDI form, if there is one.
    forms::Form* target =
        form.MdiChild() && forms::MdiForm::Instance() ? forms::MdiForm::Instance() : &form;
    target->MenuBar()->update();
}

namespace {
int Metric(QStyle::PixelMetric metric) {
    QStyle* style = QApplication::style();
    return style ? style->pixelMetric(metric) : 0;
}
std::int16_t Metric16(QStyle::PixelMetric metric) {
    return static_cast<std::int16_t>(Metric(metric));
}
std::int32_t PaletteColor(QPalette::ColorGroup group, QPalette::ColorRole role,
                          const char* widgetClass = nullptr) {
    // Qt can hold a separate palette for a widget class, so menus and scroll bars may differ from
    // the general palette.
    QPalette palette = widgetClass ? QApplication::palette(widgetClass) : QApplication::palette();
    return forms::FromQColor(palette.color(group, role));
}
std::string ReadWhole(const char* path) {
    // A file that cannot be opened yields an empty string, which the parsers see as having no
    // fields.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
// The value of "key:" on a line of a /proc text; empty when absent.
std::string ProcField(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // In /proc/cpuinfo, tabs may stand between the name and the colon, so they are trimmed
        // before the exact comparison. The first matching line wins, which on a machine with
        // several processors is the entry of the first one.
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        if (name != key) continue;
        size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}
} // namespace

// Styles 2 and 3 depend on the current Qt style; an unknown border style counts as having no
// frame.
int FrameHeight(int borderStyle) {
    switch (borderStyle) {
    case 1:
        return 1;
    case 2:
        return Metric(QStyle::PM_MdiSubWindowFrameWidth);
    case 3:
        return Metric(QStyle::PM_DefaultFrameWidth);
    default:
        return 0;
    }
}

// Frames are as wide as they are high on this platform.
int FrameWidth(int borderStyle) {
    return FrameHeight(borderStyle);
}

std::int32_t ActiveBorderColor() {
    return PaletteColor(QPalette::Active, QPalette::Window);
}
std::int32_t InactiveBorderColor() {
    return PaletteColor(QPalette::Inactive, QPalette::Window);
}
std::int32_t HighlightColor() {
    return PaletteColor(QPalette::Active, QPalette::Highlight);
}
std::int32_t ActiveCaptionColor() {
    return PaletteColor(QPalette::Active, QPalette::Highlight);
}
std::int32_t CaptionTextColor() {
    return PaletteColor(QPalette::Active, QPalette::HighlightedText);
}
std::int32_t InactiveCaptionColor() {
    return PaletteColor(QPalette::Inactive, QPalette::Dark);
}
std::int32_t InactiveCaptionTextColor() {
    return PaletteColor(QPalette::Inactive, QPalette::Window);
}
std::int32_t GrayTextColor() {
    return PaletteColor(QPalette::Disabled, QPalette::Text);
}
std::int32_t WindowFrameColor() {
    return PaletteColor(QPalette::Active, QPalette::Shadow);
}
std::int32_t ScrollBarColor() {
    return PaletteColor(QPalette::Active, QPalette::Button, "QScrollBar");
}
std::int32_t MenuColor() {
    return PaletteColor(QPalette::Active, QPalette::Window, "QMenu");
}
std::int32_t HighlightTextColor() {
    return PaletteColor(QPalette::Active, QPalette::HighlightedText);
}
std::int32_t MenuTextColor() {
    return PaletteColor(QPalette::Active, QPalette::WindowText, "QMenu");
}

std::int16_t HScrollBarHeight() {
    return Metric16(QStyle::PM_ScrollBarExtent);
}
std::int16_t HThumbWidth() {
    return Metric16(QStyle::PM_ScrollBarSliderMin);
}
std::int16_t CaptionButtonWidth() {
    return Metric16(QStyle::PM_TitleBarButtonSize);
}
std::int16_t MenuBarHeight() {
    // The bar is never shown. It gets one entry because the height is taken from the size hint of
    // a bar that has a menu.
    QMenuBar bar;
    bar.addMenu(QStringLiteral("M"));
    return static_cast<std::int16_t>(bar.sizeHint().height());
}
std::int16_t CaptionButtonHeight() {
    return Metric16(QStyle::PM_TitleBarButtonSize);
}
std::int16_t CaptionHeight() {
    return Metric16(QStyle::PM_TitleBarHeight);
}
std::int16_t VScrollArrowHeight() {
    return Metric16(QStyle::PM_ScrollBarExtent);
}
std::int16_t VScrollBarWidth() {
    return Metric16(QStyle::PM_ScrollBarExtent);
}
std::int16_t VThumbHeight() {
    return Metric16(QStyle::PM_ScrollBarSliderMin);
}
std::int16_t HScrollArrowWidth() {
    return Metric16(QStyle::PM_ScrollBarExtent);
}

void DoubleClickSize(int& width, int& height) {
    // The hint is the distance either way from the first click.
    int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // A distance of 5 pixels either way gives a rectangle of 10 by 10.
    width = height = 2 * distance;
}

bool MemoryStatusFrom(const std::string& meminfo, std::int64_t& freePhysical,
                      std::int64_t& freePageFilePercent) {
    auto kilobytes = [&meminfo](const char* key, long long& value) {
        std::string field = ProcField(meminfo, key);
        if (field.empty()) return false;
        // The number ends at the blank before the unit, so "2048 kB" gives 2048.
        value = std::atoll(field.c_str());
        return true;
    };
    long long available = 0, swapTotal = 0, swapFree = 0;
    // MemFree is only the substitute for a text without MemAvailable. Both failure exits come
    // before the outputs are written, so the caller's values survive a false result.
    if (!kilobytes("MemAvailable", available) && !kilobytes("MemFree", available)) return false;
    if (!kilobytes("SwapTotal", swapTotal) || !kilobytes("SwapFree", swapFree)) return false;
    freePhysical = available * 1024;
    // Free swap integer-divided by a hundredth of the whole, rounded.
    long long hundredth = std::llround(swapTotal * 1024 / 100.0);
    // With 1000 kB of swap a hundredth is 10240 bytes, so 500 kB free gives 512000 / 10240 = 50.
    // Without swap the hundredth is 0, and the test avoids dividing by it.
    freePageFilePercent = hundredth > 0 ? swapFree * 1024 / hundredth : 0;
    return true;
}

void MemoryStatus(std::int64_t& freePhysical, std::int64_t& freePageFilePercent) {
    // Zeroed first because MemoryStatusFrom leaves both values alone when it fails, and its result
    // is not checked here.
    freePhysical = 0;
    freePageFilePercent = 0;
    MemoryStatusFrom(ReadWhole("/proc/meminfo"), freePhysical, freePageFilePercent);
}

std::uint32_t PackedVersion() {
    int major = 0, minor = 0, build = 0;
    OsVersion(&major, &minor, &build);
    // Version 6.8.3 packs to 0x00030806. The masks keep a large number from spilling into its
    // neighbour, so a minor of 256 reads as 0.
    return static_cast<std::uint32_t>(major & 0xFF) |
           (static_cast<std::uint32_t>(minor & 0xFF) << 8) |
           (static_cast<std::uint32_t>(build & 0x7FFF) << 16);
}

// The minor number is the first parameter and the major the second, the reverse of OsVersion.
void WindowsVersion(int& minor, int& major) {
    std::uint32_t low = PackedVersion() & 0xFFFF;
    major = static_cast<int>(low & 0xFF);
    minor = static_cast<int>(low >> 8);
}

// Splits the build number into bytes: 300 is 0x012C, so low is 44 and high is 1. As PackedVersion
// keeps 15 bits, high is at most 127.
void VersionHighBytes(int& low, int& high) {
    std::uint32_t word = PackedVersion() >> 16;
    low = static_cast<int>(word & 0xFF);
    high = static_cast<int>(word >> 8);
}

void ProcessorClassFrom(const std::string& cpuinfo, std::string& text, bool& coprocessor,
                        bool& failed) {
    text = ProcField(cpuinfo, "model name");
    // The name is stored under different keys on different processor families, so they are tried
    // in turn until one has a value.
    if (text.empty()) text = ProcField(cpuinfo, "Processor");
    if (text.empty()) text = ProcField(cpuinfo, "cpu model");
    if (text.empty()) text = ProcField(cpuinfo, "cpu");
    std::string flags = ProcField(cpuinfo, "flags");
    if (flags.empty()) flags = ProcField(cpuinfo, "Features");
    std::istringstream words(flags);
    std::string word;
    coprocessor = false;
    // Whole words are compared, so a flag such as "fpu_exception" alone does not count as a
    // floating-point unit.
    while (words >> word)
        if (word == "fpu" || word == "vfp" || word == "fp") coprocessor = true;
    failed = text.empty() && flags.empty();
}

void ProcessorClass(std::string& text, bool& coprocessor, bool& failed) {
    ProcessorClassFrom(ReadWhole("/proc/cpuinfo"), text, coprocessor, failed);
    if (text.empty()) {
        utsname info{};
        // The machine name replaces only the empty text; failed keeps the answer found from
        // cpuinfo.
        if (uname(&info) == 0) text = info.machine;
    }
}

} // namespace kora
