#pragma once
// The helpers every suite may use, in one include; each lives in
// tests/support/ (library kora_test_support).

#include "support/Fixtures.h"
#include "support/RaisedErrors.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"
