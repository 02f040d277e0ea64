#pragma once
// The C interface of the component behind the library's four entry points:
// the class factory of `Loans`, the objects' reference counts and by-name
// calls with C values, and the entries of the registration file.

#include "lendwork/lendwork.h"

#include <cstdint>
#include <string>

namespace kora::lendwork {

std::int32_t GetClassObject(const char* clsid, const char* iid, void** factory);
std::int32_t CanUnloadNow();
// Writes the ProgID, the class and the type library with the library's path.
std::int32_t RegisterServer(const std::string& libraryPath);
std::int32_t UnregisterServer();

} // namespace kora::lendwork
