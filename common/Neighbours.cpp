/*
 * Keeps the process-wide title, program identity and database path, and routes loan messages and
 * beeps through replaceable hooks. Title and identity fall back to the executable's name until
 * they are set. ShowLoanMessage goes through LoanMessageHook, which runs DefaultShowLoanMessage
 * when nothing is installed.
 */
#include "common/Neighbours.h"

#include "common/Dialogs.h"
#include "platform/vb/Strings.h"
#include "platform/win/System.h"

#include <filesystem>
#include <unistd.h>

namespace kora {

namespace {

std::string g_appTitle;
// Kept apart from the text so that an empty title can count as set.
bool g_appTitleSet = false;
ProgramIdentity g_program;
bool g_programSet = false;
std::string g_dbPath;

} // namespace

std::string ProgramFileName() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "Kora62";
    return exe.stem().string();
}

std::string AppTitle() {
    return g_appTitleSet ? g_appTitle : ProgramFileName();
}

void SetAppTitle(const std::string& title) {
    g_appTitle = title;
    g_appTitleSet = true;
}

ProgramIdentity Program() {
    if (!g_programSet) {
        g_program.name = ProgramFileName();
        g_programSet = true;
    }
    return g_program;
}

void SetProgram(const ProgramIdentity& identity) {
    g_program = identity;
    g_programSet = true;
}

std::string DbPath() {
    return g_dbPath;
}

void SetDbPath(const std::string& path) {
    g_dbPath = path;
}

std::string DbFolder() {
    if (g_dbPath.empty()) return {};
    // The separator stays: C:\DATA\X.MDB gives C:\DATA\, and a bare file name gives an empty text.
    auto cut = g_dbPath.find_last_of("\\/");
    if (cut == std::string::npos) return {};
    return g_dbPath.substr(0, cut + 1);
}

int DefaultShowLoanMessage(std::string& text, int flags, const std::string& title) {
    if (text.empty()) return 0;
    // Flags 49 give 49 & 0xF0 = 48, so a sound plays. An installed beep hook takes precedence;
    // otherwise the icon's own sound is used, not the hook's default.
    int icon = flags & 0xF0;
    if (icon == 16 || icon == 48) {
        if (BeepHook().IsInstalled())
            BeepHook()();
        else
            win::MessageBeep(static_cast<std::uint32_t>(icon));
    }
    std::string shown = vb::UCase(vb::Replace(text, "|", "\r\n"));
    int answer = ShowMessage(shown, flags, title);
    // The caller's text is emptied once shown, so a repeated call with it returns 0 without a
    // message.
    text.clear();
    return answer;
}

Hook<int(std::string& text, int flags, const std::string& title)>& LoanMessageHook() {
    static Hook<int(std::string&, int, const std::string&)> hook(DefaultShowLoanMessage);
    return hook;
}

int ShowLoanMessage(std::string& text, int flags, const std::string& title) {
    return LoanMessageHook()(text, flags, title);
}

Hook<void()>& BeepHook() {
    static Hook<void()> hook([] { win::MessageBeep(0xFFFFFFFFu); });
    return hook;
}

void Beep() {
    BeepHook()();
}

} // namespace kora
