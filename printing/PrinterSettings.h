#pragma once
// The printer roles of the workstation (text, labels, cards, requests): the
// printer settings record, its INI form in [SETTINGS] of the application
// INI, the installed printers and the choice of the current paged printer.

#include "platform/print/Printer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kora {

struct PrinterRole {
    std::string Display; // device " su " port
    std::string Device;
    std::string Driver;
    std::string Port;             // without a final ":"
    std::int16_t Orientation = 0; // 1 portrait, 2 landscape, 0 unset
    std::string NetPath;
};

enum class PrinterRoleKind { Text = 0, Etic = 1, Users = 2, Request = 3 };

struct PrinterSettingsRecord {
    std::array<PrinterRole, 4> Roles; // in the order of PrinterRoleKind
    // The text role's font.
    std::string FontName;
    std::int16_t FontSize = 0;
    bool FontBold = false;

    PrinterRole& Role(PrinterRoleKind kind) { return Roles[static_cast<std::size_t>(kind)]; }
    const PrinterRole& Role(PrinterRoleKind kind) const {
        return Roles[static_cast<std::size_t>(kind)];
    }
};

// The INI keys, in role order: TEXTPRINTER, ETICPRINTER, USERSPRINTER, REQUESTPRINTER.
const std::array<std::string, 4>& PrinterRoleKeys();

// The process's record.
PrinterSettingsRecord& PrinterSettings();
// `LoadPrinterSettings`: the four keys of the application INI into the record.
void LoadPrinterSettings();
// The four keys written from the record (32010 when the INI cannot be written).
void SavePrinterSettings();
// One key's value and back: fields separated by commas, a field with a
// comma or a quote in double quotes; values of the unquoted form read as before.
std::string PrinterRoleText(const PrinterSettingsRecord& record, PrinterRoleKind kind);
void ReadPrinterRoleText(PrinterSettingsRecord& record, PrinterRoleKind kind,
                         const std::string& text);

// Where a role's raw output goes: its network path, else its device name.
std::string RoleOutput(PrinterRoleKind kind);
// A role key ("TEXTPRINTER", ...) or "" (the text role) to its output; any
// other text is a port designation and is returned as it is.
std::string ResolvePrinter(const std::string& printer);

// `ListPrinters`: the installed printers, their ports without a final ":".
std::vector<print::InstalledPrinter> ListPrinters();
// `SelectPrinter` (Device, Driver, Port): makes the first installed printer
// with these names (case and trailing blanks aside) the current printer; 0,
// or -1 when none is installed (the current printer stays).
int SelectPrinter(const std::string& device, const std::string& driver, std::string port);

} // namespace kora
