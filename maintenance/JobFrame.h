#pragma once
// The frame a maintenance job runs in: the console's running flag that the
// operator clears to ask for a stop, the status text and the progress
// panel, the per-record stop check with its question, and the job's
// checkpoint section of the database INI. The console window implements
// JobConsole; without one the jobs run against a console that shows nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "common/Hook.h"
#include "common/IniProfile.h"
#include "platform/vb/Variant.h"

namespace kora {

class JobConsole {
public:
    virtual ~JobConsole() = default;
    // `JobRunning`: set by the jobs, cleared by "Chi&udi" to ask for a stop.
    bool JobRunning = false;
    // `Label1`: the running job's status text; "" hides it.
    virtual void SetStatus(const std::string& text) { (void)text; }
    // `ProcStatusPan`: shown or hidden, filled to a percentage.
    virtual void ShowProgress(bool visible) { (void)visible; }
    virtual void SetProgress(int percent) { (void)percent; }
    virtual void EnabledButtons() {}
    // Lets pending events run, once per record.
    virtual void PumpEvents() {}
    // Called once per record before the stop check (a console may clear
    // JobRunning here on the operator's behalf).
    virtual void OnStep(std::int64_t done) { (void)done; }
    // Called when a checkpoint has been written to the INI.
    virtual void OnCheckpoint(const std::string& section) { (void)section; }
};

// The console the jobs report to; the console window installs itself with
// JobConsoleHook().Install(ServiceOf<JobConsole>(window)). Without it the
// jobs run against a console that shows nothing.
Hook<JobConsole&()>& JobConsoleHook();

class JobFrame {
public:
    JobFrame(std::string section, const IniProfile& ini);

    const std::string& Section() const { return m_section; }
    JobConsole& Console() { return m_console; }

    // Checkpoint keys; every value is stored as text.
    std::string ReadText(const std::string& key) const;
    // The leading digits of the value as a number; "" or text gives 0.
    std::int64_t ReadLong(const std::string& key) const;
    void Write(const std::string& key, const vb::Variant& value) const;
    // Writes ignoring errors (the end code of a job); false when it failed.
    bool WriteQuietly(const std::string& key, const vb::Variant& value) const;
    // Another job's key, for parents and sub-jobs.
    void WriteOther(const std::string& section, const std::string& key,
                    const vb::Variant& value) const;
    // Keys of this job (and of other jobs, by section) in one write of the
    // file: a kill leaves all of them or none, so a resume never pairs a
    // position with the count or the sizes of another moment. Errors ignored;
    // false when nothing was written.
    struct Entry {
        std::string Section; // empty: this job's
        std::string Key;
        vb::Variant Value;
    };
    bool WriteTogether(const std::vector<Entry>& entries) const;

    // "INTERRUPTED" not 0.
    bool Interrupted() const;
    // "L'elaborazione è stata interrotta. Vuoi riprendere?"
    static bool AskResume();

    // Marks the job running and shows the progress panel.
    void Start(const std::string& status, std::int64_t total);
    void SetTotal(std::int64_t total) { m_total = total; }
    // Once per record: advances the progress, lets events run and makes the
    // stop check. True when the operator chose to suspend.
    bool Step(std::int64_t done);
    // The stop check alone.
    bool StopRequested();
    void Status(const std::string& text) { m_console.SetStatus(text); }
    // Clears the running flag, hides status and progress.
    void Finish();
    // Tells the console that a checkpoint was written.
    void CheckpointWritten() { m_console.OnCheckpoint(m_section); }

private:
    std::string m_section;
    IniProfile m_ini;
    JobConsole& m_console;
    std::int64_t m_total = 0;
    int m_shown = -1;
};

} // namespace kora
