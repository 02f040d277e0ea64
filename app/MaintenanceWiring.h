#pragma once
// The maintenance console in the program: filed with the shell's openers,
// the login's maintenance right behind its purging jobs, and the windows it
// opens (printer settings, inventory labels and patron cards in batch).

namespace kora {

void InstallMaintenanceConsole();

} // namespace kora
