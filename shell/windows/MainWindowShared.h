#pragma once
// What the MainWindow source files share and nothing else includes: the
// program's text from a UTF-8 literal and the two ways a step ignores its
// errors, internal to each file that includes them.

#include "common/ErrorConvention.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Err.h"

#include <string>

namespace kora::shell {

namespace {

inline std::string A(const char* utf8) {
    return vb::Ansi(utf8);
}

template <class F> void Quietly(F&& f) {
    try {
        ErrLockGuard quiet;
        f();
    } catch (...) {
        vb::Err().Clear();
    }
}

// A bar's mouse event ignores its own errors, but the command it starts
// reports its errors as everywhere else: no quiet lock around it.
template <class F> void IgnoringErrors(F&& f) {
    try {
        f();
    } catch (...) {
        vb::Err().Clear();
    }
}

} // namespace

} // namespace kora::shell
