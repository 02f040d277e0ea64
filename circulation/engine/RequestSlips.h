#pragma once
// Request slips: composed from the slip template with the data of a client
// context and handed to the slip printer, which the printing layer
// installs.

#include "common/Hook.h"

#include <string>

namespace kora {

// Sends a composed slip to an output (a port, a file or a queue name).
Hook<void(const std::string& text, const std::string& output)>& SlipPrinterHook();

// Replaces the len characters of text from pos (1-based) by value, cut by the
// token's slice ("P", start, one separator, length) when it has one.
// Returns the length of what was put in.
int ReplaceStpToken(std::string& text, int pos, int len, const std::string& value, int nameLen = 2);

} // namespace kora
