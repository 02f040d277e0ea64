/*
 * Sends bytes to a print queue as a CUPS job, or straight to the device of a parallel or serial
 * port. SpoolJob carries out the whole exchange with the scheduler: it works out server and queue,
 * creates a job, sends one document and cancels the job if a step after its creation fails.
 * SystemOutput passes raw jobs to it and adds the ports, and CurrentRawOutput chooses between that
 * object and a sink set by SetRawOutput.
 */
#include "platform/print/RawOutput.h"

#include "platform/print/SerialLine.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace print {
namespace {

constexpr int ErrPrinting = 32009;

[[noreturn]] void RaisePrinting(const std::string& text) {
    throw vb::Error(ErrPrinting, "RawOutput", text);
}

// Closes the connection to the scheduler on every path.
class HttpConnection {
public:
    // Takes over the connection, which may be null when connecting failed.
    explicit HttpConnection(http_t* http) : m_http(http) {}
    ~HttpConnection() {
        if (m_http) httpClose(m_http);
    }
    // A copy would close the same connection twice.
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;
    http_t* get() const { return m_http; }

private:
    http_t* m_http;
};

std::string CupsReason() {
    const char* text = cupsLastErrorString();
    return text && *text ? std::string(" (") + vb::Utf8ToAnsi(text) + ")" : std::string();
}

} // namespace

void SpoolJob(const std::string& queue, const std::string& document, const char* format,
              const std::string& bytes) {
    // "\\host\queue" (or with "/") names a queue on another print server.
    std::string host = cupsServer();
    std::string name = queue;
    // For "\\srv\laser" the next separator is at index 5, so host is "srv" and name is "laser".
    // Without a second separator the whole text stays in name.
    if (queue.size() > 2 && (queue[0] == '\\' || queue[0] == '/') &&
        (queue[1] == '\\' || queue[1] == '/')) {
        const std::size_t cut = queue.find_first_of("\\/", 2);
        if (cut != std::string::npos) {
            host = queue.substr(2, cut - 2);
            name = queue.substr(cut + 1);
        }
    }
    const std::string access = "Errore di accesso alla stampante: " + queue;
    // What is left of "\\srv" or "\\srv\a\b" still holds a separator and is refused here, before
    // any connection is made.
    if (name.empty() || name.find_first_of("/\\ #") != std::string::npos) RaisePrinting(access);
    // The scheduler refuses a job without data, and would keep it waiting.
    if (bytes.empty())
        RaisePrinting("Errore di stampa sulla stampante: " + queue + " (niente da stampare)");
    const std::string utf8Name = vb::AnsiToUtf8(name);
    // The connection is blocking and has ten seconds to come about.
    HttpConnection http(httpConnect2(host.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                     1, 10000, nullptr));
    if (!http.get()) RaisePrinting(access + CupsReason());
    const std::string utf8Document = vb::AnsiToUtf8(document);
    const int job = cupsCreateJob(http.get(), utf8Name.c_str(), utf8Document.c_str(), 0, nullptr);
    // No job exists yet, so there is nothing to cancel and fail() is not used.
    if (job <= 0) RaisePrinting(access + CupsReason());
    const std::string failed = "Errore di stampa sulla stampante: " + queue;
    // A job that did not get its whole document is cancelled, so that it
    // never waits in the queue for data that will not come.
    auto fail = [&]() {
        // The reason is read before the cancel, whose own outcome would replace it.
        const std::string reason = CupsReason();
        cupsCancelJob2(http.get(), utf8Name.c_str(), job, 0);
        RaisePrinting(failed + reason);
    };
    // The last argument, 1, marks this as the job's final document, so the scheduler expects no
    // more.
    if (cupsStartDocument(http.get(), utf8Name.c_str(), job, utf8Document.c_str(), format, 1) !=
        HTTP_STATUS_CONTINUE)
        fail();
    if (!bytes.empty() &&
        cupsWriteRequestData(http.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        // The half-sent request is ended first, because the cancel goes over the same connection.
        cupsFinishDocument(http.get(), utf8Name.c_str());
        fail();
    }
    // Statuses up to this one are kinds of success, such as a job accepted with some attributes
    // ignored.
    if (cupsFinishDocument(http.get(), utf8Name.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) fail();
}

namespace {

class SystemOutput : public RawOutput {
public:
    void QueueJob(const std::string& queue, const std::string& document,
                  const std::string& bytes) override {
        SpoolJob(queue, document, CUPS_FORMAT_RAW, bytes);
    }

    void ParallelWrite(int port, const std::string& bytes) override {
        const std::string device = ParallelDeviceOf(port);
        // O_NOCTTY keeps a terminal device from becoming the controlling terminal, and O_CLOEXEC
        // keeps the descriptor out of programs started meanwhile.
        const int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            RaisePrinting("Errore di accesso alla stampante: LPT" + std::to_string(port) + ":");
        std::size_t done = 0;
        // A write may take only part of the data: if 4096 of 5000 bytes go, the next round sends
        // the other 904. An interrupted call is repeated, while a result of 0 counts as failure
        // and so cannot loop for ever.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                RaisePrinting("Errore di stampa sulla stampante: LPT" + std::to_string(port) + ":");
            }
            done += static_cast<std::size_t>(n);
        }
        // A device may report a late write error only on closing, so this result counts too.
        if (::close(fd) != 0)
            RaisePrinting("Errore di stampa sulla stampante: LPT" + std::to_string(port) + ":");
    }

    SerialDevice& Serial() override { return m_serial; }

private:
    // It lives as long as the static SystemOutput, which is why the port can stay open between
    // jobs.
    SerialLine m_serial;
};

// Not owned: whoever installs a sink must keep it alive until another one or nullptr is set.
RawOutput* g_output = nullptr;

std::string DeviceFromEnvironment(const std::string& variable, const std::string& fallback) {
    // A variable that is set but empty counts as not set.
    if (const char* device = std::getenv(variable.c_str()); device && *device) return device;
    return fallback;
}

} // namespace

RawOutput& SystemRawOutput() {
    static SystemOutput output;
    return output;
}

RawOutput& CurrentRawOutput() {
    return g_output ? *g_output : SystemRawOutput();
}

void SetRawOutput(RawOutput* output) {
    g_output = output;
}

std::string ParallelDeviceOf(int port) {
    return DeviceFromEnvironment("KORA_LPT" + std::to_string(port),
                                 "/dev/lp" + std::to_string(port - 1));
}

std::string SerialDeviceOf(int port) {
    return DeviceFromEnvironment("KORA_COM" + std::to_string(port),
                                 "/dev/ttyS" + std::to_string(port - 1));
}

} // namespace print
