#pragma once
// The serial port over Qt SerialPort: settings "baud,parity,data,stop",
// no handshake, RTS and DTR on. Port n is SerialDeviceOf(n).

#include "platform/print/RawOutput.h"

#include <memory>

class QSerialPort;

namespace print {

class SerialLine : public SerialDevice {
public:
    SerialLine();
    ~SerialLine() override;
    int CommPort() const override { return m_port; }
    // 8002 outside 1..99, 8005 while open.
    void SetCommPort(int port) override;
    const std::string& Settings() const override { return m_settings; }
    // 380 for a malformed text.
    void SetSettings(const std::string& settings) override;
    bool PortOpen() const override;
    // 8002 when the device cannot be opened or configured, 8005 when open.
    void SetPortOpen(bool open) override;
    // 8018 when closed, 8015 when the bytes could not be written.
    void Output(const std::string& bytes) override;

private:
    std::unique_ptr<QSerialPort> m_serial;
    int m_port = 1;
    std::string m_settings = "9600,N,8,1";
};

} // namespace print
