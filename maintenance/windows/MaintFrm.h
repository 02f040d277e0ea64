#pragma once
// "Manutenzione Db": the modal console from which the operator runs the
// database jobs on the file named by CurrentDbPath. It asks a job's
// parameters, the resume question of a scheduled job and the safety copy
// beforehand, starts a job later at a chosen time, and shows the running
// job's status and progress; "Chi&udi" asks a running job to stop.

#include <string>
#include <vector>

#include "maintenance/ConsoleJobs.h"
#include "maintenance/JobFrame.h"
#include "platform/forms/Forms.h"

namespace kora {

class MaintFrm : public forms::Form, public JobConsole {
public:
    MaintFrm();
    ~MaintFrm() override;

    // Restricted mode ("/SHORT").
    bool Short() const { return m_short; }
    void Short(bool value) { m_short = value; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;

    void ButtonClick(int index);
    void CloseClick();
    // One tick of Timer1.
    void TimerTick();

    // JobConsole.
    void SetStatus(const std::string& text) override;
    void ShowProgress(bool visible) override;
    void SetProgress(int percent) override;
    void EnabledButtons() override;
    void PumpEvents() override;

    const std::string& StartTime() const { return m_startTime; }
    const std::string& TimerTag() const { return m_timerTag; }
    int Page() const { return m_page; }
    int Progress() const { return m_progress; }
    const ConsoleButton& Button(int index) const;

    forms::ControlArray<forms::CommandButton> Command1{*this, "Command1"};
    forms::CommandButton CloseButt{*this, "CloseButt"};
    forms::Label Label1{*this, "Label1"};
    forms::Panel3D ProcStatusPan{*this, "ProcStatusPan"};
    forms::Label ProgressFill{*this, "ProgressFill", &ProcStatusPan};
    forms::Timer Timer1{*this, "Timer1"};

private:
    void ShowPage(int page);
    void Layout();
    void RunJob(const ConsoleButton& button, ConsoleCall& call);
    bool AskParameters(const ConsoleButton& button, bool scheduled, ConsoleCall& call,
                       bool& skipCopy);
    void CleanUp();

    bool m_short = false;
    bool m_firstActivation = true;
    int m_page = 0;
    int m_progress = 0;
    std::string m_startTime;
    std::string m_timerTag;
    ConsoleCall m_pendingCall;
    ConsoleMode m_mode;
    std::vector<ConsoleButton> m_buttons;
};

// Files the console with the shell's openers (kind "MAINT").
void RegisterMaintenanceConsole();

} // namespace kora
