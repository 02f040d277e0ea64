#pragma once
// The maintenance console's buttons and the jobs behind them: one table,
// one home. A button names its job; a job runs through the runner filed
// under that name. A job whose runner is not filed yet answers "not
// available" from the console and changes nothing.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/Hook.h"
#include "maintenance/EmiFields.h"

namespace kora {

class DbObj;

// What decides the console's buttons: the options of the database read
// when it was last opened, the site profile, the restricted mode.
struct ConsoleMode {
    bool Loan = false;         // "/LOAN="
    bool QLog = false;         // "/QLOG="
    bool Export330 = false;    // "/EXPORT330="
    bool Tarno = false;        // site profile TARNO ("/PERSON=")
    bool Acquisitions = false; // the database has an acquisitions table
    bool Short = false;        // "/SHORT"
};
// From the options the database was opened with.
ConsoleMode CurrentConsoleMode(bool shortMode);

// The parameters a button asks before its job runs.
enum class ConsolePrompt { None, TempPath, TableName, AuthorityName, LocalSave, EmiFile };

struct ConsoleButton {
    int Index = 0;
    std::string Caption; // "" for a button that does nothing in this mode
    bool Visible = true;
    bool Enabled = true;    // before the running and scheduled states
    bool Immediate = false; // runs at once, cannot be scheduled
    std::string Job;        // the runner's name; "" for none
    std::string Section;    // the checkpoint consulted, "" for none
    ConsolePrompt Prompt = ConsolePrompt::None;
    bool SafetyCopy = false; // offered before the job
    bool Page2 = false;
};

// Every button 0..27 in index order, as the mode makes it.
std::vector<ConsoleButton> ConsoleButtons(const ConsoleMode& mode);
// The sub-job flags a button clears before its job (parent and children).
std::vector<std::string> ConsoleClearedFlags(int index, const ConsoleMode& mode);

// The arguments a job gets from the console.
struct ConsoleCall {
    bool Mute = false; // started by the console's timer
    bool TempPath = false;
    bool LocalSave = false;
    bool FlagPurge = false;
    std::string TName;
    std::string Nome; // the file chosen for a scheduled repair
    EmiParms Emi;
};

using ConsoleRunner = std::function<void(ConsoleCall&)>;
// The runners by job name; this subsystem files its own jobs, the windows
// theirs (the printer settings, the label batches).
std::map<std::string, ConsoleRunner>& ConsoleRunners();
// Runs the job; false (after "not available") when it has no runner.
bool RunConsoleJob(const std::string& job, ConsoleCall& call);
// The export procedure dialog of the dumps over db (layout 4.0 or 3.0): true
// when the operator started a procedure, which is then in ChosenProc. Until
// the dialog is installed the dumps say they are not available.
Hook<bool(DbObj& db, bool layout40)>& ExportProcedureDialogHook();

// The text shown for a job without a runner.
std::string JobNotAvailableText(const std::string& caption);

} // namespace kora
