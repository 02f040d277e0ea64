/*
 * Jobs that PrintExecute sends through print::RawOutput end up in one vector, in the order sent,
 * whatever their kind. RecordingOutput owns that vector and RecordingSerial appends to it through
 * a pointer. PrintingTest installs the sink in SetUp and removes it in TearDown. A fixture built
 * on it should call the base SetUp first and the base TearDown last, so that its own changes lie
 * inside the base's saved state.
 */
#pragma once
// What the printing tests share: a sink that records every raw job, the
// serial port and the parallel writes, and a fixture that puts the error
// state, the database options and the folders back after each test.

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "data/definition/DbOptions.h"
#include "platform/print/RawOutput.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"
#include "printing/PrintExecute.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kora::test {

struct RecordedJob {
    std::string kind; // "queue", "parallel", "serial"
    // The queue name, the parallel port number as text, or the serial line settings. Which COM
    // port was used is not recorded here but read from CommPort.
    std::string target;
    std::string bytes;
};

class RecordingSerial : public print::SerialDevice {
public:
    int CommPort() const override { return m_port; }
    void SetCommPort(int port) override { m_port = port; }
    const std::string& Settings() const override { return m_settings; }
    void SetSettings(const std::string& settings) override { m_settings = settings; }
    bool PortOpen() const override { return m_open; }
    void SetPortOpen(bool open) override {
        // The failure comes before opens and m_open change, so a failed opening is not counted.
        // With failOpens at 1 the first opening raises and the next succeeds; closing does not
        // fail.
        if (open && failOpens > 0) {
            --failOpens;
            vb::Raise(8002);
        }
        if (open) ++opens;
        m_open = open;
    }
    void Output(const std::string& bytes) override {
        jobs->push_back({"serial", m_settings, bytes});
    }

    // Not owned, and it must be set before Output is called; RecordingOutput does so in its
    // constructor.
    std::vector<RecordedJob>* jobs = nullptr;
    int opens = 0;
    int failOpens = 0;

private:
    int m_port = 1;
    std::string m_settings = "9600,N,8,1";
    bool m_open = false;
};

class RecordingOutput : public print::RawOutput {
public:
    RecordingOutput() { serial.jobs = &jobs; }
    void QueueJob(const std::string& queue, const std::string& document,
                  const std::string& bytes) override {
        // Thrown before the job is recorded, so a refused job leaves no trace in jobs.
        if (failQueues)
            throw vb::Error(32009, "RawOutput", "Errore di accesso alla stampante: " + queue);
        EXPECT_EQ(document, "KoraPrinter");
        jobs.push_back({"queue", queue, bytes});
    }
    void ParallelWrite(int port, const std::string& bytes) override {
        jobs.push_back({"parallel", std::to_string(port), bytes});
    }
    print::SerialDevice& Serial() override { return serial; }

    std::vector<RecordedJob> jobs;
    RecordingSerial serial;
    bool failQueues = false;
};

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        vb::Err().Clear();
        // Saved before the reset on the next line, or TearDown would restore the defaults.
        m_options = DbOptions();
        DbOptions() = DbOptionsRecord{};
        m_dbPath = DbPath();
        SetDbPath(dir.file("CATALOGO.MDB"));
        print::SetRawOutput(&output);
        ResetSerialState();
        ClearNextAnswers();
    }
    void TearDown() override {
        // Runs while the recording sink is still installed. The sink is a member of the fixture,
        // so the pointer to it has to be withdrawn before the fixture is destroyed.
        ResetSerialState();
        print::SetRawOutput(nullptr);
        DbOptions() = m_options;
        SetDbPath(m_dbPath);
        ClearNextAnswers();
        ErrClear(true);
        vb::Err().Clear();
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        // Binary keeps CR LF and zero bytes as given. The temporary stream closes at the end of
        // the statement, so the file is complete on return.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The error a call raises (number 0 when none), its description in text.
    static int ErrorOf(const std::function<void()>& call, std::string* text = nullptr) {
        // Other exception types pass through to the test framework. When nothing is raised, text
        // keeps its earlier value.
        try {
            call();
        } catch (const vb::Error& e) {
            if (text) *text = e.Description();
            return e.Number();
        }
        return 0;
    }

    ScratchDir dir;
    RecordingOutput output;

private:
    DbOptionsRecord m_options;
    std::string m_dbPath;
};

} // namespace kora::test
