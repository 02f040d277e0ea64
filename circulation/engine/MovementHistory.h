#pragma once
// Whether a movement row is over: a request of an earlier day, a lapsed
// reservation notice, a return past its re-availability, a reading loan or
// a deposit past due where the library closes them, or a closed movement.
// Over movements count for no limit, availability, notice or view.

#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

#include <optional>
#include <string>

namespace kora {

// The notice level at which a reservation lapses: P_FLLEVPR, or "A" when it
// is empty (the parameter then takes "A" for good). Every reader of the
// notice level compares with this value.
std::string EffectiveFlLevPr();

// The day of a date field, nullopt for Null, Empty or an empty text; raises
// for any other value that is no date.
std::optional<double> FieldDate(const vb::Variant& value);

// Judges the current row of rs. Reading errors are raised under
// "TestStorico": a row that cannot be read is never taken as over.
bool TestStorico(dao::Recordset& rs);
// The current row of the engine's movement set.
bool TestStorico();

} // namespace kora
