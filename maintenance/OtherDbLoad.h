#pragma once
// `DbLoadKora`: the records of another database built on the same
// definitions, from a start record on, copied as new records with their
// dependent records into the database the console works on. Each record
// goes in with its dependants in one transaction, with its search keys;
// "[LOADDBKORA] LASTREC" keeps the last record copied whole, so the next
// run proposes the record after it.

namespace kora {

void DbLoadKora();

} // namespace kora
