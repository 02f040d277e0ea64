#pragma once
// The demo catalogue of a fresh installation: on the first start (no
// KORLIBRI.INI in the program folder) the example files are copied into the
// program folder, the catalogue is created from its definition text and
// filled with the shipped legacy archive's records, a second catalogue
// without loans is made beside it, the demo catalogue server's database is
// made, and KORLIBRI.INI names it all with the station's operator code.

#include <string>

namespace kora::shell {

// The folder of the program folder that holds the demo's second catalogue,
// without loans.
inline constexpr const char* CataloguingFolder = "catalogazione";

// The examples folder beside the program (build/share/kora62/examples),
// else the source tree's.
std::string ExamplesFolder();

// Returns "" when the program folder is ready (made now or before), else
// the Italian text of what failed; KORLIBRI.INI is written last, so a
// failed preparation is tried again at the next start.
// With `serverConnect` the catalogue's tables are made on that server (its
// INI names it, "[SERVER] CONNECT"); its other files stay in the folder.
std::string PrepareDemoCatalogue(const std::string& programFolder,
                                 const std::string& examplesFolder,
                                 const std::string& serverConnect = {});

} // namespace kora::shell
