#pragma once
// Raw print output: every print text made from a template, a card, a label,
// a slip or a journal replay ends here, sent unchanged to a print-to-file
// "PRN" file, a parallel port, a serial port or a print queue.

#include <cstdint>
#include <string>

namespace kora {

// `PrintExecute` (Text, Port, Code39, Caller). Port designations: "" drops
// the job; "3" is LPT3:; "LPT2" and "LPT2:" the parallel port; "COMn" and
// "COMn:9600-N-8-1" serial port n (dashes for the commas of the settings);
// anything else a print queue or "\\server\queue". In print-to-file mode
// (database option QPRINT) Port is the folder of the PRN files. Failures of
// the ports and the queue reach the caller as 32009.
void PrintExecute(const std::string& text, std::string port, std::int32_t code39 = 0,
                  const std::string& caller = "Kora");
// `init_rs232` (Settings, Text): configures the serial port when the
// designation differs from the last one that worked, then sends Text.
void init_rs232(const std::string& settings, const std::string& text);
// `RawPrint` (Text, PrinterName): one raw job "KoraPrinter"; 32009 on failure.
void RawPrint(const std::string& text, const std::string& printerName);
// `SetCode39` (Port): the soft font CODE39.SFS of the database folder as a
// job of its own; nothing when the file is missing.
void SetCode39(const std::string& port);

// The serial port number of a designation ("COM2", "com2:4800-E-7-1"), 0
// when it is not one: "COM" and a number exactly, nothing else.
int SerialPortOf(const std::string& port);
// The designation as it is printed to: "3" -> "LPT3:", "lpt2" -> "lpt2:".
std::string NormalizePort(const std::string& port);
// Forgets the last serial settings (the port is closed), as at program start.
void ResetSerialState();

} // namespace kora
