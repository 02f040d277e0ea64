#pragma once
// The general text order on the server. PostgreSQL has no collation of
// ours, so every text that is ordered or compared goes through a key:
// jet_key(text) is the bytes of the letters' primary weights, a zero byte,
// then the accents' weights, which compare byte by byte exactly as
// win::CompareCollation orders the texts (equal keys: equal texts).

#include <string>

namespace dao::pg {

// The body of jet_key(): an expression the server inlines into each
// statement (no call of a function of ours per value).
std::string TextKeyBody();

// The statement that makes <schema>.jet_key(text) RETURNS bytea, an
// immutable SQL function (indexes may use it). The schema is quoted here.
std::string TextKeyFunction(const std::string& schema);

// The same key computed here, for checks and for keys bound from outside.
std::string TextKey(const std::string& ansi);

} // namespace dao::pg
