/*
 * Generates the C entry points that tie one class to one ProgID. Registration takes the address of
 * the generated factory to learn which library it sits in, and stores that path with the default
 * factory symbol; createObject later reads both back, loads the library and calls the factory.
 * Each entry point turns exceptions into a number, since its callers reach it through dlsym and
 * judge it by its answer.
 */
#pragma once
// The three exports of an in-process automation library: the factory that
// createObject calls, and the self-registration entries that kora-regsvr
// (and kitlib32's RegisterServer) call. One line in the library's source:
//     KORA_COM_SERVER("RevaZor.Work", outside::Work)

#include "platform/com/Com.h"

#include <memory>
#include <strings.h>

// Use it at namespace scope, where extern "C" is allowed, and once per library, because the three
// function names are fixed and a second use would define them again. TYPE needs a default
// constructor and must derive from vb::Object. The ProgID is compared without regard to case, so
// "REVAZOR.WORK" also gets a "RevaZor.Work" object. A constructor that throws, even a vb::Error
// with its own number, is answered with 429, and *out is left as it was.
#define KORA_COM_SERVER(PROGID, TYPE)                                                              \
    extern "C" __attribute__((visibility("default"))) int KoraCreateObject(                        \
        const char* progId, std::shared_ptr<vb::Object>* out) {                                    \
        if (!progId || !out || strcasecmp(progId, PROGID) != 0) return com::ErrCannotCreate;       \
        try {                                                                                      \
            *out = std::make_shared<TYPE>();                                                       \
            return 0;                                                                              \
        } catch (...) {                                                                            \
            return com::ErrCannotCreate;                                                           \
        }                                                                                          \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {                   \
        try {                                                                                      \
            com::RegisterProgId(                                                                   \
                PROGID, com::LibraryPathOf(reinterpret_cast<const void*>(&KoraCreateObject)));     \
            return 0;                                                                              \
        } catch (...) {                                                                            \
            return 1;                                                                              \
        }                                                                                          \
    }                                                                                              \
    extern "C" __attribute__((visibility("default"))) long DllUnregisterServer() {                 \
        try {                                                                                      \
            com::UnregisterProgId(PROGID);                                                         \
            return 0;                                                                              \
        } catch (...) {                                                                            \
            return 1;                                                                              \
        }                                                                                          \
    }
