#pragma once
// The native helper libraries keyfmt32 and kitlib32, bound by name at the
// first call of one of their routines. A library is looked for in
// $KORA62_LIBDIR, then in the lib folder beside the program's bin folder,
// then on the default search path. Missing libraries raise 48, missing
// routines 453, at the call that needs them.

#include <string>

namespace kora {

// The address of a routine of "keyfmt32" or "kitlib32" (loaded once).
void* NativeRoutine(const std::string& library, const std::string& routine);

template <class Function>
Function NativeFunction(const std::string& library, const std::string& routine) {
    return reinterpret_cast<Function>(NativeRoutine(library, routine));
}

} // namespace kora
