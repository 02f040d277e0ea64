#pragma once
// Module routines of patron identification: the form check of a typed card
// code and the identification on the catalogue's own patron table that the
// password change and the station lock use.

#include "data/access/DbObj.h"

#include <optional>
#include <string>

namespace kora {

// "action#MSG#message#COD#code#".
std::string TestUteInput(const std::string& code,
                         const std::optional<std::string>& maskFormat = std::nullopt);
// "action#NOME#name#MSG#message#COD#code#PASSWORD##PERSONALE#flag#" on the
// catalogue's patron table; the password tag stays empty, the stored value
// never leaves the engine.
std::string TestUte(const std::string& code);
// The stored password of a patron code on the catalogue's patron table
// ("" when the card has none or is not there). Engine use only.
std::string StoredPatronPassword(DbDefinition& db, const std::string& code);

} // namespace kora
