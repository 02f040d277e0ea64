#pragma once
// Public interface of libkitlib32.so: text, character and number routines, a
// CRC and a byte scrambler, paths and files, the registry store, GUIDs,
// server registration and cabinet archives.
//
// Conventions: texts are NUL-terminated 8-bit Windows-1252 strings in buffers
// owned by the caller; positions are 1-based, 0 for none; results are small
// integer codes, 0 for success. No routine throws. Linux has no stdcall:
// every export uses the platform's default C calling convention.
// Nothing of the libraries used inside (GLib, libgcab) shows here.

#include <stddef.h>
#include <stdint.h>

#if defined(KITLIB32_BUILDING)
#define KITLIB32_API __attribute__((visibility("default")))
#else
#define KITLIB32_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- Text ----------------------------------------------------------------
KITLIB32_API int32_t StrcSpn(const char* text, const char* set);
KITLIB32_API int32_t StrSpn(const char* text, const char* set);
KITLIB32_API int32_t StrrChr(const char* text, int32_t character);
// Uses the C library's tokenizer: a null text continues the previous one,
// and the position is then counted in that previous text.
KITLIB32_API int32_t StrTok(char* text, const char* delimiters);
KITLIB32_API int32_t StrnCmp(const char* a, const char* b, int32_t count);
KITLIB32_API int32_t StrniCmp(const char* a, const char* b, int32_t count);
KITLIB32_API void StrRev(char* text);
KITLIB32_API int32_t StrTod(const char* text, int32_t* position, double* value);
KITLIB32_API int32_t StrTol(const char* text, int32_t* position);
KITLIB32_API uint32_t StrToul(const char* text, int32_t* position);

// ---- Characters (only the low byte of the argument counts) ---------------
KITLIB32_API int32_t IsAlnum(int32_t character);
KITLIB32_API int32_t IsAlpha(int32_t character);
KITLIB32_API int32_t IsLower(int32_t character);
KITLIB32_API int32_t IsUpper(int32_t character);
KITLIB32_API int32_t IsAscii(int32_t character);
KITLIB32_API int32_t IsCntrl(int32_t character);
KITLIB32_API int32_t IsCsym(int32_t character);
KITLIB32_API int32_t IsCsymf(int32_t character);
KITLIB32_API int32_t IsDigit(int32_t character);
KITLIB32_API int32_t IsGraph(int32_t character);
KITLIB32_API int32_t IsPrint(int32_t character);
KITLIB32_API int32_t IsPunct(int32_t character);
KITLIB32_API int32_t IsSpace(int32_t character);
KITLIB32_API int32_t IsXdigit(int32_t character);
KITLIB32_API int32_t IsAlnumString(const char* text);
KITLIB32_API int32_t IsAlphaString(const char* text);
KITLIB32_API int32_t IsAlnumStringStrict(const char* text);
KITLIB32_API int32_t IsAlphaStringStrict(const char* text);

// ---- Numbers, bits and memory --------------------------------------------
// A zero denominator, or the one quotient that overflows, leaves the outputs
// untouched instead of stopping the process.
KITLIB32_API void Div(int32_t numerator, int32_t denominator, int16_t* quotient,
                      int16_t* remainder);
KITLIB32_API void Ldiv(int32_t numerator, int32_t denominator, int32_t* quotient,
                       int32_t* remainder);
KITLIB32_API double Ceil(double value);
KITLIB32_API double Floor(double value);
KITLIB32_API uint32_t Rotl(uint16_t value, int16_t count);
KITLIB32_API uint32_t Rotr(uint16_t value, int16_t count);
KITLIB32_API uint32_t Lrotl(uint32_t value, int32_t count);
KITLIB32_API uint32_t Lrotr(uint32_t value, int32_t count);
KITLIB32_API void Shl(int16_t* value, int32_t count);
KITLIB32_API void Shr(int16_t* value, int32_t count);
KITLIB32_API void Lshl(int32_t* value, int32_t count);
KITLIB32_API void Lshr(int32_t* value, int32_t count);
KITLIB32_API int32_t MakeLangId(int32_t primaryLanguage, int16_t subLanguage);
KITLIB32_API int32_t MakeLcId(int16_t languageId, int16_t sortId);
KITLIB32_API void* MemMove(void* destination, const void* source, int32_t count);
// Addresses are pointer-sized on Linux; the offset stays 32-bit.
KITLIB32_API uintptr_t GetPointer(uintptr_t address, int32_t offset);
typedef int (*KitCompare)(const void*, const void*);
KITLIB32_API void SortIntArray(void* array, int32_t count, int32_t elementSize, KitCompare compare);
// Reflected CRC-16, polynomial 0xA001, no final inversion.
KITLIB32_API uint16_t CRC(const void* data, int16_t length, uint16_t start);
KITLIB32_API void Crypt(void* buffer, int32_t count, int16_t key);

// ---- Paths and files -----------------------------------------------------
// Both "\" and "/" separate; a leading "X:" is a drive. A file-system routine
// drops the drive and reads "\" as "/", since Linux paths have neither, and
// hands the file system the UTF-8 form of the 1252 path.
KITLIB32_API void SplitPath(const char* path, char* drive, char* folder, char* name,
                            char* extension);
// Writes at most 259 characters and the terminator: a longer path is cut.
KITLIB32_API void MakePath(char* path, const char* drive, const char* folder, const char* name,
                           const char* extension);
KITLIB32_API int32_t FullPath(char* out, const char* path, int32_t room);
KITLIB32_API int32_t Access(const char* path, int32_t mode);
KITLIB32_API int32_t Commit(int32_t handle);

// The system's time record: year, month, day of week (0 = Sunday), day,
// hour, minute, second, millisecond.
typedef struct KitDateTime {
    uint16_t year, month, dayOfWeek, day, hour, minute, second, millisecond;
} KitDateTime;
KITLIB32_API int32_t FileDate(const char* path, KitDateTime* date);
KITLIB32_API int32_t FileVersion(const char* path, uint32_t* high, uint32_t* low);
KITLIB32_API int32_t GetDiskSpace(const char* rootPath, int32_t kind, double* bytes);
KITLIB32_API int16_t BrowseFolder(char* path, char* displayName);

// ---- Registry store and GUIDs --------------------------------------------
// Largest value the store keeps: a read never writes more bytes than this
// into the caller's data buffer, and a larger write answers 3.
#define KITLIB32_REGISTRY_MAX_DATA 4096
KITLIB32_API int32_t RegistryReadKeyValue(const char* keyPath, const char* valueName, void* data,
                                          int32_t* type);
KITLIB32_API int32_t RegistryWriteKeyValue(const char* keyPath, const char* valueName,
                                           const void* data, int32_t type, int32_t size);

typedef struct KitGuid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
} KitGuid;
KITLIB32_API int32_t GuidString(char* text);
KITLIB32_API int32_t GuidToString(const KitGuid* guid, char* text);
KITLIB32_API int32_t GuidBinary(KitGuid* guid);

// ---- Servers, system and console -----------------------------------------
KITLIB32_API int32_t RegisterServer(const char* libraryPath);
KITLIB32_API int32_t UnregisterServer(const char* libraryPath);
KITLIB32_API int32_t RegisterTlb(const char* typeLibraryPath);
KITLIB32_API int32_t Reboot(uint32_t exitFlags);
KITLIB32_API int32_t StdOut(const char* text);

// ---- Cabinet archives ----------------------------------------------------
// Lists are NUL-separated and end with an empty entry. CABCreate writes the
// cabinets cabinetPath + cabinetName + number + ".CAB" (numbers from 1), every
// file a folder of its own, MSZIP; a file never spans two cabinets. A size of
// 0 keeps the cabinet size given last (1457664 at load).
KITLIB32_API int32_t CABCreate(const char* fileList, const char* cabinetPath,
                               const char* cabinetName, int32_t cabinetSize);

// Flag word of CABExtract.
enum {
    KITCAB_EXTRACT = 1,   // added unless KITCAB_LIST_ONLY is given
    KITCAB_ALL = 2,       // added when the name list is null or empty
    KITCAB_LIST_ONLY = 4, // enter the files in the file table only
    KITCAB_KEEP_TABLE = 8 // keep the file table after the call
};
// The destination is a prefix of every extracted name. A stored name with
// "..", a leading separator or a drive is refused (11) before anything is
// written.
KITLIB32_API int32_t CABExtract(const char* cabinetFile, const char* nameList,
                                const char* destination, int32_t flags);
// Records: name and NUL, then with details size (4 bytes), DOS date, DOS
// time and attributes (2 bytes each), little-endian, packed.
KITLIB32_API int32_t CABInfo(const char* cabinetFile, void* buffer, int32_t* room, int32_t details);
KITLIB32_API int32_t CABCount(void);
// text needs 45 characters of room.
KITLIB32_API void CABLastError(char* text, int32_t* code);

#ifdef __cplusplus
}
#endif
