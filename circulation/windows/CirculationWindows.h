#pragma once
// What the program installs of the circulation windows: the reminder and
// reservation prompts, and the raw print output of the request slips.

namespace kora {

void InstallCirculationWindows();

} // namespace kora
