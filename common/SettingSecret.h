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

} // namespace kora
