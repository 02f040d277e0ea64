#pragma once

#include "platform/forms/Control.h"

#include <memory>
#include <string>

class QSerialPort;

namespace forms {

// The serial port control. Port n is /dev/ttyS(n-1) unless $KORA_COMn names
// another device.
class SerialPort : public Control {
public:
    SerialPort(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ~SerialPort() override;
    ControlKind Kind() const override { return ControlKind::SerialPort; }
    bool HasGeometry() const override { return false; }
    bool HasFont() const override { return false; }
    int CommPort() const { return m_port; }
    void SetCommPort(int port);
    // "baud,parity,data,stop", for example "9600,n,8,1".
    const std::string& Settings() const { return m_settings; }
    void SetSettings(const std::string& settings);
    // 0 none, 1 XON/XOFF, 2 RTS/CTS.
    int Handshaking() const { return m_handshaking; }
    void SetHandshaking(int mode) { m_handshaking = mode; }
    bool PortOpen() const;
    // Opening a port that cannot be opened raises 8002 (invalid port) or 8005 (already open).
    void SetPortOpen(bool open);
    void Output(const std::string& bytes);
    std::string Input();
    int InBufferCount() const;
    static std::string DeviceOf(int port);

private:
    std::unique_ptr<QSerialPort> m_serial;
    int m_port = 1;
    std::string m_settings = "9600,n,8,1";
    int m_handshaking = 0;
};

} // namespace forms
