#include "maintenance/windows/MaintFrm.h"

#include <algorithm>

#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/windows/OptionWindows.h"
#include "common/windows/ScreenScaling.h"
#include "common/windows/WindowPlacement.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/FileJobs.h"
#include "maintenance/JobRun.h"
#include "platform/forms/Application.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"

namespace kora {

namespace {

constexpr const char* DesignedCaption = "Manutenzione Db";
constexpr int Rows = 14;

forms::Font DesignFont(const char* name, double size, bool bold) {
    forms::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

std::string NowText() {
    return NormDate(vb::Variant(vb::Date{vb::Now()}));
}

std::string Flag(bool on) {
    return on ? "-1" : "0";
}

// Row order of each page, top to bottom.
const int PageRows[2][Rows] = {{0, 1, 11, 13, 7, 2, 3, 6, 9, 4, 5, 8, 10, 12},
                               {14, 15, 23, 27, 26, 17, 19, 21, 18, 16, 20, 22, 24, 25}};

// Jobs that empty tables or delete records: the profile's right is checked
// before they start; their start is logged by the jobs themselves.
bool Destructive(int index, const ConsoleCall& call, const ConsoleMode& mode) {
    return (index == 24 && !mode.Loan) || (index == 6 && call.FlagPurge);
}

} // namespace

MaintFrm::MaintFrm() : forms::Form("MaintFrm") {
    SetCaption(DesignedCaption);
    SetBorderStyle(1);
    SetMaxButton(false);
    Move(0, 0, 5445, 6405);
    for (int i = 1; i < 28; ++i)
        Command1.Load(i);
    Command1.Wire(
        [this](forms::CommandButton& b) { b.OnClick = [this, &b] { ButtonClick(b.Index()); }; });
    CloseButt.SetCaption("Chi&udi");
    CloseButt.Move(630, 5490, 3825, 375);
    CloseButt.OnClick = [this] { CloseClick(); };
    Label1.Move(630, 5850, 3795, 300);
    Label1.SetForeColor(0x00800080);
    Label1.SetFont(DesignFont("MS Sans Serif", 8.25, true));
    Label1.SetAlignment(2);
    Label1.SetBorderStyle(1);
    Label1.SetVisible(false);
    ProcStatusPan.Move(0, 6165, 5445, 240);
    ProcStatusPan.SetVisible(false);
    ProgressFill.SetBackStyle(1);
    ProgressFill.SetBackColor(0x00800000);
    ProgressFill.Move(0, 0, 0, 240);
    Timer1.SetInterval(1000);
    Timer1.SetEnabled(false);
    Timer1.OnTimer = [this] { TimerTick(); };
}

MaintFrm::~MaintFrm() {
    if (&JobConsoleHook()() == this) JobConsoleHook().Reset();
}

const ConsoleButton& MaintFrm::Button(int index) const {
    return m_buttons.at(static_cast<std::size_t>(index));
}

void MaintFrm::Layout() {
    for (int page = 0; page < 2; ++page)
        for (int row = 0; row < Rows; ++row)
            Command1(PageRows[page][row]).Move(630, 30 + row * 390, 3825, 375);
}

void MaintFrm::Form_Load() {
    Layout();
    ScaleFontsToScreen(*this);
    ScaleFormToScreen(*this);
    CenterForm(*this);
    // Docked at the bottom, below the status text.
    const double bar = ProcStatusPan.Height();
    const double needed = Label1.Top() + Label1.Height() + bar + 30;
    if (ScaleHeight() < needed) Move(Left(), Top(), Width(), Height() + needed - ScaleHeight());
    ProcStatusPan.Move(0, ScaleHeight() - bar, ScaleWidth(), bar);
    SetTag(DesignedCaption);
    m_startTime.clear();
    m_mode = CurrentConsoleMode(m_short);
    m_buttons = ConsoleButtons(m_mode);
    JobConsoleHook().Install(ServiceOf<JobConsole>(*this));
    ShowPage(0);
    EnabledButtons();
    m_firstActivation = true;
}

void MaintFrm::Form_Activate() {
    if (EventLock && !m_firstActivation) return;
    EnabledButtons();
    m_firstActivation = false;
}

void MaintFrm::Form_QueryUnload(int& cancel, int) {
    if (JobRunning || EventLock) cancel = 1;
}

void MaintFrm::ShowPage(int page) {
    m_page = page;
    for (const ConsoleButton& b : m_buttons) {
        forms::CommandButton& c = Command1(b.Index);
        c.SetCaption(b.Caption);
        c.SetVisible(b.Page2 == (page == 1) && b.Visible);
    }
}

void MaintFrm::EnabledButtons() {
    const bool free = m_startTime.empty() && !JobRunning;
    for (const ConsoleButton& b : m_buttons)
        IgnoreErrors([&] { Command1(b.Index).SetEnabled(free && b.Enabled); });
}

void MaintFrm::SetStatus(const std::string& text) {
    Label1.SetCaption(text);
    Label1.SetVisible(!text.empty());
}

void MaintFrm::ShowProgress(bool visible) {
    ProcStatusPan.SetVisible(visible);
}

void MaintFrm::SetProgress(int percent) {
    m_progress = std::clamp(percent, 0, 100);
    ProgressFill.Move(0, 0, ProcStatusPan.Width() * m_progress / 100.0, ProcStatusPan.Height());
    ProcStatusPan.SetCaption(std::to_string(m_progress) + "%");
}

void MaintFrm::PumpEvents() {
    forms::DoEvents();
}

void MaintFrm::CloseClick() {
    if (JobRunning) {
        JobRunning = false;
        return;
    }
    Unload();
}

void MaintFrm::TimerTick() {
    if (CompareDates(vb::Variant(m_startTime), vb::Variant(NowText())) == 1) return;
    Timer1.SetEnabled(false);
    const int index = static_cast<int>(vb::Val(m_timerTag.substr(0, m_timerTag.find('#'))));
    ButtonClick(index);
}

bool MaintFrm::AskParameters(const ConsoleButton& b, bool scheduled, ConsoleCall& call,
                             bool& skipCopy) {
    std::string name;
    switch (b.Prompt) {
    case ConsolePrompt::TempPath:
        call.TempPath = ShowMessage("Vuoi usare il TempPath?",
                                    mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes;
        return true;
    case ConsolePrompt::TableName:
    case ConsolePrompt::AuthorityName: {
        const bool tables = b.Prompt == ConsolePrompt::TableName;
        if (InputText(tables ? "Nome Tabella (per tutte le tabelle non indicare niente...)?"
                             : "Nome Authority (per tutti non indicare niente...)?",
                      StripAmpersand(b.Caption), "", 0, name) != mb::IdOk)
            return false;
        call.TName = name;
        if (name.empty() && ShowMessage(tables ? "Tutte le tabelle?" : "Tutti gli authority?",
                                        mb::YesNo | mb::Question) != mb::IdYes)
            return false;
        if (!tables)
            call.FlagPurge =
                ShowMessage("Vuoi prima eliminare il contenuto?",
                            mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes;
        return true;
    }
    case ConsolePrompt::LocalSave:
        call.LocalSave = ShowMessage("Eseguo copia locale?", mb::YesNo | mb::Question) == mb::IdYes;
        return true;
    case ConsolePrompt::EmiFile:
        // Run now the job asks for itself; scheduled, everything it needs
        // is asked here, so the timer's run has its file and its field.
        if (!scheduled) {
            skipCopy = true;
            return true;
        }
        return AskEmiParms(call.Emi);
    case ConsolePrompt::None:
        return true;
    }
    return true;
}

void MaintFrm::RunJob(const ConsoleButton& b, ConsoleCall& call) {
    if (Destructive(b.Index, call, m_mode) && !MayStartPurgingJob(StripAmpersand(b.Caption)))
        return;
    RunConsoleJob(b.Job, call);
}

void MaintFrm::ButtonClick(int index) {
    bool keepScheduled = false;
    try {
        const ConsoleButton& b = Button(index);
        SetCaption(StripAmpersand(b.Caption));
        if (index == 12 || index == 25) {
            ShowPage(index == 12 ? 1 : 0);
        } else if (b.Job.empty()) {
            // A button with nothing behind it in this mode.
        } else if (b.Immediate) {
            ConsoleCall call;
            RunJob(b, call);
        } else if (!m_startTime.empty()) {
            // The timer started this click.
            SetCaption(StripAmpersand(b.Caption) + " (Inizio: " + NowText() + ")");
            ConsoleCall call = m_pendingCall;
            call.Mute = true;
            call.TName = GetParam(m_timerTag, "TNAME");
            call.FlagPurge = vb::Val(GetParam(m_timerTag, "FLAGPURGE")) != 0;
            call.Nome = GetParam(m_timerTag, "NOME");
            call.TempPath = vb::Val(GetParam(m_timerTag, "TEMPPATH")) != 0;
            call.LocalSave = vb::Val(GetParam(m_timerTag, "LOCALSAVE")) != 0;
            call.Emi.FileName = GetParam(m_timerTag, "FILENAME");
            RunJob(b, call);
        } else {
            ConsoleCall call;
            bool run = true;
            bool scheduled = false;
            bool resume = false;
            bool skipCopy = false;
            if (!CurrentDbPath().empty() || index == 1) {
                if (ShowMessage("Vuoi impostare l'avvio automatico?",
                                mb::YesNo | mb::Question | mb::DefaultButton2) == mb::IdYes) {
                    std::string when;
                    if (InputText("Impostare data e ora di avvio nel formato proposto:",
                                  "Esecuzione automatica", NowText(), 0, when) == mb::IdOk)
                        m_startTime = FormatDate(when);
                }
                scheduled = !m_startTime.empty();
                if (scheduled && index == 1 && CurrentDbPath().empty()) {
                    call.Nome = GetFileName("Ripara database|*.mdb", 1, std::nullopt,
                                            FolderOf(DbIni().Path));
                    if (call.Nome.empty()) run = false;
                }
                if (run && !b.Section.empty()) {
                    JobFrame frame(b.Section, DbIni());
                    resume = frame.Interrupted();
                    if (scheduled && resume && !JobFrame::AskResume()) {
                        frame.Write("INTERRUPTED", "0");
                        resume = false;
                    }
                }
                if (run) {
                    JobFrame frame(b.Section.empty() ? "CONSOLE" : b.Section, DbIni());
                    for (const std::string& section : ConsoleClearedFlags(index, m_mode))
                        frame.WriteOther(section, "INTERRUPTED", vb::Variant(false));
                }
                if (run && index == 23 && scheduled && !resume) {
                    const std::string year = std::to_string(vb::Year(vb::Now()));
                    run = ShowMessage("ATTENZIONE: DOPO LA STORICIZZAZIONE NON SARA' "
                                      "PIU'POSSIBILE\r\nESEGUIRE QUERY STATISTICHE SUGLI ANNI "
                                      "PRECEDENTI AL " +
                                          year +
                                          ".\r\nSI CONSIGLIA QUINDI DI SALVARE UNA COPIA DEL "
                                          "DATABASE ATTUALE PRIMA DI PROCEDERE.\r\n\r\nConfermi?",
                                      mb::YesNo | mb::Question) == mb::IdYes;
                }
                if (run && !resume) run = AskParameters(b, scheduled, call, skipCopy);
                if (run && !resume && b.SafetyCopy && !skipCopy &&
                    ShowMessage("L'operazione pu\xf2 comportare perdita o alterazione di dati: "
                                "\r\nE' opportuno disporre sempre di una copia di salvataggio "
                                "recente.\r\nVuoi eseguire la copia adesso?",
                                mb::YesNo | mb::Exclamation) == mb::IdYes)
                    run = !DbSave();
            }
            if (run && scheduled) {
                EnabledButtons();
                m_pendingCall = call;
                m_timerTag = std::to_string(index) + "#NOME#" +
                             (index == 1 && CurrentDbPath().empty() ? call.Nome : CurrentDbPath()) +
                             "#TNAME#" + call.TName + "#FLAGPURGE#" + Flag(call.FlagPurge) +
                             "#TEMPPATH#" + Flag(call.TempPath) + "#LOCALSAVE#" +
                             Flag(call.LocalSave) + "#FILENAME#" + call.Emi.FileName;
                SetCaption(Caption() + " (Inizio: " + m_startTime + ")");
                Timer1.SetEnabled(true);
                keepScheduled = true;
            } else if (run) {
                m_startTime.clear();
                RunJob(b, call);
            }
        }
    } catch (...) {
        ErrSaveCurrent("MaintFrm");
        ShowError();
    }
    if (!keepScheduled) CleanUp();
}

void MaintFrm::CleanUp() {
    m_startTime.clear();
    m_pendingCall = {};
    SetCaption(Tag().empty() ? std::string(DesignedCaption) : Tag());
    JobRunning = false;
    EnabledButtons();
    SetEnabled(true);
}

void RegisterMaintenanceConsole() {
    shell::RegisterOptionWindow(shell::KindMaintenance, [](const shell::OptionRequest& r) {
        auto w = std::make_shared<MaintFrm>();
        w->Short(r.Short);
        return shell::OptionWindow{w, {}};
    });
}

} // namespace kora
