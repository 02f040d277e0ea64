#include "native/kitlib32/CharClasses.h"

#include "platform/vb/CharClass.h"

namespace kitlib {

bool AnsiIsUpper(unsigned char c) {
    return win::IsCharUpper(static_cast<char>(c));
}

bool AnsiIsLower(unsigned char c) {
    return win::IsCharLower(static_cast<char>(c));
}

bool AnsiIsAlpha(unsigned char c) {
    return win::IsCharAlpha(static_cast<char>(c));
}

unsigned char AnsiToOem(unsigned char c) {
    if (c < 0x80) return c;
    if (c >= 0xA0) return 0x80; // all of Latin-1 is in 850, above 127
    switch (c) {
    case 0x82:
        return ',';
    case 0x83:
        return 0x9F; // f hook is in 850
    case 0x84:
        return '"';
    case 0x85:
        return '.';
    case 0x88:
        return '^';
    case 0x89:
        return '%';
    case 0x8A:
        return 'S';
    case 0x8B:
        return '<';
    case 0x8C:
        return 'O';
    case 0x8E:
        return 'Z';
    case 0x91:
    case 0x92:
        return '\'';
    case 0x93:
    case 0x94:
        return '"';
    case 0x95:
        return 0x07; // bullet
    case 0x96:
    case 0x97:
        return '-';
    case 0x98:
        return '~';
    case 0x99:
        return 'T';
    case 0x9A:
        return 's';
    case 0x9B:
        return '>';
    case 0x9C:
        return 'o';
    case 0x9E:
        return 'z';
    case 0x9F:
        return 'Y';
    default:
        return '?';
    }
}

} // namespace kitlib
