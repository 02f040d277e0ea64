#pragma once
// What a call raises, for tables of error cases.

#include "platform/vb/Error.h"

#include <functional>

namespace kora::test {

// The number of the runtime error (vb::Error, dao::Error, ...) the call
// raises; 0 when it raises none.
int ErrorOf(const std::function<void()>& body);

// The error the call raises; a test failure (and error 0) when it raises none.
vb::Error RaisedBy(const std::function<void()>& body);

} // namespace kora::test
