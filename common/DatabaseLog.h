#pragma once
// The database log: "<database>.LOG" beside the database opened last, one
// two-line entry per event, appended by every station that shares it.

#include <string>

namespace kora {

// Unforced entries are written only while this is on; it starts off.
inline bool LogEnabled = false;

// `WriteLog` (text, force): appends one entry; every failure is ignored.
void WriteLog(const std::string& text, bool force = false);
// `ComputerName`: the computer's name.
std::string ComputerName();

// Sets LogEnabled for its lifetime and puts the previous value back.
class LogEnabledScope {
public:
    explicit LogEnabledScope(bool enabled) : m_previous(LogEnabled) { LogEnabled = enabled; }
    ~LogEnabledScope() { LogEnabled = m_previous; }
    LogEnabledScope(const LogEnabledScope&) = delete;
    LogEnabledScope& operator=(const LogEnabledScope&) = delete;

private:
    bool m_previous;
};

} // namespace kora
