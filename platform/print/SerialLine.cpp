/*
 * Drives one serial port through QSerialPort, from a port number and a settings text, and raises
 * the serial control's error numbers when a step is refused. SetSettings checks and stores the
 * text; SetPortOpen splits it again and applies it once the device is open, so new settings reach
 * the line at the next opening. Output needs an open port and blocks until the buffer is empty or
 * a wait fails.
 */
#include "platform/print/SerialLine.h"

#include "platform/vb/Error.h"

#include <QSerialPort>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace print {
namespace {

// Empty fields are kept: "9600,,8,1" gives four fields with the second empty, and an empty text
// gives one empty field.
std::vector<std::string> SplitSettings(const std::string& settings) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = settings.find(',', start);
        fields.push_back(
            settings.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!std::isdigit(c)) return false;
    return true;
}

} // namespace

SerialLine::SerialLine() : m_serial(std::make_unique<QSerialPort>()) {}

SerialLine::~SerialLine() {
    if (m_serial->isOpen()) m_serial->close();
}

void SerialLine::SetCommPort(int port) {
    if (port < 1 || port > 99) vb::Raise(8002);
    // The number becomes a device name only on opening, so a change now would leave m_port naming
    // another port than the open one.
    if (PortOpen()) vb::Raise(8005);
    m_port = port;
}

void SerialLine::SetSettings(const std::string& settings) {
    const std::vector<std::string> f = SplitSettings(settings);
    // The count is tested first because the later tests index the fields, and the length of the
    // parity field before its first character is read. "9600,N,8,1" passes; "9600,N,8,1.5" raises
    // 380 and the old settings stay.
    if (f.size() != 4 || !IsDigits(f[0]) || std::atoi(f[0].c_str()) <= 0 || f[1].size() != 1 ||
        std::string("NnEeOoMmSs").find(f[1][0]) == std::string::npos ||
        (f[2] != "5" && f[2] != "6" && f[2] != "7" && f[2] != "8") || (f[3] != "1" && f[3] != "2"))
        vb::Raise(380);
    m_settings = settings;
}

bool SerialLine::PortOpen() const {
    return m_serial->isOpen();
}

void SerialLine::SetPortOpen(bool open) {
    if (!open) {
        // Closing a closed port is quietly accepted, whereas opening an open one raises 8005.
        if (m_serial->isOpen()) m_serial->close();
        return;
    }
    if (m_serial->isOpen()) vb::Raise(8005);
    m_serial->setPortName(QString::fromStdString(SerialDeviceOf(m_port)));
    if (!m_serial->open(QIODevice::ReadWrite)) vb::Raise(8002);
    const std::vector<std::string> f = SplitSettings(m_settings);
    const char parity = static_cast<char>(std::tolower(static_cast<unsigned char>(f[1][0])));
    const int bits = std::atoi(f[2].c_str());
    // The chain stops at the first setting the port refuses.
    const bool configured =
        m_serial->setBaudRate(std::atoi(f[0].c_str())) &&
        m_serial->setParity(parity == 'e'   ? QSerialPort::EvenParity
                            : parity == 'o' ? QSerialPort::OddParity
                            : parity == 'm' ? QSerialPort::MarkParity
                            : parity == 's' ? QSerialPort::SpaceParity
                                            : QSerialPort::NoParity) &&
        m_serial->setDataBits(bits == 5   ? QSerialPort::Data5
                              : bits == 6 ? QSerialPort::Data6
                              : bits == 7 ? QSerialPort::Data7
                                          : QSerialPort::Data8) &&
        m_serial->setStopBits(f[3] == "2" ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        m_serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        // A port that refused its settings is closed again, so that PortOpen does not report true
        // after the error.
        m_serial->close();
        vb::Raise(8002);
    }
    // Printers read RTS and DTR as "host ready"; a pseudo-terminal has no lines to set.
    m_serial->setRequestToSend(true);
    m_serial->setDataTerminalReady(true);
    // The results of the two calls above are not checked; an error they leave behind is cleared
    // here so that it does not linger on an open port.
    m_serial->clearError();
}

void SerialLine::Output(const std::string& bytes) {
    if (!PortOpen()) vb::Raise(8018);
    if (bytes.empty()) return;
    // write() fills the port's buffer, so a full count does not yet mean that the bytes have left.
    // The limit of 5000 ms below holds for each wait and not for the whole, so a long job may go
    // on while bytes keep leaving.
    if (m_serial->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size()))
        vb::Raise(8015);
    // Without an event loop the buffer leaves only while we wait for it.
    while (m_serial->bytesToWrite() > 0)
        if (!m_serial->waitForBytesWritten(5000)) vb::Raise(8015);
}

} // namespace print
