/*
 * Sends one finished text to its output without changing it. The QPRINT option is looked at first
 * and turns the port into a folder; otherwise the designation is normalized, tested as a serial
 * port, and left to RawPrint, which tells parallel ports from queues. The serial device and the
 * last designation that worked are kept between calls, so a run of jobs to one port configures it
 * once. Errors are saved at each level and raised again, after any open file has been closed.
 */
#include "printing/PrintExecute.h"

#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/Neighbours.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/print/RawOutput.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

#include <cctype>
#include <filesystem>

namespace kora {
namespace {

constexpr const char* PrintFailedLine = "Impossibile stampare la scheda";
constexpr const char* DocumentName = "KoraPrinter";

// The designation of the last serial configuration that succeeded.
std::string& LastSerialSettings() {
    static std::string settings;
    return settings;
}

// Empty text is not a number, so NormalizePort does not turn "" into "LPT:". The unsigned char
// keeps std::isdigit defined for accented characters.
bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!std::isdigit(c)) return false;
    return true;
}

// "LPT" and a port number, with the colon: the parallel port.
int ParallelPortOf(const std::string& port) {
    // The shortest match is "LPT1:", five characters.
    if (port.size() < 5 || port.back() != ':' || !SameTextTrimmed(port.substr(0, 3), "LPT"))
        return 0;
    // Drops the three letters and the colon: "LPT2:" leaves "2". At most two digits are accepted,
    // which keeps std::stoi in range; "LPT100:" gives 0 and is treated as a queue name.
    const std::string digits = port.substr(3, port.size() - 4);
    return AllDigits(digits) && digits.size() <= 2 ? std::stoi(digits) : 0;
}

// The file number goes back by reference, so PrintExecute can close the file even when the write
// raises.
void PrintToFile(const std::string& text, std::string folder, std::int16_t& fileNumber) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/' && folder.back() != ':')
        folder += folder.find('\\') == std::string::npos && folder.find('/') != std::string::npos
                      ? "/"
                      : "\\";
    const std::string name = TempFileName(folder, "PRN");
    std::int16_t recordLength = 0;
    if (name.empty() ||
        File_Open(name,
                  fileflag::ReadWrite | fileflag::MayCreate | fileflag::Truncate | fileflag::Binary,
                  fileshare::DenyRead, recordLength, fileNumber) != 0)
        vb::Raise(ErrGeneral, "PrintExecute",
                  "Impossibile stampare: errore creazione " +
                      (name.empty() ? folder + "*.PRN" : name));
    // A short write is a print that did not happen.
    if (!FileWrite(fileNumber, text))
        vb::Raise(ErrGeneral, "PrintExecute", "Impossibile stampare: errore scrittura " + name);
}

} // namespace

// Looks at the part before the first colon: "COM2:4800-E-7-1" gives "COM2", then the digit "2".
// "COM12" has two digits and gives 0.
int SerialPortOf(const std::string& port) {
    const std::string first = TokenAt(port, ":", 1);
    if (first.size() < 4 || !SameTextTrimmed(first.substr(0, 3), "COM")) return 0;
    // Only COM1 to COM3 are serial ports; "COM4:" and up are printer names.
    const std::string digits = vb::RTrim(first.substr(3));
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '3') return 0;
    return digits[0] - '0';
}

// Text that already ends in a colon comes back unchanged, so a second pass, as SetCode39 makes,
// does no harm.
std::string NormalizePort(const std::string& port) {
    if (AllDigits(port)) return "LPT" + port + ":";
    const std::string trimmed = vb::RTrim(port);
    if (trimmed.size() >= 3 && SameTextTrimmed(trimmed.substr(0, 3), "LPT") && port.back() != ':')
        return port + ":";
    return port;
}

void ResetSerialState() {
    // With the text forgotten, the next serial job configures the port again.
    LastSerialSettings().clear();
    print::SerialDevice& serial = print::CurrentRawOutput().Serial();
    if (serial.PortOpen()) serial.SetPortOpen(false);
}

void PrintExecute(const std::string& text, std::string port, std::int32_t code39,
                  const std::string& caller) {
    std::int16_t fileNumber = 0;
    bool failed = false;
    const bool toFile = DbOptions().QPrint != 0;
    try {
        if (toFile) {
            // Here the port is a folder, so it is not normalized, and an empty one does not drop
            // the job.
            PrintToFile(text, port, fileNumber);
        } else if (!port.empty()) {
            port = NormalizePort(port);
            if (SerialPortOf(port) > 0) {
                init_rs232(port, text);
            } else {
                // The soft font goes ahead of the text as its own job. Serial ports do not get it.
                if (code39 != 0) SetCode39(port);
                RawPrint(text, port);
            }
        }
    } catch (...) {
        // Only noted for now: the file has to be closed before the error goes on to the caller.
        failed = true;
        ErrSaveCurrent("PrintExecute");
        // File errors keep their own number and message. Port and queue errors get the extra line
        // and the printing number, unless ErrLock is set.
        if (!toFile && !ErrLock) {
            AppendItem(ErrState().Description, PrintFailedLine);
            ErrState().SavedNumber = ErrPrinting;
        }
    }
    {
        // The inner block ends the guard before ErrLock is read again below. File number 0 means
        // there is nothing to close.
        ErrLockGuard quiet;
        if (fileNumber != 0) CloseFile(fileNumber);
    }
    if (failed) {
        if (ErrLock) TraceLog("PrintExecute: PRN=" + port + " <" + caller + ">");
        ErrRaise();
    }
}

void init_rs232(const std::string& settings, const std::string& text) {
    try {
        print::SerialDevice& serial = print::CurrentRawOutput().Serial();
        // The same designation on a port that is still open goes straight to the output. A port
        // closed in the meantime is set up again.
        if (settings != LastSerialSettings() || !serial.PortOpen()) {
            const int port = SerialPortOf(settings);
            std::string rest = settings;
            std::int16_t field = 0;
            // Takes the port name off, so "COM2:4800-E-7-1" leaves "4800-E-7-1", which becomes
            // "4800,E,7,1". A plain "COM2" leaves nothing and gets the default below.
            GetToken(rest, ":", field);
            // The port is closed before its number and settings change.
            if (serial.PortOpen()) serial.SetPortOpen(false);
            if (serial.CommPort() != port) serial.SetCommPort(port);
            std::string serialSettings = vb::Replace(rest, "-", ",");
            if (serialSettings.empty()) serialSettings = "9600,N,8,1";
            serial.SetSettings(serialSettings);
            serial.SetPortOpen(true);
            // Remembered only once the port works, so a failed one is tried again.
            LastSerialSettings() = settings;
        }
        serial.Output(text);
    } catch (...) {
        ErrSaveCurrent("init_rs232");
        ErrRaise();
    }
}

void RawPrint(const std::string& text, const std::string& printerName) {
    try {
        // Zero means the name is no parallel port, and it is then used as a queue name just as it
        // stands.
        if (const int parallel = ParallelPortOf(printerName); parallel > 0)
            print::CurrentRawOutput().ParallelWrite(parallel, text);
        else
            print::CurrentRawOutput().QueueJob(printerName, DocumentName, text);
    } catch (...) {
        ErrSaveCurrent("RawPrint");
        ErrRaise();
    }
}

void SetCode39(const std::string& port) {
    try {
        const std::string path = DbFolder() + "CODE39.SFS";
        std::error_code ec;
        // The error_code form does not throw: a path that cannot be examined counts as missing,
        // and the text prints without the font.
        if (!std::filesystem::exists(win::ResolvePathNoCase(path), ec)) return;
        RawPrint(GetFile(path), NormalizePort(port));
    } catch (...) {
        ErrSaveCurrent("SetCode39");
        if (ErrLock) TraceLog("SetCode39: " + port);
        ErrRaise();
    }
}

} // namespace kora
