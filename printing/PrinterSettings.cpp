/*
 * Keeps the four printer roles in one process-wide record, moves them to and from INI text, and
 * turns a role into an output name or a current printer. The enum values, the key array and the
 * record's array share one order, and the loops cast their index to a role, so a change to one has
 * to be made in all three. Loading has to come before the roles are used; until then they are
 * empty.
 */
#include "printing/PrinterSettings.h"

#include "common/IniProfile.h"
#include "common/QuotedFields.h"
#include "common/StringUtilities.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

// A value with too few fields reads as if the rest were empty, so short texts need no special
// case.
std::string Field(const std::vector<std::string>& fields, std::size_t index) {
    return index < fields.size() ? fields[index] : std::string();
}

// Val gives 0 for text without a leading number. The range is tested before the cast, which would
// be undefined outside it: "2" gives 2, "40000" gives 0.
std::int16_t Number(const std::string& text) {
    const double value = vb::Val(text);
    return value >= -32768 && value <= 32767 ? static_cast<std::int16_t>(value) : 0;
}

// Removes one final colon: "LPT1:" becomes "LPT1".
std::string WithoutColon(std::string port) {
    if (!port.empty() && port.back() == ':') port.pop_back();
    return port;
}

bool SameName(const std::string& a, const std::string& b) {
    return SameTextTrimmed(vb::RTrim(a), vb::RTrim(b));
}

} // namespace

const std::array<std::string, 4>& PrinterRoleKeys() {
    static const std::array<std::string, 4> keys{"TEXTPRINTER", "ETICPRINTER", "USERSPRINTER",
                                                 "REQUESTPRINTER"};
    return keys;
}

PrinterSettingsRecord& PrinterSettings() {
    static PrinterSettingsRecord record;
    return record;
}

std::string PrinterRoleText(const PrinterSettingsRecord& record, PrinterRoleKind kind) {
    const PrinterRole& role = record.Role(kind);
    std::vector<std::string> fields{
        role.Display, role.Device, role.Driver, role.Port, std::to_string(role.Orientation),
        role.NetPath};
    if (kind == PrinterRoleKind::Text) {
        fields.push_back(record.FontName);
        fields.push_back(std::to_string(record.FontSize));
        // True is written as -1, the Visual Basic form; the reader accepts any number but 0.
        fields.push_back(record.FontBold ? "-1" : "0");
    }
    return JoinQuotedFields(fields);
}

// Overwrites every field of the role, so an empty text clears it. For the text role, fields 6 to 8
// are the font's name, size and bold flag.
void ReadPrinterRoleText(PrinterSettingsRecord& record, PrinterRoleKind kind,
                         const std::string& text) {
    const std::vector<std::string> fields = SplitQuotedFields(text);
    PrinterRole& role = record.Role(kind);
    role.Display = Field(fields, 0);
    role.Device = Field(fields, 1);
    role.Driver = Field(fields, 2);
    role.Port = Field(fields, 3);
    role.Orientation = Number(Field(fields, 4));
    role.NetPath = Field(fields, 5);
    if (kind == PrinterRoleKind::Text) {
        record.FontName = Field(fields, 6);
        record.FontSize = Number(Field(fields, 7));
        record.FontBold = Number(Field(fields, 8)) != 0;
    }
}

// A role is the workstation's own (the application INI) when it set one;
// otherwise the one the database INI gives every station (the demo keeps its
// printers there).
void LoadPrinterSettings() {
    PrinterSettingsRecord& record = PrinterSettings();
    for (std::size_t i = 0; i < 4; ++i) {
        std::string text = ReadIni("SETTINGS", PrinterRoleKeys()[i], "", AppProfile());
        // The database INI is asked only when its path is known.
        if (text.empty() && !DbIni().Path.empty())
            text = ReadIni("SETTINGS", PrinterRoleKeys()[i], "", DbIni());
        ReadPrinterRoleText(record, static_cast<PrinterRoleKind>(i), text);
    }
}

// Writes all four roles to the application INI, including those that were read from the database
// INI. From then on the workstation's own values win over the database's.
void SavePrinterSettings() {
    const PrinterSettingsRecord& record = PrinterSettings();
    for (std::size_t i = 0; i < 4; ++i)
        WriteIni("SETTINGS", PrinterRoleKeys()[i],
                 vb::Variant(PrinterRoleText(record, static_cast<PrinterRoleKind>(i))),
                 AppProfile());
}

std::string RoleOutput(PrinterRoleKind kind) {
    const PrinterRole& role = PrinterSettings().Role(kind);
    return role.NetPath.empty() ? role.Device : role.NetPath;
}

// A role with neither network path nor device gives "", which PrintExecute drops outside
// print-to-file mode.
std::string ResolvePrinter(const std::string& printer) {
    if (printer.empty() || SameTextTrimmed(printer, "TEXTPRINTER"))
        return RoleOutput(PrinterRoleKind::Text);
    if (SameTextTrimmed(printer, "ETICPRINTER")) return RoleOutput(PrinterRoleKind::Etic);
    if (SameTextTrimmed(printer, "USERSPRINTER")) return RoleOutput(PrinterRoleKind::Users);
    if (SameTextTrimmed(printer, "REQUESTPRINTER")) return RoleOutput(PrinterRoleKind::Request);
    return printer;
}

std::vector<print::InstalledPrinter> ListPrinters() {
    // The ports are changed in a copy; SelectPrinter fetches the list again and strips the colons
    // itself.
    std::vector<print::InstalledPrinter> printers = print::InstalledPrinters();
    for (print::InstalledPrinter& p : printers)
        p.Port = WithoutColon(p.Port);
    return printers;
}

int SelectPrinter(const std::string& device, const std::string& driver, std::string port) {
    // Both sides lose the colon, so a stored "LPT1" matches an installed "LPT1:".
    port = WithoutColon(port);
    for (const print::InstalledPrinter& p : print::InstalledPrinters()) {
        if (SameName(p.DeviceName, device) && SameName(p.DriverName, driver) &&
            SameName(WithoutColon(p.Port), port)) {
            // The entry is passed on as the system listed it, with its port unchanged.
            print::CurrentPrinter().Select(p);
            return 0;
        }
    }
    return -1;
}

} // namespace kora
