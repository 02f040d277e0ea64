#pragma once
// The data engine suite's helpers: the shared scratch tables and raised-error
// helpers of tests/support.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/vb/Ansi.h"
#include "support/DaoTables.h"
#include "support/RaisedErrors.h"
