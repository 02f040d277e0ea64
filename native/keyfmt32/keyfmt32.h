#pragma once
// Public interface of libkeyfmt32.so: turns 8-bit (Windows-1252) texts into
// sort keys and display forms, rewriting the caller's buffer in place.
//
// Linux has no stdcall: every export uses the platform's default C calling
// convention, so a caller declares them as plain C functions.

#include <stdint.h>

#if defined(KEYFMT32_BUILDING)
#define KEYFMT32_API __attribute__((visibility("default")))
#else
#define KEYFMT32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Flag bits of Key_Sort; any other bit is ignored.
enum {
    KEYFMT_LOWER = 0x01,     // lower-case A to Z
    KEYFMT_UPPER = 0x02,     // upper-case a to z
    KEYFMT_TRANSLATE = 0x04, // translate through the table, then pad numbers
    KEYFMT_MASKSORT = 0x20,  // resolve masked segments to their sort form
    KEYFMT_NOPAD = 0x40      // with KEYFMT_TRANSLATE: translate only
};

// Translates text through the 256-byte table (null: no translation; an entry
// of 0 drops the character), then, unless flags has KEYFMT_NOPAD, right-aligns
// every number of 1 to 11 digits in a 12-character blank-filled field while
// the text stays within room characters (only the low 16 bits of room count).
// A null or empty text is left alone.
KEYFMT32_API void XLate(char* text, const unsigned char* table, int32_t room, int32_t flags);

// Replaces every segment "\display\sort\" by its display form.
KEYFMT32_API void Mask_Display(char* text);

// Replaces every segment "\display\sort\" by its sort form.
KEYFMT32_API void Mask_Sort(char* text);

// Applies, in this order and each only when its bit is set: mask resolution,
// upper case, lower case, translation with padding (as XLate).
KEYFMT32_API void Key_Sort(char* text, int32_t flags, const unsigned char* table, int32_t room);

#ifdef __cplusplus
}
#endif
