#pragma once
// Where raw printer data goes: a print queue as one raw job, a parallel
// port's device, or a serial port. The real destinations are the default;
// a test installs its own sink to see the bytes a caller sends.
//
// Failures raise vb::Error: 32009 with the Italian text for a queue or a
// device, the serial control's numbers (8002 port, 8005 already open, 8015
// write, 8018 closed, 380 settings) for a serial port.

#include <memory>
#include <string>

namespace print {

// The serial port as the program drives it: a port number, a settings text
// "baud,parity,data,stop", opened and closed as a whole.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    virtual int CommPort() const = 0;
    virtual void SetCommPort(int port) = 0;
    virtual const std::string& Settings() const = 0;
    virtual void SetSettings(const std::string& settings) = 0;
    virtual bool PortOpen() const = 0;
    virtual void SetPortOpen(bool open) = 0;
    virtual void Output(const std::string& bytes) = 0;
};

class RawOutput {
public:
    virtual ~RawOutput() = default;
    // One raw job holding the bytes, on the queue of that name. A name
    // "\\host\queue" is the queue on that print server.
    virtual void QueueJob(const std::string& queue, const std::string& document,
                          const std::string& bytes) = 0;
    // The bytes written to parallel port n.
    virtual void ParallelWrite(int port, const std::string& bytes) = 0;
    // The process's serial port; it stays open between jobs.
    virtual SerialDevice& Serial() = 0;
};

// One job of the scheduler on the queue (a name "\\host\queue" is the queue
// on that print server) holding the bytes in the format ("application/
// vnd.cups-raw" for raw data). 32009 when it cannot be sent; a job that was
// started and not completed is cancelled.
void SpoolJob(const std::string& queue, const std::string& document, const char* format,
              const std::string& bytes);

// The destinations in force: the real ones unless a test set another.
RawOutput& CurrentRawOutput();
// Installs a sink (not owned); nullptr puts the real destinations back.
void SetRawOutput(RawOutput* output);

// Port n's device: $KORA_LPTn, else /dev/lp(n-1); $KORA_COMn, else /dev/ttyS(n-1).
std::string ParallelDeviceOf(int port);
std::string SerialDeviceOf(int port);

// The real destinations, for a sink that passes some jobs on.
RawOutput& SystemRawOutput();

} // namespace print
