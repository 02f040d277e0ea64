/*
 * Checks how PrintExecute picks a destination from a port designation, what bytes it sends there
 * and which error the caller gets when that fails. PrintExecuteTest works on the fixture's
 * recording sink, so jobs can be compared in the order they were sent. PrintExecuteDevicesTest
 * takes that sink away and prints to a real scheduler, a pseudo-terminal and a plain file. The
 * serial configuration outlives a single job, so tests that change ports depend on
 * ResetSerialState or count the openings.
 */
#include "printing/PrintExecute.h"

#include "PrintingFixture.h"
#include "platform/print/CupsScheduler.h"

#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <termios.h>

namespace kora {
namespace {

using test::RecordedJob;

class PrintExecuteTest : public test::PrintingTest {};

// The target depends on the kind: the port number for parallel, the line settings for serial, the
// unchanged designation for a queue. In "COM2:4800-E-7-1" the dashes become commas, giving
// "4800,E,7,1", and a serial port named without settings gets "9600,N,8,1".
TEST_F(PrintExecuteTest, DesignationsChooseTheDestination) {
    struct Case {
        const char* port;
        const char* kind;
        const char* target;
    } cases[] = {
        {"3", "parallel", "3"},
        {"lpt2", "parallel", "2"},
        {"LPT1:", "parallel", "1"},
        {"COM1:", "serial", "9600,N,8,1"},
        {"COM1", "serial", "9600,N,8,1"},
        {"COM2:4800-E-7-1", "serial", "4800,E,7,1"},
        {"com3:", "serial", "9600,N,8,1"},
        // Only COM1 to COM3 are serial ports: COM4 and up, and a printer
        // named COM or M1, are printers.
        {"com4:", "queue", "com4:"},
        {"COM4:9600-N-8-1", "queue", "COM4:9600-N-8-1"},
        {"COM12:19200-N-8-2", "queue", "COM12:19200-N-8-2"},
        {"COM0:", "queue", "COM0:"},
        {"COM01:", "queue", "COM01:"},
        {"COM", "queue", "COM"},
        {"M1", "queue", "M1"},
        {"COMX:", "queue", "COMX:"},
        {"HP LaserJet", "queue", "HP LaserJet"},
        {"\\\\server\\etichette", "queue", "\\\\server\\etichette"},
    };
    for (const Case& c : cases) {
        output.jobs.clear();
        // Serial state is kept between jobs; the reset lets each case start without the port and
        // settings of the one before.
        ResetSerialState();
        PrintExecute("DATI", c.port);
        ASSERT_EQ(output.jobs.size(), 1u) << c.port;
        EXPECT_EQ(output.jobs[0].kind, c.kind) << c.port;
        EXPECT_EQ(output.jobs[0].target, c.target) << c.port;
        EXPECT_EQ(output.jobs[0].bytes, "DATI") << c.port;
    }
    output.jobs.clear();
    PrintExecute("DATI", "");
    EXPECT_TRUE(output.jobs.empty()) << "an empty port prints nothing";
    EXPECT_EQ(SerialPortOf("COM2:4800-E-7-1"), 2);
    EXPECT_EQ(SerialPortOf("COM4:"), 0);
    EXPECT_EQ(NormalizePort("lpt2"), "lpt2:");
}

TEST_F(PrintExecuteTest, SerialPortIsConfiguredOnceAndAgainAfterAFailure) {
    PrintExecute("A", "COM1:");
    PrintExecute("B", "COM1:");
    // The second job finds COM1 already configured and does not open it again; a change of port
    // does.
    EXPECT_EQ(output.serial.opens, 1);
    PrintExecute("C", "COM2:4800-E-7-1");
    EXPECT_EQ(output.serial.opens, 2);
    EXPECT_EQ(output.serial.CommPort(), 2);

    // A configuration that failed is tried again by the next job.
    output.serial.failOpens = 1;
    std::string text;
    EXPECT_EQ(ErrorOf([] { PrintExecute("D", "COM3:"); }, &text), ErrPrinting);
    EXPECT_NE(text.find("Impossibile stampare la scheda"), std::string::npos) << text;
    PrintExecute("E", "COM3:");
    EXPECT_EQ(output.jobs.back().bytes, "E");
    EXPECT_EQ(output.serial.CommPort(), 3);
}

TEST_F(PrintExecuteTest, SoftFontGoesFirstOnQueuesNeverOnSerialPorts) {
    const std::string font = "\x1B)s1p12V\x00\x01\xFF"
                             "FONT";
    WriteFile("code39.sfs", std::string(font.data(), 14));
    // The last argument asks for the soft font. It travels as a job of its own ahead of the data,
    // so two jobs are recorded.
    PrintExecute("SCHEDA", "ETICHETTE", 1);
    ASSERT_EQ(output.jobs.size(), 2u);
    EXPECT_EQ(output.jobs[0].bytes, std::string(font.data(), 14))
        << "found whatever the case of its name";
    EXPECT_EQ(output.jobs[1].bytes, "SCHEDA");
    output.jobs.clear();
    PrintExecute("SCHEDA", "COM1:", 1);
    ASSERT_EQ(output.jobs.size(), 1u);
    EXPECT_EQ(output.jobs[0].kind, "serial");
    output.jobs.clear();
    std::filesystem::remove(dir.file("code39.sfs"));
    PrintExecute("SCHEDA", "ETICHETTE", 1);
    ASSERT_EQ(output.jobs.size(), 1u) << "without the font file the job prints alone";
}

// The sink's error text comes back in capitals, followed on a new line by the general message and
// with the name PrintExecute in it.
TEST_F(PrintExecuteTest, FailuresReachTheCallerAs32009) {
    output.failQueues = true;
    std::string text;
    EXPECT_EQ(ErrorOf([] { PrintExecute("X", "NESSUNA", 0, "StpScheda"); }, &text), ErrPrinting);
    EXPECT_NE(text.find("ERRORE DI ACCESSO ALLA STAMPANTE: NESSUNA"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nImpossibile stampare la scheda"), std::string::npos) << text;
    EXPECT_NE(text.find("PrintExecute"), std::string::npos) << text;
}

TEST_F(PrintExecuteTest, PrintToFileWritesANewPrnFileAndReportsAFolderItCannotUse) {
    // With this option the port argument is taken as a folder. The fixture restores the options
    // after the test.
    DbOptions().QPrint = -1;
    WriteFile("CODE39.SFS", "FONT");
    std::filesystem::create_directory(dir.file("prn"));
    PrintExecute("PRIMA\x0C", dir.file("prn"), 1);
    // The folder works with and without a closing slash, and the second job must not overwrite the
    // first one's file.
    PrintExecute("SECONDA", dir.file("prn") + "/", 1);
    std::vector<std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("prn"))) {
        EXPECT_EQ(entry.path().extension(), ".PRN");
        std::ifstream in(entry.path(), std::ios::binary);
        contents.emplace_back((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    }
    // A directory is listed in no fixed order, so the contents are sorted before the comparison.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"PRIMA\x0C", "SECONDA"}))
        << "no font, no serial port, no queue";
    EXPECT_TRUE(output.jobs.empty());

    std::string text;
    // A folder that does not exist gives ErrGeneral, unlike the failures of queues and serial
    // ports, which give ErrPrinting.
    EXPECT_EQ(ErrorOf([&] { PrintExecute("X", dir.file("manca")); }, &text), ErrGeneral);
    EXPECT_NE(text.find("IMPOSSIBILE STAMPARE: ERRORE CREAZIONE"), std::string::npos) << text;
}

// The real destinations: a scheduler of the test's own, a pseudo-terminal.
class PrintExecuteDevicesTest : public test::PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        // Must follow the base SetUp, which installs the recording sink; with null the jobs go to
        // the real destinations.
        print::SetRawOutput(nullptr);
    }
};

TEST_F(PrintExecuteDevicesTest, QueueJobsArriveWithTheSoftFontFirst) {
    test::CupsScheduler cups;
    if (!cups.Available()) GTEST_SKIP() << cups.Reason();
    const std::string device = dir.file("etichette.out");
    ASSERT_TRUE(cups.AddRawQueue("ETICHETTE", device));
    // The length is given because the bytes hold a zero, at which a plain C string would end.
    const std::string font = std::string("\x1B*c1D\x00\x80\xFF", 8);
    WriteFile("CODE39.SFS", font);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x1B escape.
    std::string job = "\x1B"
                      "E*INV0001*\r\n\xE8\x0C";
    PrintExecute(job, "ETICHETTE", 1, "StpScheda");
    // Font and data are two jobs, yet the device must hold them back to back with no byte added or
    // changed.
    EXPECT_EQ(test::CupsScheduler::WaitForFile(device, font.size() + job.size()), font + job);

    std::string text;
    EXPECT_EQ(ErrorOf([] { PrintExecute("X", "NESSUNA"); }, &text), ErrPrinting);
    EXPECT_NE(text.find("ERRORE DI ACCESSO ALLA STAMPANTE: NESSUNA"), std::string::npos) << text;
    // COM4 is no serial port: the spooler has no such printer.
    ErrClear(true);
    EXPECT_EQ(ErrorOf([] { PrintExecute("X", "COM4:"); }, &text), ErrPrinting);
    EXPECT_NE(text.find("ERRORE DI ACCESSO ALLA STAMPANTE: COM4:"), std::string::npos) << text;
}

TEST_F(PrintExecuteDevicesTest, SerialJobReachesThePortAndABadPortIs32009) {
    int master = -1;
    int slave = -1;
    char name[256];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Raw mode keeps the terminal from translating line ends, such as LF into CR LF, so the bytes
    // can be compared exactly.
    termios raw{};
    ::tcgetattr(master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master, TCSANOW, &raw);
    // The variable names the device opened for COM2. The environment belongs to the whole process,
    // so it is unset at the end.
    setenv("KORA_COM2", name, 1);
    const std::string job = "SLIP\r\n\x0C";
    PrintExecute(job, "COM2:9600-N-8-1");
    std::string got;
    // A read may return only part of the job. After five seconds without data the loop gives up,
    // and the comparison below fails instead of the test hanging.
    while (got.size() < job.size()) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, job);
    // Drops the kept serial state before the terminal closes and the variable moves to a path that
    // does not exist.
    ResetSerialState();
    ::close(master);
    ::close(slave);

    setenv("KORA_COM2", dir.file("nessuna").c_str(), 1);
    EXPECT_EQ(ErrorOf([] { PrintExecute("X", "COM2:"); }), ErrPrinting);
    unsetenv("KORA_COM2");
}

TEST_F(PrintExecuteDevicesTest, ParallelPortWritesItsDevice) {
    const std::string device = WriteFile("lp1", "");
    setenv("KORA_LPT2", device.c_str(), 1);
    // A bare number means a parallel port, so "2" writes to the device named in KORA_LPT2.
    PrintExecute("PAGINA\x0C", "2");
    std::ifstream in(device, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "PAGINA\x0C");
    unsetenv("KORA_LPT2");
}

} // namespace
} // namespace kora
