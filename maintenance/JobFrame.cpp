/*
 * Connects a running job to the console and to its section of the INI file. A job calls Start,
 * then Step for each record, and Finish at the end; a stop request travels through the console's
 * JobRunning flag, which Step reads and a question to the operator confirms. Checkpoint values go
 * the other way, to the INI, and each write first syncs the job databases.
 */
#include "maintenance/JobFrame.h"

#include <algorithm>
#include <cctype>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "platform/vb/Strings.h"
#include "platform/win/Profile.h"

namespace kora {

// The statics are built on the first call, which makes the hook usable during static
// initialisation elsewhere. The silent console comes first because the hook refers to it.
Hook<JobConsole&()>& JobConsoleHook() {
    static JobConsole silent;
    static Hook<JobConsole&()> hook(ServiceOf<JobConsole>(silent));
    return hook;
}

// The console is looked up once, here, and held by reference: it must outlive the frame, and one
// installed later is not seen by this job.
JobFrame::JobFrame(std::string section, const IniProfile& ini)
    : m_section(std::move(section)), m_ini(ini), m_console(JobConsoleHook()()) {}

std::string JobFrame::ReadText(const std::string& key) const {
    std::string value = ReadIni(m_section, key, std::string(), m_ini);
    std::size_t nul = value.find('\0');
    return nul == std::string::npos ? value : value.substr(0, nul);
}

// Reads " -12abc" as -12 and "abc" as 0, so a missing or damaged value counts as 0 and raises no
// error.
std::int64_t JobFrame::ReadLong(const std::string& key) const {
    std::string text = ReadText(key);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    std::int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Keeps the multiplication far from overflow. Digits after that point are dropped:
        // "1234567890123456789" gives 123456789012345.
        if (value > 100000000000000LL) break;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

void JobFrame::Write(const std::string& key, const vb::Variant& value) const {
    // The jobs' commits wait for no disk: a checkpoint must not run ahead
    // of what a power failure would keep.
    DbObj::SyncJobInstances();
    WriteIni(m_section, key, value, m_ini);
}

bool JobFrame::WriteQuietly(const std::string& key, const vb::Variant& value) const {
    try {
        Write(key, value);
        return true;
    } catch (...) {
        // Clears the swallowed error so that later code does not take it for its own.
        ErrClear();
        return false;
    }
}

void JobFrame::WriteOther(const std::string& section, const std::string& key,
                          const vb::Variant& value) const {
    try {
        DbObj::SyncJobInstances();
        WriteIni(section, key, value, m_ini);
    } catch (...) {
        ErrClear();
    }
}

// Gathers the entries by section, merges them into each section's present content and hands
// everything over in one call. An entry repeated in the vector takes its last value.
bool JobFrame::WriteTogether(const std::vector<Entry>& entries) const {
    try {
        DbObj::SyncJobInstances();
        std::vector<win::ProfileSectionText> sections;
        for (const Entry& entry : entries) {
            const std::string& name = entry.Section.empty() ? m_section : entry.Section;
            // Names are compared without regard to case, so "Verify" and "VERIFY" fall into one
            // section and are not written twice.
            auto section = std::find_if(sections.begin(), sections.end(),
                                        [&](const auto& s) { return vb::SameText(s.Name, name); });
            if (section == sections.end()) {
                // The section is written whole: its other keys as they stand.
                win::ProfileSectionText text{name, {}};
                for (const std::string& line : win::ProfileSection(name, m_ini.Path)) {
                    // Only the first "=" separates: "A=B=C" gives key "A" and value "B=C". A line
                    // without one is kept as a key with an empty value.
                    const std::size_t equals = line.find('=');
                    text.Entries.emplace_back(
                        line.substr(0, equals),
                        equals == std::string::npos ? std::string() : line.substr(equals + 1));
                }
                sections.push_back(std::move(text));
                // Taken again because push_back may have moved the vector's storage.
                section = sections.end() - 1;
            }
            const std::string value = entry.Value.IsNull() ? std::string() : entry.Value.ToString();
            auto kept =
                std::find_if(section->Entries.begin(), section->Entries.end(),
                             [&](const auto& e) { return vb::SameText(e.first, entry.Key); });
            if (kept != section->Entries.end())
                kept->second = value;
            else
                section->Entries.emplace_back(entry.Key, value);
        }
        WriteIniSections(sections, m_ini);
        return true;
    } catch (...) {
        ErrClear();
        return false;
    }
}

bool JobFrame::Interrupted() const {
    return ReadLong("INTERRUPTED") != 0;
}

bool JobFrame::AskResume() {
    return ShowMessage("L'elaborazione \xe8 stata interrotta. Vuoi riprendere?",
                       mb::YesNo | mb::Question) == mb::IdYes;
}

void JobFrame::Start(const std::string& status, std::int64_t total) {
    m_total = total;
    // No percentage equals -1, so the first Step reports its value even when it is 0.
    m_shown = -1;
    m_console.SetStatus(status);
    m_console.JobRunning = true;
    m_console.EnabledButtons();
    m_console.SetProgress(0);
    m_console.ShowProgress(true);
}

bool JobFrame::Step(std::int64_t done) {
    if (m_total > 0) {
        // Done 5 of 200 gives 500 / 200 = 2. The cap covers a count that runs past the total, and
        // a total of 0 skips the division and leaves the bar alone.
        int percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / m_total));
        if (percent != m_shown) {
            m_shown = percent;
            m_console.SetProgress(percent);
        }
    }
    m_console.OnStep(done);
    bool stop = StopRequested();
    // Events run after the check, so a click handled here is noticed at the next record.
    m_console.PumpEvents();
    return stop;
}

bool JobFrame::StopRequested() {
    if (m_console.JobRunning) return false;
    if (ShowMessage("Vuoi sospendere l'elaborazione?",
                    mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes)
        return true;
    // The operator chose to go on: the flag is set again, or each later record would repeat the
    // question.
    m_console.JobRunning = true;
    return false;
}

void JobFrame::Finish() {
    m_console.ShowProgress(false);
    m_console.JobRunning = false;
    m_console.SetProgress(0);
    EndWait();
    m_console.EnabledButtons();
    m_console.SetStatus("");
}

} // namespace kora
