#pragma once
// Secrets kept in INI files (the catalogue server's password of the loan
// parameters): stored enciphered with AES-256-GCM under a key of this
// installation, kept in the Windows folder and readable by its owner only.
// A value without the enciphered prefix is plain text an administrator
// wrote by hand, still accepted.

#include <string>

namespace kora {

// The protected form (win::ProtectSecret); "" stays "".
std::string EncipherSetting(const std::string& plain);
// The plain text; a value that is not enciphered comes back unchanged.
// A damaged value, or one enciphered under another key, raises 32000.
std::string DecipherSetting(const std::string& stored);
bool IsEncipheredSetting(const std::string& stored);
// Path of the installation key file.
std::string SettingKeyPath();

// A secret kept in a file every station of a database shares (NAVOPASSWORD
// in the database INI): enciphered under the key beside that file, so every
// station of the database reads it. "" stays "".
std::string EncipherSharedSetting(const std::string& plain, const std::string& sharedFile);
// The plain text: a value in clear comes back unchanged, one enciphered by
// an earlier version under this station's own key is still read. A value
// this station cannot read raises 32000 "Impostazione cifrata non leggibile"
// with the key file it needs.
std::string DecipherSharedSetting(const std::string& stored, const std::string& sharedFile);
// True when the value is kept as a shared file's secret should be.
bool IsSharedSetting(const std::string& stored);

} // namespace kora
