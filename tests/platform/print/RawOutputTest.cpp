/*
 * Checks that print data reaches its device byte for byte on three routes, a raw CUPS queue, a
 * parallel device and a serial line, and that a failure on them raises vb::Error instead of
 * passing silently. Files and a pseudo-terminal take the place of the hardware. The KORA_LPT and
 * KORA_COM environment variables point a port number at them; these belong to the whole process,
 * so a test sets them before using the port and unsets them at its end.
 */
#include "platform/print/RawOutput.h"
#include "TestSupport.h"
#include "platform/print/CupsScheduler.h"
#include "platform/print/SerialLine.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace print {
namespace {

using kora::test::CupsScheduler;
using kora::test::ScratchDir;

// A path that cannot be opened gives an empty string, because the iterator is then at its end from
// the start.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Holds each byte value once, so a route that stops at a zero byte, translates line ends or strips
// the eighth bit is caught. The counter is an int because a char could never reach 256.
std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

TEST(RawQueueTest, JobArrivesByteForByteAndAMissingQueueIsRefused) {
    CupsScheduler cups;
    if (!cups.Available()) GTEST_SKIP() << cups.Reason();
    ScratchDir out;
    const std::string file = out.file("etichette.bin");
    ASSERT_TRUE(cups.AddRawQueue("ETICHETTE", file));

    // "\x1B" and "E" are separate literals because a hex escape takes every hex digit after it:
    // "\x1BE" would be read as the single number 0x1BE, too large for a char.
    const std::string job = "\x1B"
                            "E" +
                            AllBytes() + "\x0C";
    SystemRawOutput().QueueJob("ETICHETTE", "KoraPrinter", job);
    EXPECT_EQ(CupsScheduler::WaitForFile(file, job.size()), job);

    try {
        SystemRawOutput().QueueJob("NESSUNA", "KoraPrinter", "x");
        FAIL() << "a queue that does not exist took the job";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 32009);
        // rfind with position 0 tests for a prefix, so the message may go on with more detail
        // after the queue name.
        EXPECT_EQ(e.Description().rfind("Errore di accesso alla stampante: NESSUNA", 0), 0u)
            << e.Description();
    }
}

// The scheduler takes no job without data: an empty text is a clear error;
// a job that fails once started is cancelled, never left waiting.
TEST(RawQueueTest, AnEmptyTextIsAClearErrorAndAFailedJobIsCancelled) {
    CupsScheduler cups;
    if (!cups.Available()) GTEST_SKIP() << cups.Reason();
    ScratchDir out;
    const std::string file = out.file("vuota.bin");
    ASSERT_TRUE(cups.AddRawQueue("VUOTA", file));
    try {
        SystemRawOutput().QueueJob("VUOTA", "KoraPrinter", "");
        FAIL() << "an empty text was taken for a job";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 32009);
        EXPECT_EQ(e.Description(), "Errore di stampa sulla stampante: VUOTA (niente da stampare)");
    }
    EXPECT_EQ(CupsScheduler::UnfinishedJobs("VUOTA"), 0) << "a job waits for data for ever";
    // A document the scheduler refuses once it has it: the job is cancelled.
    EXPECT_THROW(SpoolJob("VUOTA", "KoraPrinter", "application/x-kora-ignota", "DATI"), vb::Error);
    EXPECT_EQ(CupsScheduler::UnfinishedJobs("VUOTA"), 0) << "a refused job stays in the queue";
    // The queue goes on taking jobs after it.
    SystemRawOutput().QueueJob("VUOTA", "KoraPrinter", "DOPO");
    EXPECT_EQ(CupsScheduler::WaitForFile(file, 4), "DOPO");
    EXPECT_EQ(CupsScheduler::UnfinishedJobs("VUOTA"), 0);
}

TEST(RawQueueTest, NoSchedulerIsAnErrorNotASuccess) {
    // A port where nothing listens: the job must fail, never vanish.
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    // The call takes effect even if libcups has already read its server name in an earlier test,
    // where the variable alone might come too late. nullptr below restores the default.
    cupsSetServer("127.0.0.1:1");
    EXPECT_THROW(SystemRawOutput().QueueJob("ETICHETTE", "KoraPrinter", "x"), vb::Error);
    cupsSetServer(nullptr);
    unsetenv("CUPS_SERVER");
}

TEST(ParallelPortTest, WritesTheDeviceAndReportsOneThatCannotOpen) {
    ScratchDir dir;
    const std::string device = dir.file("lp0");
    std::ofstream(device).close();
    setenv("KORA_LPT1", device.c_str(), 1);
    EXPECT_EQ(ParallelDeviceOf(1), device);
    SystemRawOutput().ParallelWrite(1, AllBytes());
    EXPECT_EQ(ReadAll(device), AllBytes());

    // The directory "manca" does not exist, so the open fails even in a mode that would create the
    // file.
    setenv("KORA_LPT1", dir.file("manca/lp0").c_str(), 1);
    try {
        SystemRawOutput().ParallelWrite(1, "x");
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 32009);
    }
    unsetenv("KORA_LPT1");
    // With no variable set the port maps to the Linux device, which counts from 0: LPT3 is lp2 and
    // COM2 is ttyS1.
    EXPECT_EQ(ParallelDeviceOf(3), "/dev/lp2");
    EXPECT_EQ(SerialDeviceOf(2), "/dev/ttyS1");
}

// A pseudo-terminal stands for the printer's serial line.
class PseudoTerminal {
public:
    PseudoTerminal() {
        char name[256];
        // On failure the name stays empty, which is what the test asserts on before it goes on.
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) m_name = name;
        // Raw mode turns off echo, line editing and character translation, which would otherwise
        // hold back or alter control bytes. On Linux, settings made through the master apply to
        // the slave side.
        termios raw{};
        ::tcgetattr(m_master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_master, TCSANOW, &raw);
    }
    ~PseudoTerminal() {
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }
    const std::string& Name() const { return m_name; }
    // Loops because one read may return only part of the data. It gives up after 5 seconds without
    // any, or on an error, and returns what it has, so lost bytes show as a short string and not
    // as a hang.
    std::string Read(std::size_t size) {
        std::string got;
        while (got.size() < size) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            char buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // The settings belong to the terminal and not to a descriptor, so this sees what SerialLine
    // set through its own open of the same name.
    speed_t Speed() const {
        termios t{};
        ::tcgetattr(m_slave, &t);
        return ::cfgetospeed(&t);
    }

private:
    int m_master = -1;
    // Stays open for the object's lifetime: Speed() reads through it, and on Linux reading the
    // master fails once the last slave descriptor is closed.
    int m_slave = -1;
    std::string m_name;
};

TEST(SerialLineTest, ConfiguresThePortAndSendsTheBytes) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.Name().empty());
    setenv("KORA_COM2", pty.Name().c_str(), 1);
    SerialLine line;
    line.SetCommPort(2);
    // A pseudo-terminal keeps 8 bits without parity whatever it is told.
    line.SetSettings("4800,N,8,1");
    line.SetPortOpen(true);
    EXPECT_TRUE(line.PortOpen());
    EXPECT_EQ(pty.Speed(), B4800);
    // Printer data is 8-bit whatever the settings; a pty passes it on.
    const std::string job = "CARD\x1B\x0C";
    line.Output(job);
    EXPECT_EQ(pty.Read(job.size()), job);
    // The port number is fixed while the line is open, so this must run before SetPortOpen(false).
    EXPECT_THROW(line.SetCommPort(3), vb::Error); // 8005 while open
    line.SetPortOpen(false);
    unsetenv("KORA_COM2");
}

TEST(SerialLineTest, RefusesBadSettingsPortsAndClosedOutput) {
    SerialLine line;
    struct Case {
        const char* settings;
        bool good;
    } cases[] = {{"9600,N,8,1", true},  {"4800,e,7,2", true},  {"9600,N,8", false},
                 {"fast,N,8,1", false}, {"9600,X,8,1", false}, {"9600,N,9,1", false}};
    // The good rows show that parity is taken in either case. Each bad row breaks one field: no
    // stop bits, a speed that is no number, an unknown parity, 9 data bits.
    for (const Case& c : cases) {
        if (c.good)
            EXPECT_NO_THROW(line.SetSettings(c.settings)) << c.settings;
        else
            EXPECT_THROW(line.SetSettings(c.settings), vb::Error) << c.settings;
    }
    EXPECT_THROW(line.SetCommPort(0), vb::Error);
    EXPECT_THROW(line.Output("x"), vb::Error);
    ScratchDir dir;
    setenv("KORA_COM9", dir.file("nessuna").c_str(), 1);
    // 9 is accepted as a number although its device does not exist; the device is first tried on
    // opening, which raises 8002.
    line.SetCommPort(9);
    try {
        line.SetPortOpen(true);
        FAIL();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 8002);
    }
    unsetenv("KORA_COM9");
}

} // namespace
} // namespace print
