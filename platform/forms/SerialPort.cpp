/*
 * Drives a QSerialPort from a port number and a settings text. Both are only stored until
 * SetPortOpen(true), which finds the device name, opens the device and then applies speed, parity,
 * bits and handshaking. Settings or handshaking changed while the port is open therefore wait for
 * the next opening.
 */
#include "platform/forms/SerialPort.h"

#include "platform/vb/Error.h"

#include <QSerialPort>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace forms {

SerialPort::SerialPort(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_serial(std::make_unique<QSerialPort>()) {}

SerialPort::~SerialPort() {
    if (m_serial->isOpen()) m_serial->close();
}

std::string SerialPort::DeviceOf(int port) {
    std::string variable = "KORA_COM" + std::to_string(port);
    // A variable that is set but empty counts as not set, so port 3 still becomes /dev/ttyS2.
    if (const char* device = std::getenv(variable.c_str()); device && *device) return device;
    return "/dev/ttyS" + std::to_string(port - 1);
}

void SerialPort::SetCommPort(int port) {
    if (port < 1 || port > 99) vb::Raise(8002);
    // The number may not change under an open device, or CommPort would name another port than the
    // one in use.
    if (PortOpen()) vb::Raise(8005);
    m_port = port;
}

void SerialPort::SetSettings(const std::string& settings) {
    // "baud,parity,data,stop"; a malformed text is refused (380).
    std::vector<std::string> f;
    // Empty fields are kept: "9600,,8,1" has four and passes, "9600,n,8" has three and is refused.
    size_t start = 0;
    while (true) {
        size_t comma = settings.find(',', start);
        f.push_back(
            settings.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (f.size() != 4 || std::atoi(f[0].c_str()) <= 0) vb::Raise(380);
    m_settings = settings;
}

bool SerialPort::PortOpen() const {
    return m_serial->isOpen();
}

void SerialPort::SetPortOpen(bool open) {
    if (!open) {
        if (m_serial->isOpen()) m_serial->close();
        return;
    }
    if (m_serial->isOpen()) vb::Raise(8005);
    m_serial->setPortName(QString::fromStdString(DeviceOf(m_port)));
    // The split can rely on four fields: the initial text has them and SetSettings stores no
    // other, so f[0] to f[3] exist.
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        size_t comma = m_settings.find(',', start);
        f.push_back(m_settings.substr(start, comma == std::string::npos ? std::string::npos
                                                                        : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Whatever the cause of the failure, the caller sees 8002.
    if (!m_serial->open(QIODevice::ReadWrite)) vb::Raise(8002);
    m_serial->setBaudRate(std::atoi(f[0].c_str()));
    // Only the first letter counts, in either case, so "E" and "even" are the same; an empty or
    // unknown field means no parity. The cast keeps tolower defined for bytes above 127.
    char parity =
        f[1].empty() ? 'n' : static_cast<char>(std::tolower(static_cast<unsigned char>(f[1][0])));
    m_serial->setParity(parity == 'e'   ? QSerialPort::EvenParity
                        : parity == 'o' ? QSerialPort::OddParity
                        : parity == 'm' ? QSerialPort::MarkParity
                        : parity == 's' ? QSerialPort::SpaceParity
                                        : QSerialPort::NoParity);
    int bits = std::atoi(f[2].c_str());
    m_serial->setDataBits(bits == 5   ? QSerialPort::Data5
                          : bits == 6 ? QSerialPort::Data6
                          : bits == 7 ? QSerialPort::Data7
                                      : QSerialPort::Data8);
    m_serial->setStopBits(f[3] == "2" ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_serial->setFlowControl(m_handshaking == 1   ? QSerialPort::SoftwareControl
                             : m_handshaking == 2 ? QSerialPort::HardwareControl
                                                  : QSerialPort::NoFlowControl);
}

void SerialPort::Output(const std::string& bytes) {
    if (!PortOpen()) vb::Raise(8018);
    if (m_serial->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size()))
        vb::Raise(8015);
    // QSerialPort buffers what it is given; waiting here lets it write without the event loop, at
    // the price of blocking the caller for up to 3 seconds.
    m_serial->waitForBytesWritten(3000);
}

std::string SerialPort::Input() {
    if (!PortOpen()) vb::Raise(8018);
    // Takes what has arrived so far and never waits, so the result may be empty.
    QByteArray data = m_serial->readAll();
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

int SerialPort::InBufferCount() const {
    return PortOpen() ? static_cast<int>(m_serial->bytesAvailable()) : 0;
}

} // namespace forms
