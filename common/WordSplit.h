#pragma once
// Word splitting for the catalogue merge, with the stop words of
// STOPWORD.LST and the separators of ENDWORD.LST in the open database's
// folder, read once per process.

#include <cstdint>
#include <string>

#include "common/StringUtilities.h"

namespace kora {

// `SplitWords` (text, words, count): 0, or -1 when a list cannot be loaded
// (the operator is told which). words holds count words at 1..count.
int SplitWords(std::string& text, BoundedArray<std::string>& words, std::int16_t& count);
// `LoadStopWords`: 0, or -1 when STOPWORD.LST cannot be read.
int LoadStopWords();
// `LoadEndWords`: 0, or 1 when ENDWORD.LST cannot be read.
int LoadEndWords();
// Forgets the lists, so that the next split loads them again.
void ResetWordLists();

} // namespace kora
