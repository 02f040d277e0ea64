#include "platform/win/CodePage.h"

#include <array>

namespace win {
namespace {

// Code points of the bytes 0x80..0xFF of code page 437.
constexpr char32_t kOem437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// Code points of the bytes 0x80..0xFF of code page 850.
constexpr char32_t kOemHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8
};

struct Tables {
    std::array<unsigned char, 256> toOem{};
    std::array<unsigned char, 256> toAnsi{};
};

// Every character the two pages share maps to itself. 31 bytes of each side
// have no counterpart (the 1252 typographic block 0x80..0x9F against the
// 850 box drawing); Windows would squeeze those to look-alikes, which loses
// them on the way back. Here they are paired with each other instead, so
// every byte survives a round trip: the euro sign takes 0xD5, where the
// euro variant of 850 put it, the rest pair up in ascending order.
Tables BuildTables() {
    Tables t;
    std::array<bool, 256> oemUsed{};
    std::array<bool, 256> ansiDone{};
    for (int b = 0; b < 128; ++b) {
        t.toOem[b] = static_cast<unsigned char>(b);
        t.toAnsi[b] = static_cast<unsigned char>(b);
        oemUsed[b] = ansiDone[b] = true;
    }
    for (int a = 128; a < 256; ++a) {
        char32_t cp = vb::AnsiToCodePoint(static_cast<unsigned char>(a));
        for (int o = 0; o < 128; ++o) {
            if (kOemHigh[o] == cp) {
                t.toOem[a] = static_cast<unsigned char>(o + 128);
                t.toAnsi[o + 128] = static_cast<unsigned char>(a);
                oemUsed[o + 128] = ansiDone[a] = true;
                break;
            }
        }
    }
    auto pair = [&](int a, int o) {
        t.toOem[a] = static_cast<unsigned char>(o);
        t.toAnsi[o] = static_cast<unsigned char>(a);
        oemUsed[o] = ansiDone[a] = true;
    };
    pair(0x80, 0xD5);
    int o = 128;
    for (int a = 128; a < 256; ++a) {
        if (ansiDone[a]) continue;
        while (oemUsed[o])
            ++o;
        pair(a, o);
    }
    return t;
}

const Tables& TheTables() {
    static const Tables tables = BuildTables();
    return tables;
}

} // namespace

unsigned char AnsiByteToOem(unsigned char ansi) {
    return TheTables().toOem[ansi];
}
unsigned char OemByteToAnsi(unsigned char oem) {
    return TheTables().toAnsi[oem];
}

std::string CharToOem(std::string_view ansi) {
    std::string out(ansi.size(), '\0');
    for (std::size_t i = 0; i < ansi.size(); ++i)
        out[i] = static_cast<char>(AnsiByteToOem(static_cast<unsigned char>(ansi[i])));
    return out;
}

std::string OemToChar(std::string_view oem) {
    std::string out(oem.size(), '\0');
    for (std::size_t i = 0; i < oem.size(); ++i)
        out[i] = static_cast<char>(OemByteToAnsi(static_cast<unsigned char>(oem[i])));
    return out;
}

namespace {
bool Convert(const char* source, char* destination, std::size_t length, bool toOem) {
    if (!source || !destination) return false;
    const auto& table = toOem ? TheTables().toOem : TheTables().toAnsi;
    for (std::size_t i = 0; i < length; ++i)
        destination[i] = static_cast<char>(table[static_cast<unsigned char>(source[i])]);
    return true;
}
std::size_t LengthWithNul(const char* source) {
    std::size_t n = 0;
    while (source[n])
        ++n;
    return n + 1;
}
} // namespace

bool CharToOem(const char* source, char* destination) {
    return source && Convert(source, destination, LengthWithNul(source), true);
}
bool OemToChar(const char* source, char* destination) {
    return source && Convert(source, destination, LengthWithNul(source), false);
}
bool CharToOemBuff(const char* source, char* destination, std::uint32_t length) {
    return Convert(source, destination, length, true);
}
bool OemToCharBuff(const char* source, char* destination, std::uint32_t length) {
    return Convert(source, destination, length, false);
}

const char32_t* OemHighHalf(int codePage) {
    switch (codePage) {
    case 437:
        return kOem437High;
    case 850:
        return kOemHigh;
    default:
        return nullptr;
    }
}

bool HasCodePage(int codePage) {
    return codePage == 1252 || OemHighHalf(codePage) != nullptr;
}

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
    const char32_t* high = OemHighHalf(codePage);
    if (!high) return vb::AnsiToUtf8(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        vb::AppendUtf8(out, b < 0x80 ? char32_t(b) : high[b - 0x80]);
    }
    return out;
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage) {
    const char32_t* high = OemHighHalf(codePage);
    if (!high) return vb::Utf8ToAnsi(utf8);
    // Through 1252 first: every character the OEM page shares with 1252
    // survives; its box-drawing and Greek ones are not program text.
    const std::string ansi = vb::Utf8ToAnsi(utf8);
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        const char32_t cp = vb::AnsiToCodePoint(b);
        char mapped = '?';
        for (int i = 0; i < 128; ++i)
            if (high[i] == cp) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        out += mapped;
    }
    return out;
}

} // namespace win
