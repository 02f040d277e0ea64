#pragma once
// The program's error convention in one include. A procedure that can fail
// catches its errors, records them under its own name (ErrSave), releases
// what it holds and passes the error on with the growing chain of names
// (ErrRaise):
//
//     try { ... } catch (...) { kora::ErrSaveCurrent("MyProc"); }
//     kora::IgnoreErrors([&] { /* release */ });
//     kora::ErrRaise();
//
// Held resources are released by guards (TransactionGuard, RecordsetHolder,
// FileNumberHolder), so the success and the error path release the same.

#include "common/BusyArchive.h"
#include "common/ErrInfo.h"
#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/ErrorNumbers.h"
#include "common/IgnoreErrors.h"
#include "common/RetryPauses.h"
