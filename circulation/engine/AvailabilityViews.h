#pragma once
// The checks the availability views stand on, reached through hooks so that
// each is supplied where it is built and faked in tests:
//  - DispoCheckHook: the availability check of the context's item, run in
//    short mode by the views (`TestDispo` with Short on, the movement to
//    leave out, the record id and the management key);
//  - SegnaCheckHook: the shelf-mark check of the context's holding
//    (`TestSegna` with NoRigid and Short on, NoSegna as given), whose answer
//    carries ACTION, MSG and STATUS.
// By default they run the context's own checks.

#include "common/Hook.h"

#include <cstdint>
#include <string>

namespace kora {

class User;

Hook<std::string(User& user, bool shortCheck, std::int32_t unk, const std::string& bid,
                 const std::string& gesKey)>&
DispoCheckHook();

Hook<std::string(User& user, const std::string& segna, const std::string& nre, bool noRigid,
                 bool shortCheck, bool noSegna)>&
SegnaCheckHook();

} // namespace kora
