#pragma once
// Tokens, tagged strings ("ACTION#TAG#value#TAG#value"), lists joined by a
// separator, the parts of a SELECT statement, key tails, quoting for SQL and
// personal names.

#include <cstdint>
#include <optional>
#include <string>

namespace kora {

// `GetToken` (text, sep, n, pop): the n-th field. n 0 is set to 1 and forces
// pop; with pop the text keeps only what follows the field's separator.
std::string GetToken(std::string& text, const std::string& sep, std::int16_t& n,
                     const std::optional<bool>& pop = std::nullopt);
// By value, for a text and a field number the caller does not need back.
std::string TokenAt(const std::string& text, const std::string& sep, int n);
// `GetParam` (text, key): the value of "#KEY#"; tags are found as written,
// so they must be upper case; "ACTION" gives the first field.
std::string GetParam(const std::string& text, const std::string& key);
// `TakeParam` (text, key): as GetParam ignoring case, and removes the pair.
std::string TakeParam(std::string& text, const std::string& key);
// `InList` (list, item, sep, remove): membership ignoring case.
bool InList(std::string& list, const std::string& item, const std::string& sep,
            bool remove = false);
// `AppendItem` (text, item, sep, force): the text with the item appended.
std::string AppendItem(std::string& text, const std::string& item, const std::string& sep = "\r\n",
                       bool force = false);

struct SqlParts {
    std::string selectList;
    std::string fromPart;
    std::string wherePart;
    std::string orderBy;
    std::string tables; // ","-separated
};
// `SplitSql` (sql, ...): the parts of a SELECT statement.
SqlParts SplitSql(const std::string& sql);

// `PadKeyNumber` (key, length, start, mask): the key's numeric tail padded to length.
void PadKeyNumber(std::string& key, int length, std::int16_t& start,
                  const std::optional<std::string>& mask = std::nullopt);

// `EscapeQuotes`: every apostrophe doubled, for a text inside an
// apostrophe-quoted SQL literal.
std::string EscapeQuotes(const std::string& text);

// `SplitNameParticle` (name, firstName, surname): surname first, particles kept with it.
void SplitNameParticle(const std::string& name, std::string& firstName, std::string& surname);
// `IsNameOfBody`: the name of a school, library, institute, museum or body.
bool IsNameOfBody(const std::string& name);
// `KeyName` (keyCode): "[Invio]", "[Esc]", "[Ins]", "[Canc]", "[F1]".."[F9]", else "".
std::string KeyName(int keyCode);

} // namespace kora
