#include "shell/windows/MainWindow.h"

#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/PatronCode.h"
#include "circulation/engine/PatronPasswords.h"
#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/PasswordHash.h"
#include "common/Passwords.h"
#include "common/SettingSecret.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/windows/ScreenScaling.h"
#include "data/definition/DbOpen.h"
#include "data/definition/DbOptions.h"
#include "data/definition/SwitchStrings.h"
#include "maintenance/ConsoleState.h"
#include "platform/com/Com.h"
#include "platform/forms/Application.h"
#include "platform/forms/Font.h"
#include "platform/forms/StateReport.h"
#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"
#include "platform/win/Folders.h"
#include "platform/win/System.h"
#include "shell/ServerClient.h"
#include "shell/Station.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMdiArea>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kora::shell {

namespace {

MainWindow* g_main = nullptr;

std::string A(const char* utf8) {
    return vb::Ansi(utf8);
}

std::string BaseName(const std::string& path) {
    std::string name = path.substr(
        path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

template <class F> void Quietly(F&& f) {
    try {
        ErrLockGuard quiet;
        f();
    } catch (...) {
        vb::Err().Clear();
    }
}

// A bar's mouse event ignores its own errors, but the command it starts
// reports its errors as everywhere else: no quiet lock around it.
template <class F> void IgnoringErrors(F&& f) {
    try {
        f();
    } catch (...) {
        vb::Err().Clear();
    }
}

} // namespace

const std::vector<SearchKeyRow>& SearchKeyTable() {
    static const std::vector<SearchKeyRow> rows = {
        {"5,8,9", 2, false, "Titolo"},
        {"5,8,9", 1, true, "Parole Titolo"},
        {"112", 12, false, "Editore"},
        {"112", 3, true, "Parole editore"},
        {"17,19,21,64,68,72", 6, false, "Autore"},
        {"23,24,25,76,77,78", 7, false, "Soggetto"},
        {"23,24,25,76,77,78", 14, true, "Parola Soggetto"},
        {"26", 8, false, "Dewey"},
        {"79,80,81", 9, true, "Abstract"},
        {"28", 10, false, "Isbn"},
        {"3", 15, false, "Anno edizione"},
        {"1", 999, false, "Bid"},
        {"13", 4, false, "Collezioni"},
    };
    return rows;
}

// ---- EmptyForm --------------------------------------------------------------

EmptyForm::EmptyForm(MainWindow& main, bool loansEnabled) : forms::Form("EmptyForm") {
    SetMdiChild(true);
    SetBorderStyle(forms::BorderFixedSingle);
    SetControlBox(false);
    SetBackColor(forms::LightGrey);
    SetCaption("");
    M_Close.SetCaption("&Chiudi");
    M_Config.SetCaption("Con&figura");
    M_Printer.SetCaption("&Stampante");
    M_Info.SetCaption("&Informazioni");
    M_DbName.SetCaption("&Nome Db");
    M_Login.SetCaption("&Login");
    M_Lock.SetCaption("&Blocca stazione");
    M_Lock.SetVisible(loansEnabled);
    M_Close.OnClick = [&main] { main.DoQuit(); };
    M_Printer.OnClick = [] {
        if (!HasOptionWindow(KindPrinter)) {
            ShowMessage(NotAvailableText(KindPrinter), mb::Information);
            return;
        }
        OptionRequest request;
        request.Kind = KindPrinter;
        OptionWindow dialog = CreateOptionWindow(request);
        if (dialog.Window) dialog.Window->Show(1);
    };
    M_DbName.OnClick = [&main] {
        ShowMessage(main.DbName.empty() ? std::string("Nessun database attivo") : main.DbName);
    };
    M_Login.OnClick = [&main] { main.LinkLabel("LOGIN"); };
    M_Lock.OnClick = [&main] { main.LinkLabel("LOCK"); };
}

// ---- construction -------------------------------------------------------------

MainWindow::MainWindow() : forms::MdiForm("MDIfrm") {
    g_main = this;
    SetKeyPreview(true);
    HPic.SetScaleMode(forms::ScalePixels);
    HPic.SetHeight(600);
    HPic.SetBorderStyle(0);
    HPic.SetEnabled(false);
    Dock(HPic, 1);
    VPicBox.SetScaleMode(forms::ScalePixels);
    VPicBox.SetBorderStyle(0);
    VPicBox.SetEnabled(false);
    VPic.SetScaleMode(forms::ScalePixels);
    VPic.SetBorderStyle(0);
    VScroll1.SetVisible(false);
    StatusPic.SetScaleMode(forms::ScalePixels);
    StatusPic.SetHeight(330);
    Dock(StatusPic, 2);
    CommLabel.SetVisible(false);
    LabelFontLabel.SetVisible(false);
    LabelFontLabel.SetAutoSize(true);
    forms::Font courier{"Courier New", 9.75, true};
    LabelFontLabel.SetFont(courier);
    StatusText.Move(60, 30, 9000, 270);
    CommLabel.OnChange = [this] {
        std::string text = CommLabel.Caption();
        if (text.empty()) return;
        CommLabel.SetCaption("");
        try {
            LinkLabel(text);
        } catch (...) {
            ErrSaveCurrent("CommLabel_Change");
            ShowError();
        }
    };
    auto wire = [this](forms::PictureBox& pic, bool vertical) {
        pic.OnMouseDown = [this, vertical](int b, int s, double x, double y) {
            if (EventLock) return;
            ToolMenu* m = (vertical ? m_vMenu : m_hMenu).get();
            IgnoringErrors([&] {
                if (m)
                    vertical ? m->VPic_MouseDown(b, s, int(x), int(y))
                             : m->HPic_MouseDown(b, s, int(x), int(y));
            });
        };
        pic.OnMouseMove = [this, vertical](int b, int s, double x, double y) {
            if (EventLock) return;
            ToolMenu* m = (vertical ? m_vMenu : m_hMenu).get();
            IgnoringErrors([&] {
                if (m)
                    vertical ? m->VPic_MouseMove(b, s, int(x), int(y))
                             : m->HPic_MouseMove(b, s, int(x), int(y));
            });
        };
        pic.OnMouseUp = [this, vertical](int b, int s, double x, double y) {
            if (EventLock) return;
            ToolMenu* m = (vertical ? m_vMenu : m_hMenu).get();
            IgnoringErrors([&] {
                if (m)
                    vertical ? m->VPic_MouseUp(b, s, int(x), int(y))
                             : m->HPic_MouseUp(b, s, int(x), int(y));
            });
        };
        pic.OnDblClick = [this, vertical] {
            if (EventLock) return;
            ToolMenu* m = (vertical ? m_vMenu : m_hMenu).get();
            IgnoringErrors([&] {
                if (m) vertical ? m->VPic_DblClick() : m->HPic_DblClick();
            });
        };
    };
    wire(HPic, false);
    wire(VPic, true);
    // Hover looks and tooltips follow the mouse without a button held.
    if (HPic.Widget()) HPic.Widget()->setMouseTracking(true);
    if (VPic.Widget()) VPic.Widget()->setMouseTracking(true);
    VScroll1.OnChange = [this] { VPic.SetTop(-VScroll1.Value() * 15.0); };
    VScroll1.OnScroll = VScroll1.OnChange;
    LayoutVerticalBox();
    // The walks click the drawn bars' buttons by caption.
    forms::SetStateReportItems([this] {
        std::vector<forms::ReportedItem> items;
        auto add = [&items](forms::PictureBox& pic, pxToolPan* pan) {
            if (!pan || !pic.Widget() || !pic.Widget()->isVisible()) return;
            int width = pan->Orientation == 1 ? pan->ButtonWidth : pan->InnerWidth();
            for (int i = 1; i <= pan->ButtonCount(); ++i) {
                if (!pan->ButtonVisible(i) || pan->ButtonCaption(i).empty()) continue;
                QPoint centre = pic.Widget()->mapToGlobal(QPoint(
                    pan->ButtonLeft(i) + width / 2, pan->ButtonTop(i) + pan->ButtonHeight / 2));
                items.push_back(
                    {pan->ButtonCaption(i), centre.x(), centre.y(), pan->ButtonEnabled(i)});
            }
        };
        add(HPic, m_hPan.get());
        add(VPic, m_vPan.get());
        return items;
    });
}

MainWindow::~MainWindow() {
    forms::SetStateReportItems({});
    if (g_main == this) g_main = nullptr;
}

MainWindow* MainWindow::Instance() {
    return g_main;
}

// The vertical bar's frame sits at the left of the child-window area.
void MainWindow::LayoutVerticalBox() {
    auto* layout = qobject_cast<QVBoxLayout*>(Client()->layout());
    QWidget* box = VPicBox.Widget();
    if (!layout || !box || !Area()) return;
    int at = layout->indexOf(Area());
    if (at < 0) return;
    layout->removeWidget(Area());
    auto* row = new QWidget(Client());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    box->setParent(row);
    h->addWidget(box);
    h->addWidget(Area(), 1);
    layout->insertWidget(at, row, 1);
    box->setFixedWidth(0);
    box->hide();
}

forms::Form* MainWindow::Blank() const {
    return m_emptyForm.get();
}

std::string MainWindow::OptionCaption(const std::string& key) {
    const MenuItemRef* found = m_dbOptions.Find(key);
    return found ? (*found)->Caption : std::string();
}

bool MainWindow::OptionIsbd(const std::string& key) {
    const MenuItemRef* found = m_dbOptions.Find(key);
    return found && (*found)->Isbd;
}

std::string MainWindow::BaseCaption() const {
    return m_baseCaption;
}

int MainWindow::TopItemPos(const std::string& name) const {
    auto it = m_topItemPos.find(name);
    return it == m_topItemPos.end() ? 0 : it->second;
}

int MainWindow::ShownLevel(int top) const {
    return top >= 1 && top < static_cast<int>(m_shownLevel.size()) ? std::max(1, m_shownLevel[top])
                                                                   : 1;
}

void MainWindow::SetStatusText(const std::string& text) {
    StatusText.SetCaption(text);
}

// ---- start-up -----------------------------------------------------------------

void MainWindow::Form_Load() {
    try {
        for (const QString& argument : QCoreApplication::arguments().mid(1))
            if (argument.compare("/DEBUG", Qt::CaseInsensitive) == 0) DebugMode = true;
        HPic.SetVisible(true);
        StatusPic.SetVisible(true);
        VPicBox.SetVisible(false);
        SetMainWindow(this);
        BeginWait();
        EventLock = true;
        m_tree.Reset();
        m_firstActivation = true;
        if (forms::App::PrevInstance())
            vb::Raise(ErrGeneral, "Load", A("Applicazione già in esecuzione"));
        // Without a window manager nobody maximises the window: it is put at
        // 0, 0 with the screen's size first.
        Move(0, 0, forms::Screen::Width(), forms::Screen::Height());
        SetWindowState(forms::StateMaximized);
        if (MyID.empty()) MyID = std::to_string(win::GetTickCount());
        Init();
    } catch (...) {
        ErrSaveCurrent("Load");
        m_loadFailed = true;
        // Kept until the first activation shows it.
        try {
            ErrRaise();
        } catch (...) {
            m_loadError = std::current_exception();
        }
        EndWait();
    }
}

void MainWindow::Init() {
    try {
        InitIni(AppProfile(), "KORLIBRI.INI");
        m_baseCaption = "Kora 6.2 <Rev." + std::to_string(forms::App::Revision()) + ">";
        SetAppTitle("Kora 6.2");
        SetCaption(m_baseCaption);
        m_dbList.clear();
        m_archives.clear();
        DbName = ReadIni("DATABASES", "LASTDB", std::string(), AppProfile());
    } catch (...) {
        ErrSaveCurrent("Init");
        m_db.reset();
        ErrRaise();
    }
}

void MainWindow::Form_Activate() {
    if (!m_firstActivation || m_activationRunning) return;
    try {
        if (m_loadError) std::rethrow_exception(m_loadError);
        m_activationRunning = true;
        SafeDoEvents();
        BeginWait();
        if (!DbName.empty()) OpenDb(DbName);
        if (DbName.empty()) LoadMenu();
        if (!m_emptyForm) {
            m_emptyForm = std::make_shared<EmptyForm>(*this, kora::DbOptions().LoanOn != 0 && m_db);
            m_emptyForm->Show();
            m_emptyForm->SetWindowState(forms::StateMaximized);
        }
        MDIShowMainMenu();
        SafeDoEvents();
        if (m_identificationRequired && DoLock()) return;
        m_activationRunning = false;
        EventLock = false;
        m_firstActivation = false;
        ShowMainCaption();
        EndWait();
    } catch (...) {
        ErrSaveCurrent("Activate");
        ShowError();
        EndWait();
        EventLock = false;
        if (m_firstActivation) {
            m_firstActivation = false;
            m_unloading = true;
            Unload(forms::UnloadFromCode);
        }
    }
}

// ---- opening a database ------------------------------------------------------

bool MainWindow::OpenDb(const std::string& pathGiven) {
    // A copy: closing the current database empties DbName, which callers pass.
    const std::string path = pathGiven;
    bool failed = true;
    bool refused = false;
    if (!path.empty()) {
        try {
            if (CloseCurrentDb()) {
                refused = true;
            } else {
                int pointer = BeginWait(std::nullopt, true);
                std::error_code ec;
                if (!std::filesystem::is_regular_file(win::ResolvePathNoCase(path), ec) &&
                    CatalogueServerConnect(path).empty())
                    vb::Raise(ErrGeneral, "OpenDb", "Il database " + path + A(" non esiste più."));
                m_db = std::make_shared<DbObj>();
                m_db->OpenDatabase(path, false);
                DbName = path;
                InitDb(path);
                EndWait(pointer);
                return DbName.empty();
            }
        } catch (...) {
            ErrSaveCurrent("OpenDb");
            ShowError();
        }
    }
    Quietly([&] {
        (void)refused;
        if (!CloseCurrentDb()) DbName.clear();
        LoadMenu();
        if (!m_firstActivation) MDIShowMainMenu();
    });
    ErrClear(true);
    EndWait();
    return failed;
}

void MainWindow::InitDb(const std::string& path) {
    int step = 0;
    auto run = [&](int number, auto&& f) {
        if (step >= number) return;
        step = number;
        try {
            f();
        } catch (...) {
            ErrSaveCurrent("InitDb");
            if (ErrState().SavedNumber == ErrServer) {
                ShowError();
                return;
            }
            throw;
        }
    };
    try {
        const bool loans = kora::DbOptions().LoanOn != 0;
        run(1, [&] { MenuInit(m_db->MenuItems(), m_dbOptions, 0, m_db->MainTableName()); });
        run(2, [&] { LoanOptionsInit(LoanMenuList(), m_loanOptions, loans); });
        run(3, [&] { QueryInit(m_db->Queries(), m_queries); });
        run(4, [&] { LoadDbList(); });
        run(5, [&] { m_nonavo = vb::UCase(ReadIni("PARMS", "NONAVO", "N", AppProfile())); });
        run(6, [&] {
            if (loans && !m_loans) StartLoans();
            if (loans) ConnectServer();
        });
        run(7, [&] {
            SetProfile(ReadIni("PARMS", "MACHINEID", std::string(), AppProfile()), DbIni());
            if (Station().Name.empty()) {
                std::string answer;
                InputText("INDICARE IL NOME DELLA STAZIONE:", "INIT", "DEFAULT", 20, answer);
                SetProfile(vb::UCase(vb::Trim(answer)), DbIni());
                if (!Station().Name.empty())
                    WriteIni("PARMS", "MACHINEID", Station().Name, AppProfile());
                else
                    SetProfile("DEFAULT", DbIni());
            }
        });
        run(8, [&] { LoadMenu(); });
        run(9, [&] { WriteIni("DATABASES", "LASTDB", DbName, AppProfile()); });
        run(10, [&] { ShowMainCaption(); });
        m_identificationRequired = kora::DbOptions().Login != 0 && !m_db->UsersName().empty();
        run(11, [&] {
            if (!m_firstActivation) {
                MDIShowMainMenu();
                if (m_identificationRequired && DoLock()) return;
            }
        });
        ErrClear(true);
    } catch (...) {
        ShowError(true);
        Quietly([&] {
            CloseCurrentDb(true);
            DbName.clear();
            LoadMenu();
            RestoreServerSettings();
            WriteIni("DATABASES", "LASTDB", std::string(), AppProfile());
            ShowMainCaption();
        });
        ErrClear(true);
        (void)path;
    }
}

void MainWindow::StartLoans() {
    // The database's own "/LOGIN=" holds whatever the loan parameters say.
    const bool databaseLogin = kora::DbOptions().Login != 0;
    LoanHostMode() = HostMain;
    m_loans = std::make_unique<Loans>();
    Loans::ShareDatabase(m_db);
    m_loans->ReadPGen();
    if (databaseLogin) kora::DbOptions().Login = -1;
}

void MainWindow::ShowMainCaption() {
    std::string caption = m_baseCaption;
    if (m_db && !DbName.empty()) {
        caption += " - ";
        if (m_dbIndex >= 1 && m_dbIndex <= static_cast<int>(m_dbList.size()))
            caption += vb::UCase(m_dbList[m_dbIndex - 1].Name);
        else
            caption += vb::UCase(DbName);
    }
    if (m_db && !m_db->UsersName().empty())
        caption += " - OP: " + (Station().OperatorCode.empty() ? std::string("SCONOSCIUTO")
                                                               : Station().OperatorName);
    SetCaption(caption);
}

// ---- lists ------------------------------------------------------------------------

void MainWindow::LoadDbList() {
    std::string keys = ReadIni("DATABASES", std::string(), std::string(), AppProfile());
    bool present = false;
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t nul = keys.find('\0', start);
        if (nul == std::string::npos) nul = keys.size();
        if (SameTextTrimmed(keys.substr(start, nul - start), "ACTIVEDB")) present = true;
        start = nul + 1;
    }
    if (present) {
        m_dbIndex = 0;
        DbListReading reading =
            ParseDbList(ReadIni("DATABASES", "ACTIVEDB", std::string(), AppProfile()));
        m_dbList = reading.Entries;
        for (const std::string& bad : reading.Rejected)
            ShowMessage("Voce dell'elenco dei database non valida (mancano nome o percorso): " +
                            bad,
                        mb::Exclamation);
    }
    m_dbIndex = FindDbEntry(m_dbList, DbName);
}

void MainWindow::SaveDbList() {
    WriteIni("DATABASES", "ACTIVEDB", FormatDbList(m_dbList, m_dbIndex), AppProfile());
}

std::vector<MenuListEntry> MainWindow::DbListForMenu() {
    LoadDbList();
    std::vector<MenuListEntry> entries;
    for (const DbListEntry& e : m_dbList)
        entries.push_back({e.Name, e.Path});
    return entries;
}

std::vector<MenuListEntry> MainWindow::ArchiveListForMenu() {
    LoadQDbElenco();
    std::vector<MenuListEntry> entries;
    for (const ArchiveEntry& a : m_archives)
        entries.push_back(
            {a.Available ? a.Name : a.Name + " (non disponibile)", a.Folder + a.BaseName});
    return entries;
}

const std::vector<ArchiveEntry>& MainWindow::ComparisonArchives() {
    if (m_archives.empty()) LoadQDbElenco();
    return m_archives;
}

void MainWindow::LoadQDbElenco() {
    m_archives.clear();
    if (!m_db) return;
    try {
        m_archives = ParseArchiveList(ReadIni("NOVERUM", "ACTIVEDB", std::string(), DbIni()));
        bool served = false;
        for (ArchiveEntry& a : m_archives) {
            if (a.Version == "3.0") {
                std::string flr = a.Folder + a.BaseName + ".FLR";
                std::error_code ec;
                if (std::filesystem::is_regular_file(win::ResolvePathNoCase(flr), ec)) {
                    std::ifstream in(win::ResolvePathNoCase(flr), std::ios::binary);
                    a.KeyTable.assign(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
                } else {
                    ShowMessage("ERRORE SU " + flr, mb::Critical);
                }
                continue;
            }
            bool ok = false;
            if (!served) {
                try {
                    bool restoreFailed = false;
                    CatalogueServerObject() = shell::ConnectServer(
                        {a.Folder + a.BaseName + ".qrg", a.User, a.Password, a.Database},
                        CatalogueServerObject(), restoreFailed);
                    ok = true;
                    served = true;
                } catch (...) {
                    ErrSaveCurrent("LoadQDbElenco");
                    ShowError();
                    CatalogueServerObject().reset();
                }
            }
            if (!ok) {
                // The archive stays in the list: it may be reachable next time.
                a.Available = false;
                ShowMessage("Impossibile inizializzare database di recupero " + a.Name,
                            mb::Exclamation);
            }
        }
    } catch (...) {
        ErrSaveCurrent("LoadQDbElenco");
        ShowError();
    }
}

void MainWindow::ConnectServer() {
    ServerSettings settings;
    settings.Registry = ReadIni("LOANPARMS", "NAVOREGISTRY", std::string(), DbIni());
    settings.User = ReadIni("LOANPARMS", "NAVOUSER", std::string(), DbIni());
    // The database INI keeps the password under the database's key; the
    // connection takes it under this station's own.
    try {
        const std::string plain = DecipherSharedSetting(
            ReadIni("LOANPARMS", "NAVOPASSWORD", std::string(), DbIni()), DbIni().Path);
        settings.Password = plain.empty() ? std::string() : outside::ProtectSecret(plain);
    } catch (...) {
        ErrSaveCurrent("ConnectServer");
        ShowError();
        settings.Password.clear();
    }
    settings.Database = ReadIni("LOANPARMS", "NAVODB", std::string(), DbIni());
    DbListEntry* entry = m_dbIndex >= 1 && m_dbIndex <= static_cast<int>(m_dbList.size())
                             ? &m_dbList[m_dbIndex - 1]
                             : nullptr;
    bool entrySettings = false, asked = false;
    if (entry && settings.Registry.empty()) {
        settings = {entry->Registry, entry->User, entry->Password, entry->Database};
        entrySettings = true;
    }
    if (m_nonavo == "S") return;
    if (!(entry && !entry->Registry.empty())) {
        std::string title = "Imposta registry Navo su " + vb::UCase(entry ? entry->Name : DbName);
        std::string file =
            GetFileName(std::string("Noverum Registry 4.0|*.pmr|Noverum Registry 3.30|*.qrg"), 1,
                        settings.Registry, std::nullopt, title);
        if (file.empty()) goto warn;
        settings.Registry = file;
        std::string user, password, database;
        // The password prompt starts empty and shows only "*".
        if (InputText("IMMETTERE USERNAME:", file, settings.User, 40, user) != 1 || user.empty())
            goto warn;
        InputTextOptions masked;
        masked.passwordChar = '*';
        if (InputText("IMMETTERE PASSWORD:", file, std::string(), 40, password, false, masked) !=
                1 ||
            password.empty())
            goto warn;
        if (InputText("IMMETTERE DATABASE:", file, settings.Database, 40, database) != 1 ||
            database.empty())
            goto warn;
        settings.User = user;
        settings.Password = outside::ProtectSecret(password);
        settings.Database = database;
        asked = true;
    }
    if (DebugMode && ShowMessage("VUOI ATTIVARE IL SERVER NOVERUM?",
                                 mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes)
        goto warn;
    try {
        bool restoreFailed = false;
        m_serverSettingsChanged = true;
        CatalogueServerObject() = shell::ConnectServer(settings, nullptr, restoreFailed);
        m_serverSettingsChanged = restoreFailed;
        if (restoreFailed) RestoreServerSettings();
    } catch (...) {
        ErrSaveCurrent("InitDb");
        ShowError();
        CatalogueServerObject().reset();
    }
    if (CatalogueServerObject() && (entrySettings || asked) && entry) {
        entry->Registry = settings.Registry;
        entry->User = settings.User;
        entry->Password = outside::IsProtectedSecret(settings.Password)
                              ? settings.Password
                              : outside::ProtectSecret(settings.Password);
        entry->Database = settings.Database;
        WriteIni("LOANPARMS", "NAVOREGISTRY", entry->Registry, DbIni());
        WriteIni("LOANPARMS", "NAVOUSER", entry->User, DbIni());
        WriteIni("LOANPARMS", "NAVOPASSWORD",
                 EncipherSharedSetting(outside::RevealSecret(entry->Password).value_or(""),
                                       DbIni().Path),
                 DbIni());
        WriteIni("LOANPARMS", "NAVODB", entry->Database, DbIni());
        SaveDbList();
    }
warn:
    if (!CatalogueServerObject() && m_nonavo == "N")
        ShowMessage("ATTENZIONE: SERVER NOVERUM NON ATTIVO!", mb::Critical, m_baseCaption);
}

void MainWindow::RestoreServerSettings() {
    if (!m_serverSettingsChanged) return;
    m_serverSettingsChanged = false;
    std::string text = "ATTENZIONE: " + ServerSettingsFile() + A(" non è stato ripristinato!");
    ShowMessage(text, mb::Critical);
    WriteLog(text, true);
}

void MainWindow::CloseServer() {
    if (auto& server = CatalogueServerObject()) {
        Quietly([&] { com::invoke(server, "CloseDatabase", com::Method); });
        server.reset();
    }
}

// ---- the menu -----------------------------------------------------------------------

void MainWindow::LoadMenu() {
    try {
        MenuSources sources;
        sources.DbOptions = &m_dbOptions;
        sources.LoanOptions = &m_loanOptions;
        sources.Queries = &m_queries;
        sources.DbList = [this] { return DbListForMenu(); };
        sources.ArchiveList = [this] { return ArchiveListForMenu(); };
        sources.DbName = DbName;
        sources.DbIndex = m_dbIndex;
        sources.LoansEnabled = m_db && kora::DbOptions().LoanOn != 0;
        std::string file;
        if (!DbName.empty() && m_db) {
            std::string profile = GetProfile();
            std::string value =
                profile.empty() ? std::string() : ReadIni("MENU", profile, std::string(), DbIni());
            file = ChooseMenuFile(DbName, profile, value);
        }
        if (file.empty()) {
            SetProfile("DEFAULT", DbIni());
            LoadDefaultMenu(m_tree, sources);
        } else {
            LoadMenuFile(m_tree, file, sources);
        }
        m_dbIndex = sources.DbIndex;
    } catch (...) {
        // A menu file that cannot be read leaves the built-in menu, so the
        // program stays usable; the fault is reported with the file's name.
        ErrSaveCurrent("LoadMenu");
        ShowError();
        MenuSources sources;
        sources.DbOptions = &m_dbOptions;
        sources.LoanOptions = &m_loanOptions;
        sources.Queries = &m_queries;
        sources.DbList = [this] { return DbListForMenu(); };
        sources.ArchiveList = [this] { return ArchiveListForMenu(); };
        sources.DbName = DbName;
        sources.DbIndex = m_dbIndex;
        Quietly([&] { LoadDefaultMenu(m_tree, sources); });
    }
    int count = m_tree.Level(1).Count();
    m_shownLevel.assign(count + 1, 0);
    m_shownFirst.assign(count + 1, 0);
    m_shownCount.assign(count + 1, 0);
    m_currentTop = 0;
}

static CommandItemRef CopyOf(const CommandItem& item, bool vertical) {
    auto copy = std::make_shared<CommandItem>();
    copy->Caption = item.Caption;
    copy->Label = item.Label;
    copy->Name = item.Name;
    copy->Command = item.Command;
    copy->Action = item.Action;
    copy->Argument = item.Argument;
    copy->Index = item.Index;
    copy->NoVisible = item.NoVisible;
    copy->Enabled = item.Enabled;
    copy->KeyCode = item.KeyCode;
    copy->Shift = item.Shift;
    copy->ListPath = item.ListPath;
    copy->ListName = item.ListName;
    if (vertical) copy->Font.Underline = item.Font.Underline;
    return copy;
}

void MainWindow::MDIShowMainMenu() {
    ClearMainBar();
    ClearVerticalBar();
    m_mainBarItems.Clear();
    m_topItemPos.clear();
    const CommandCollection& level = m_tree.Level(1);
    for (int a = 1; a <= level.Count(); ++a) {
        const CommandItemRef& item = level.Item(vb::Variant(a));
        auto copy = CopyOf(*item, false);
        copy->Font.Underline = item->Font.Underline;
        for (const char* n : {"QUIT", "HELP", "LOAN", "OTHER", "MASK", "LIST", "QUERY", "DATABASE",
                              "NOVERUM", "CONFIG", "LOGIN", "LOCK"})
            if (item->Name == n) m_topItemPos[n] = a;
        m_mainBarItems.Add(copy, vb::Variant(item->Name));
        if (a < static_cast<int>(m_shownLevel.size())) m_shownLevel[a] = 1;
    }
    m_hMenu = std::make_unique<ToolMenu>();
    m_hMenu->Mode = 1;
    m_hMenu->FatherForm = this;
    m_hMenu->CommandItems = &m_mainBarItems;
    m_hMenu->HPic = &HPic;
    m_hPan = std::make_shared<pxToolPan>();
    m_hMenu->HTool = m_hPan;
    m_hMenu->Load();
    if (HPic.Widget() && !m_hPan->BarImage().isNull())
        HPic.Widget()->setFixedHeight(m_hPan->BarImage().height());
    if (m_hMenu->BadInit) {
        ErrSave("MDIShowMainMenu");
        ClearMainBar();
        ErrRaise();
    }
    EnabledButtons(2, 2);
}

void MainWindow::MDIShowOthersMenu(int level, int firstItem, int itemsCount) {
    BeginWait();
    ClearVerticalBar();
    m_sideBarItems.Clear();
    int i = 0;
    for (int j = 1; j <= itemsCount; ++j) {
        CommandItemRef item = m_tree.At(level, firstItem + j - 1);
        if (!item) continue;
        auto copy = CopyOf(*item, true);
        if (!copy->NoVisible && copy->Action != "CLOSE") {
            ++i;
            if (vb::Val(GetParam(copy->Argument, "INDEX")) > 0) {
                TakeParam(copy->Argument, "INDEX");
                copy->Argument += "#INDEX#" + std::to_string(i) + "#";
            }
        }
        m_sideBarItems.Add(copy, vb::Variant(item->Name));
    }
    m_vMenu = std::make_unique<ToolMenu>();
    m_vMenu->Mode = 2;
    m_vMenu->FatherForm = this;
    m_vMenu->CommandItems = &m_sideBarItems;
    m_vMenu->VPic = &VPic;
    m_vPan = std::make_shared<pxToolPan>();
    m_vMenu->VTool = m_vPan;
    VPic.Move(0, 0);
    m_vMenu->Load();
    if (m_vMenu->BadInit) {
        ErrSave("MDIShowOthersMenu");
        ClearVerticalBar();
        EndWait();
        ErrRaise();
    }
    if (VPic.Tag() != "0" && !m_vPan->BarImage().isNull()) {
        const QImage& bar = m_vPan->BarImage();
        QWidget* box = VPicBox.Widget();
        int boxHeight = box && box->parentWidget() ? box->parentWidget()->height() : 0;
        VPic.Widget()->setFixedSize(bar.width(), bar.height());
        int scrollWidth = 16;
        if (boxHeight > 0 && bar.height() > boxHeight) {
            box->setFixedWidth(bar.width() + scrollWidth);
            VScroll1.Widget()->setGeometry(bar.width(), 0, scrollWidth, boxHeight);
            VScroll1.SetMin(0);
            VScroll1.SetMax(bar.height() - boxHeight);
            VScroll1.SetLargeChange(std::max(1, VScroll1.Max()));
            VScroll1.SetSmallChange(std::max(1, VScroll1.LargeChange() / 10));
            VScroll1.SetValue(0);
            VScroll1.SetVisible(true);
        } else {
            box->setFixedWidth(bar.width());
            VScroll1.SetVisible(false);
        }
        VPicBox.SetVisible(true);
        box->show();
        VPicBox.SetEnabled(true);
    }
    if (m_currentTop >= 1 && m_currentTop < static_cast<int>(m_shownLevel.size())) {
        m_shownLevel[m_currentTop] = level;
        m_shownFirst[m_currentTop] = firstItem;
        m_shownCount[m_currentTop] = itemsCount;
    }
    ReshowActiveOption();
    EndWait();
}

void MainWindow::ClearMainBar() {
    Quietly([&] {
        HPic.Cls();
        HPic.SetEnabled(false);
        if (m_hMenu) m_hMenu->ForceUnload();
        m_hMenu.reset();
        m_hPan.reset();
    });
}

void MainWindow::ClearVerticalBar() {
    ShowEmptyForm();
    Quietly([&] {
        VPic.Cls();
        VPicBox.SetVisible(false);
        if (VPicBox.Widget()) VPicBox.Widget()->hide();
        if (m_vMenu) m_vMenu->ForceUnload();
        m_vMenu.reset();
        m_vPan.reset();
    });
}

void MainWindow::ShowEmptyForm() {
    Quietly([&] {
        if (!m_emptyForm) return;
        if (!EventLock) EndWait();
        EventLockGuard busy;
        m_emptyForm->SetEnabled(true);
        if (!m_emptyForm->Visible()) m_emptyForm->Show();
        m_emptyForm->SetWindowState(forms::StateMaximized);
        m_emptyForm->ZOrder(0);
        SafeDoEvents();
    });
}

void MainWindow::ReshowCurrentLevel() {
    if (m_currentTop >= 1 && m_currentTop < static_cast<int>(m_shownLevel.size()))
        MDIShowOthersMenu(m_shownLevel[m_currentTop], m_shownFirst[m_currentTop],
                          m_shownCount[m_currentTop]);
}

void MainWindow::EnabledButtons(int mode, int fixed) {
    if (!m_hPan || mode == m_lockedMode) return;
    if (fixed == 1) {
        m_buttonLocked = true;
        m_lockedMode = mode;
    } else if (fixed == 2) {
        m_buttonLocked = false;
        m_lockedMode = 0;
    } else if (fixed != 3 && m_buttonLocked) {
        mode = m_lockedMode;
    }
    bool a = false, b = false;
    if (mode == 1)
        a = true;
    else if (mode == 2)
        a = b = true;
    else if (mode > 2)
        return;
    bool vertical = m_vPan && mode >= 0;
    VPicBox.SetEnabled(vertical);
    VPic.SetEnabled(vertical);
    for (int p = 1; p <= m_mainBarItems.Count(); ++p) {
        const std::string& name = m_mainBarItems.Item(vb::Variant(p))->Name;
        bool on;
        if (name == "QUIT" || name == "HELP")
            on = a;
        else if (name == "DATABASE" || name == "NOVERUM" || name == "CONFIG" || name == "LOGIN" ||
                 name == "LOCK")
            on = b;
        else
            on = b && !DbName.empty();
        m_hPan->SetButtonEnabled(p, on);
    }
}

// ---- navigation -----------------------------------------------------------------------

bool MainWindow::UsingVerticalBar() const {
    return m_currentTop != 0 && ShownLevel(m_currentTop) >= 2;
}

int MainWindow::ButtonItemIndex(int position) const {
    const CommandCollection& bar = UsingVerticalBar() ? m_sideBarItems : m_mainBarItems;
    if (position < 1 || position > bar.Count()) return 0;
    return bar.Item(vb::Variant(position))->Index;
}

int MainWindow::ButtonPosOfIndex(int index) const {
    const CommandCollection& bar = UsingVerticalBar() ? m_sideBarItems : m_mainBarItems;
    for (int p = 1; p <= bar.Count(); ++p)
        if (bar.Item(vb::Variant(p))->Index == index) return p;
    return 0;
}

static CommandItemRef BlockHead(const MenuTree& tree, int level, int first) {
    return tree.At(level, first);
}

int MainWindow::GetActiveOption(int top) const {
    CommandItemRef head;
    if (top == 0 || ShownLevel(top) < 2)
        head = m_tree.At(1, 1);
    else
        head = BlockHead(m_tree, m_shownLevel[top], m_shownFirst[top]);
    return head ? head->ActiveOption : 0;
}

void MainWindow::SetActiveOption(int top, int position) {
    CommandItemRef head;
    if (top == 0 || ShownLevel(top) < 2)
        head = m_tree.At(1, 1);
    else
        head = BlockHead(m_tree, m_shownLevel[top], m_shownFirst[top]);
    if (head) head->ActiveOption = position;
}

CommandItemRef MainWindow::ItemBehind(int position, bool mainLevel) const {
    bool vertical = !mainLevel && UsingVerticalBar();
    const CommandCollection& bar = vertical ? m_sideBarItems : m_mainBarItems;
    if (position < 1 || position > bar.Count()) return nullptr;
    int index = bar.Item(vb::Variant(position))->Index;
    return m_tree.At(vertical ? ShownLevel(m_currentTop) : 1, index);
}

bool MainWindow::IsButtonUnderlined(int position, bool mainLevel) const {
    CommandItemRef item = ItemBehind(position, mainLevel);
    return item && item->Font.Underline;
}

void MainWindow::SetButtonUnderline(int position, bool on, bool mainLevel) {
    if (position == 0) return;
    CommandItemRef item = ItemBehind(position, mainLevel);
    if (!item) return;
    item->Font.Underline = on;
    bool vertical = !mainLevel && UsingVerticalBar();
    CommandCollection& bar = vertical ? m_sideBarItems : m_mainBarItems;
    if (position <= bar.Count()) bar.Item(vb::Variant(position))->Font.Underline = on;
    ToolMenu* menu = vertical ? m_vMenu.get() : m_hMenu.get();
    if (menu) menu->RefreshButt(position);
}

forms::Form* MainWindow::GetActiveOptionForm() const {
    int active = GetActiveOption(m_currentTop);
    if (active) {
        CommandItemRef item =
            m_tree.At(UsingVerticalBar() ? ShownLevel(m_currentTop) : 1, ButtonItemIndex(active));
        if (item && item->frm) {
            if (auto* mdi = dynamic_cast<forms::MdiForm*>(item->frm.get()))
                if (forms::Form* child = mdi->ActiveForm()) return child;
            return item->frm.get();
        }
    }
    return m_emptyForm.get();
}

std::vector<CommandItemRef> MainWindow::OpenOptionItems() const {
    std::vector<CommandItemRef> open;
    for (int d = 1; d <= m_tree.Depths(); ++d)
        for (const CommandItemRef& item : m_tree.Level(d))
            if (item->frm) open.push_back(item);
    return open;
}

int MainWindow::CloseLevel(int position) {
    try {
        EventLockGuard busy;
        ShowEmptyForm();
        int level = ShownLevel(m_currentTop);
        int first = m_shownFirst[m_currentTop], count = m_shownCount[m_currentTop];
        for (int i = first; i < first + count; ++i) {
            CommandItemRef item = m_tree.At(level, i);
            if (item && item->frm) {
                int cancel = 0;
                item->frm->Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
                if (cancel) return -1;
            }
        }
        CommandItemRef head = m_tree.At(level, first);
        for (int p = 1; p <= count; ++p) {
            SetButtonUnderline(p, false);
            CommandItemRef item = ItemBehind(p);
            if (!item) continue;
            if (item->frm) CloseForm(item->frm, true);
            if (head) head->DelStack(item->Index);
        }
        SetActiveOption(m_currentTop, 0);
        CommandItemRef closing = ItemBehind(position);
        int fatherDepth = level - 1;
        CommandItemRef father = closing ? m_tree.At(fatherDepth, closing->Father) : nullptr;
        if (fatherDepth <= 1) {
            ClearVerticalBar();
            m_shownLevel[m_currentTop] = 1;
            SetButtonUnderline(m_currentTop, false, true);
        } else if (father) {
            father->Font.Underline = false;
            CommandItemRef fatherHead = m_tree.At(fatherDepth, father->FirstItem);
            MDIShowOthersMenu(fatherDepth, father->FirstItem,
                              fatherHead ? fatherHead->ItemsCount : 0);
        }
        return 0;
    } catch (...) {
        ErrSaveCurrent("CloseLevel");
        ShowError();
        return 0;
    }
}

// ---- the dispatcher -----------------------------------------------------------------

void MainWindow::EndingA() {
    Quietly([&] {
        SetButtonUnderline(GetActiveOption(m_currentTop), false);
        int level = UsingVerticalBar() ? ShownLevel(m_currentTop) : 1;
        CommandItemRef item = m_tree.At(level, ButtonItemIndex(CmdIndex));
        if (!item) return;
        CommandItemRef head = m_tree.At(level, item->FirstItem);
        if (!head) return;
        head->DelStack(item->Index);
        SetActiveOption(m_currentTop, ButtonPosOfIndex(head->GetStack()));
    });
}

void MainWindow::EndingB() {
    EnabledButtons(2, 2);
}

void MainWindow::EndingC() {
    Quietly([&] { SetButtonUnderline(GetActiveOption(m_currentTop), false); });
}

void MainWindow::ExecuteCmd() {
    // The record window in front, which a command that ends in nothing (a
    // cancelled login) gives back to the operator.
    forms::Form* front = ActiveForm();
    std::weak_ptr<bool> frontAlive = front ? front->AliveToken() : std::weak_ptr<bool>();
    auto giveBack = [&] {
        if (!front || frontAlive.expired() || front == m_emptyForm.get() || !front->IsLoaded())
            return;
        IgnoringErrors([&] {
            if (!front->Visible()) front->Show();
            front->ZOrder(0);
            front->SetFocus();
        });
    };
    try {
        std::string verb = GetParam(CmdArgument, "ACTION");
        bool rememberedBlock = false;
        int rememberedLevel = 0, rememberedFirst = 0, rememberedCount = 0;
        if (IsVMenu) {
            if (CmdIndex == GetActiveOption(m_currentTop) && IsButtonUnderlined(CmdIndex)) {
                forms::Beep();
                return;
            }
        } else {
            if (IsButtonUnderlined(CmdIndex, true)) {
                forms::Beep();
                return;
            }
            if (m_currentTop != CmdIndex && m_currentTop)
                SetButtonUnderline(m_currentTop, false, true);
            m_currentTop = CmdIndex;
            if (ShownLevel(m_currentTop) > 1) {
                if (CmdAction == "MENU") {
                    rememberedBlock = true;
                    rememberedLevel = m_shownLevel[m_currentTop];
                    rememberedFirst = m_shownFirst[m_currentTop];
                    rememberedCount = m_shownCount[m_currentTop];
                }
            } else if (CmdAction != "MENU") {
                ClearVerticalBar();
            }
            if (!rememberedBlock && CmdAction != "MENU" && ShownLevel(m_currentTop) > 1) {
                ClearVerticalBar();
                m_shownLevel[m_currentTop] = 1;
            }
        }
        if (CmdAction != "MENU") SetActiveOption(m_currentTop, CmdIndex);
        SetButtonUnderline(CmdIndex, true, !IsVMenu);

        const std::string& action = CmdAction;
        auto top = [&](const char* name) {
            return TopItemPos(name) != 0 && TopItemPos(name) == m_currentTop;
        };
        if (action == "QUIT") {
            if (DoQuit()) SetButtonUnderline(CmdIndex, false, !IsVMenu);
            return;
        }
        if (action == "CLOSE") {
            if (CloseLevel(CmdIndex))
                EndingC();
            else
                EndingB();
            return;
        }
        // A command that cannot act says why, and its button is free again.
        auto notAvailable = [&](const std::string& kind) {
            forms::Beep();
            ShowMessage(NotAvailableText(kind), mb::Information);
            Quietly([&] { SetButtonUnderline(CmdIndex, false, !IsVMenu); });
            EndingB();
        };
        if (action == "HELP") {
            forms::Beep();
            return EndingB();
        }
        if (action == "MENU") {
            if (rememberedBlock) {
                MDIShowOthersMenu(rememberedLevel, rememberedFirst, rememberedCount);
            } else {
                int level = ShownLevel(m_currentTop);
                CommandItemRef item = m_tree.At(level, ButtonItemIndex(CmdIndex));
                if (!item || item->FirstChild == 0)
                    vb::Raise(ErrGeneral, "ExecuteCmd",
                              "Il menu " + (item ? item->Caption : std::string()) + " non ha voci");
                if (IsVMenu) SetButtonUnderline(CmdIndex, false);
                CommandItemRef first = m_tree.At(level + 1, item->FirstChild);
                if (m_loans && top("LOAN")) {
                    BeginWait();
                    m_loans->OpenDatabase();
                }
                item->Font.Underline = true;
                MDIShowOthersMenu(level + 1, item->FirstChild, first ? first->ItemsCount : 0);
            }
            EndingB();
            return;
        }
        if (action == "MASK" || action == "LIST") {
            if (OpenOption(action == "MASK" ? KindRecGrid : KindTList, ButtonItemIndex(CmdIndex),
                           verb, nullptr))
                EndingA();
            else
                EndingB();
            return;
        }
        if (action != "SHOW") {
            forms::Beep();
            EndingB();
            return;
        }
        if (CmdArgument == "SEGNA") {
            if (OpenOption(KindSegna, ButtonItemIndex(CmdIndex), "SEGNA", nullptr))
                EndingA();
            else
                EndingB();
            return;
        }
        if (CmdArgument == "PASSWORD") {
            RunMaintenance();
            return;
        }
        if (top("QUIT") || top("HELP")) return EndingB();
        if (top("OTHER")) return notAvailable(CmdArgument);
        if (top("LOAN") || top("MASK") || top("LIST") || top("QUERY")) {
            const char* kind = top("LOAN")   ? KindLoan
                               : top("MASK") ? KindRecGrid
                               : top("LIST") ? KindTList
                                             : KindQuery;
            if (OpenOption(kind, ButtonItemIndex(CmdIndex), verb, nullptr))
                EndingA();
            else
                EndingB();
            return;
        }
        CommandItemRef pressed = ItemBehind(CmdIndex);
        if (top("DATABASE")) {
            if (verb == "OPEN") {
                // The entry the button was made for, found again by its path:
                // positions change when entries are removed.
                std::string path = pressed ? pressed->ListPath : std::string();
                LoadDbList();
                int at = FindDbEntry(m_dbList, path);
                if (path.empty() || at == 0) {
                    ShowMessage(A("Il database non fa più parte dell'elenco."), mb::Exclamation);
                    EndingC();
                    return;
                }
                m_dbIndex = at;
                if (OpenDb(m_dbList[at - 1].Path)) {
                    MDIShowMainMenu();
                    EndingC();
                } else {
                    MDIShowMainMenu();
                    EndingB();
                }
                return;
            }
            if (verb == "DELETE") {
                if (pressed) {
                    M_DbDel(*pressed);
                    pressed->NoVisible = true;
                    if (pressed->LinkedIndex > 0)
                        if (CommandItemRef twin =
                                m_tree.At(ShownLevel(m_currentTop), pressed->LinkedIndex))
                            twin->NoVisible = true;
                }
                ReshowCurrentLevel();
                return;
            }
            if (verb == "ADD") {
                if (NewWorkDb()) {
                    MDIShowMainMenu();
                    EndingC();
                } else {
                    EndingB();
                }
                return;
            }
            return EndingB();
        }
        if (top("NOVERUM")) {
            if (verb == "OPEN") {
                int at = static_cast<int>(vb::Val(GetParam(CmdArgument, "INDEX")));
                for (const ArchiveEntry& a : m_archives)
                    if (pressed && a.Folder + a.BaseName == pressed->ListPath) {
                        ShowMessage(a.Folder + a.BaseName);
                        return;
                    }
                (void)at;
                return;
            }
            if (verb == "DELETE") {
                if (pressed) {
                    for (const ArchiveEntry& a : m_archives)
                        if (a.Folder + a.BaseName == pressed->ListPath) {
                            WriteIni("NOVERUM", "ACTIVEDB",
                                     RemoveArchiveEntry(
                                         ReadIni("NOVERUM", "ACTIVEDB", std::string(), DbIni()), a),
                                     DbIni());
                            break;
                        }
                    pressed->NoVisible = true;
                    if (pressed->LinkedIndex > 0)
                        if (CommandItemRef twin =
                                m_tree.At(ShownLevel(m_currentTop), pressed->LinkedIndex))
                            twin->NoVisible = true;
                }
                ReshowCurrentLevel();
                return;
            }
            if (verb == "ADD") {
                // Opened again, the database shows its menu anew.
                if (AddCompareArchive())
                    EndingC();
                else
                    MDIShowMainMenu();
                return;
            }
            return EndingB();
        }
        if (top("CONFIG")) return RunMaintenance();
        if (top("LOGIN")) {
            if (DoLogin()) {
                EndingC();
                Quietly([&] { SetButtonUnderline(CmdIndex, false, !IsVMenu); });
                giveBack();
            } else {
                EndingB();
            }
            return;
        }
        if (top("LOCK")) {
            if (!DoLock()) EndingC();
            return;
        }
        EndingB();
    } catch (...) {
        ErrSaveCurrent("ExecuteCmd");
        ShowError();
    }
}

void MainWindow::RunMaintenance() {
    // The console works on the database with every right: the station's
    // profile must grant it.
    if (!m_db || !ProfileGrantsMaintenance(Station().Name, DbIni())) {
        ShowMessage("La manutenzione richiede un profilo abilitato: eseguire il login con un "
                    "profilo di manutenzione.",
                    mb::Exclamation);
        EndingC();
        return;
    }
    if (!HasOptionWindow(KindMaintenance)) {
        ShowMessage(NotAvailableText(KindMaintenance), mb::Information);
        EndingC();
        return;
    }
    std::string remembered = DbName;
    if (CloseCurrentDb(false, true)) {
        EndingC();
        return;
    }
    // The console's jobs work on the file; some of them replace it.
    CurrentDbPath() = remembered;
    OptionRequest request;
    request.Kind = KindMaintenance;
    request.Short = GetSwitch(CmdArgument, "SHORT").Flag;
    OptionWindow console = CreateOptionWindow(request);
    if (console.Window) {
        {
            EventLockGuard busy;
            Hide();
        }
        console.Window->Show(1);
        EventLockGuard busy;
        Show();
    }
    if (OpenDb(CurrentDbPath().empty() ? remembered : CurrentDbPath())) {
        MDIShowMainMenu();
        EndingC();
    }
}

void MainWindow::ShowLabelDialog(OptionRequest request) {
    request.Kind = KindLabels;
    if (!HasOptionWindow(KindLabels)) {
        ShowMessage(NotAvailableText(KindLabels), mb::Information);
        return;
    }
    OptionWindow dialog = CreateOptionWindow(request);
    if (dialog.Window) dialog.Window->Show(1);
}

int MainWindow::OpenOption(const std::string& kind, int index, const std::string& text,
                           forms::Form* form) {
    int level = ShownLevel(m_currentTop);
    if (index == 0) index = ButtonItemIndex(GetActiveOption(m_currentTop));
    CommandItemRef item = m_tree.At(level, index);
    if (!item) return -1;
    try {
        forms::Form* target = form;
        if (!form) {
            if (!item->frm && text.empty() && kind != KindSegna) return -1;
            if (item->frm) target = item->frm.get();
        }
        if (!target) {
            OptionRequest request;
            request.Kind = kind;
            request.MyCaption = item->Caption;
            if (kind == KindRecGrid) {
                MenuItemRef* o = m_dbOptions.Find(text + "2");
                if (!o)
                    vb::Raise(ErrGeneral, "M_Mask",
                              "Archivio " + text + " non disponibile in formato scheda");
                request.Origine = (*o)->Origine;
                request.tipo = (*o)->tipo;
                request.Indice = (*o)->Indexes(0);
            } else if (kind == KindTList) {
                MenuItemRef* o = m_dbOptions.Find(text + "1");
                if (!o)
                    vb::Raise(ErrGeneral, "M_List",
                              "Archivio " + text + " non disponibile in formato elenco");
                request.Origine = (*o)->Origine;
                request.tipo = (*o)->tipo;
                // A list option without a record option of the same name
                // takes its own first index.
                MenuItemRef* mask = m_dbOptions.Find(text + "2");
                request.Indice = mask ? (*mask)->Indexes(0) : (*o)->Indexes(0);
            } else if (kind == KindQuery) {
                CommandItemRef* q = m_queries.Find(text);
                if (!q) return -1;
                request.Origine = GetParam((*q)->Argument, "SQL");
                if (request.Origine.empty()) return -1;
                request.SetName = GetParam((*q)->Argument, "TABLE");
                request.tipo = -2;
                request.OptName = text;
            } else if (kind == KindSegna) {
                request.Origine = "SELECT Q_SEGNAT.* FROM Q_SEGNAT WHERE ISBEGIN ORDER BY KEYROW";
                request.tipo = 2;
                request.SetName = "Q_SEGNAT";
            } else if (kind == KindLoan) {
                request.LoanOption = text;
                // These two open their own dialogs and never stay on the stack.
                if (vb::UCase(text) == KindLabels) {
                    ShowLabelDialog(request);
                    return -1;
                }
                if (vb::UCase(text) == "LOAN15") {
                    Change_UserPassword();
                    return -1;
                }
            }
            if (!HasOptionWindow(kind)) {
                ShowMessage(NotAvailableText(kind), mb::Information);
                return -1;
            }
            OptionWindow made = CreateOptionWindow(request);
            if (!made.Window) return -1;
            SetButtonUnderline(GetActiveOption(m_currentTop), true);
            if (CommandItemRef head = m_tree.At(level, item->FirstItem))
                head->AddStack(item->Index);
            item->frm = made.Window;
            item->frm->SetTag(kind);
            if (ShowChild(item->frm, 1) != 0) {
                item->frm.reset();
                return -1;
            }
            if (made.AfterShow) made.AfterShow();
        } else {
            FormRef shown = item->frm;
            if (form && (!shown || shown.get() != form)) return item->frm ? 0 : -1;
            if (ShowChild(shown, 0) != 0) item->frm.reset();
        }
    } catch (...) {
        ErrSaveCurrent(kind == KindRecGrid ? "M_Mask"
                       : kind == KindTList ? "M_List"
                       : kind == KindQuery ? "M_Query"
                       : kind == KindLoan  ? "M_Loan"
                                           : "M_Segna");
        ShowError();
        if (item->frm) Quietly([&] { CloseForm(item->frm, true); });
        item->frm.reset();
    }
    EventLock = false;
    EndWait();
    return item->frm ? 0 : -1;
}

void MainWindow::M_DbDel(const CommandItem& item) {
    std::string stored = ReadIni("DATABASES", "ACTIVEDB", std::string(), AppProfile());
    std::string rest = RemoveDbEntry(stored, item.ListName, item.ListPath);
    if (rest != stored) WriteIni("DATABASES", "ACTIVEDB", rest, AppProfile());
}

bool MainWindow::NewWorkDb() {
    try {
        std::string file = GetFileName(std::string("Database Access|*.mdb"), 1, std::string(),
                                       AppProfile().AppPath, std::string("Archivio di lavoro"));
        if (file.empty()) return true;
        std::string name;
        if (InputText("Immettere il nome da assegnare:", "Salva", BaseName(file), 40, name) != 1 ||
            name.empty())
            return true;
        // Separators of the stored list cannot be part of a name.
        for (char& c : name)
            if (c == ',' || c == ';') c = ' ';
        std::string stored = ReadIni("DATABASES", "ACTIVEDB", std::string(), AppProfile());
        WriteIni("DATABASES", "ACTIVEDB", stored + name + "," + file + ";", AppProfile());
        bool failed = OpenDb(file);
        EnabledButtons(2);
        return failed;
    } catch (...) {
        ErrSaveCurrent("NewWorkDb");
        ShowError();
        return true;
    }
}

// ---- the message bus --------------------------------------------------------------

void MainWindow::LinkLabel(const std::string& text) {
    try {
        std::string verb = text.substr(0, text.find(','));
        if (verb == "LOGIN") {
            DoLogin();
        } else if (verb == "LOCK") {
            DoLock();
        } else if (verb == "EXECUTECMD") {
            ExecuteCmd();
            if (!EventLock) {
                if (IsVMenu) {
                    VPicBox.SetEnabled(true);
                    VPic.SetEnabled(true);
                } else {
                    HPic.SetEnabled(true);
                }
            }
        } else if (verb == "SETTIMER") {
            std::string shared = ResultText();
            ReshowActiveOption();
            if (forms::Form* w = GetActiveOptionForm())
                if (auto* child = dynamic_cast<ChildWindow*>(w)) child->LinkLabel(shared);
        } else if (verb == "UNLOAD") {
            UnloadVerb();
        } else if (verb == "UNLOADALL") {
            CloseAllOptions();
        }
    } catch (...) {
        ErrSaveCurrent("LinkLabel");
        ErrRaise();
    }
}

void MainWindow::UnloadVerb() {
    forms::Form* target = CurrentForm();
    if (!target) return;
    int cancel = 0;
    target->Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
    if (cancel) return;
    auto* child = dynamic_cast<ChildWindow*>(target);
    if (child) child->SetNoResize(true);
    EventLockGuard busy;
    // The window is looked up among the menu's items by itself: the one
    // that asks to close need not be the active option.
    CommandItemRef owner;
    int ownerDepth = 0;
    for (int d = 1; d <= m_tree.Depths() && !owner; ++d)
        for (const CommandItemRef& item : m_tree.Level(d))
            if (item->frm.get() == target) {
                owner = item;
                ownerDepth = d;
                break;
            }
    FormRef keep;
    if (owner && !(child && child->FatherForm())) {
        keep = owner->frm;
        owner->frm.reset();
        CommandItemRef head = m_tree.At(ownerDepth, owner->FirstItem);
        int position = ButtonPosOfIndex(owner->Index);
        if (position)
            SetButtonUnderline(position, false);
        else
            owner->Font.Underline = false;
        if (head) {
            head->DelStack(owner->Index);
            if (head->ActiveOption == position || position == 0)
                head->ActiveOption = ButtonPosOfIndex(head->GetStack());
        }
    }
    target->SetEnabled(false);
    if (child && child->FatherForm()) {
        child->FatherForm()->Show();
    } else {
        ReshowActiveOption();
    }
    if (keep)
        CloseForm(keep, true);
    else
        CloseForm(*target, true);
}

void MainWindow::ReshowActiveOption() {
    forms::Form* w = GetActiveOptionForm();
    if (!w || w == m_emptyForm.get()) {
        ShowEmptyForm();
        return;
    }
    w->SetEnabled(true);
    std::string tag = GetParam(w->Tag(), "ACTION");
    if (tag == KindQuery || tag == KindRecGrid || tag == KindTList || tag == KindLoan) {
        OpenOption(tag, 0, std::string(), w);
    } else {
        w->ZOrder(0);
    }
}

// ---- station ----------------------------------------------------------------------------

bool MainWindow::DoLogin() {
    try {
        if (!m_db) return true;
        std::string key;
        InputTextOptions masked;
        masked.passwordChar = '*';
        if (InputText("Digitare la chiave di login:", "LOGIN", std::string(), 20, key, false,
                      masked) != 1)
            return true;
        key = vb::UCase(vb::Trim(key));
        if (key.empty()) return true;
        if (CheckLogin(key, std::string(), DbIni()) == LoginCheck::UnknownKey) {
            ShowMessage(key + " non valido");
            return true;
        }
        if (LoginNeedsPassword(key, DbIni())) {
            std::string password;
            if (InputText("Digitare la password del profilo " + key + ":", "LOGIN", std::string(),
                          40, password, false, masked) != 1)
                return true;
            if (CheckLogin(key, password, DbIni()) != LoginCheck::Accepted) {
                ShowMessage("Password del profilo " + key + " errata", mb::Critical);
                WriteLog("Login rifiutato per il profilo " + key, true);
                return true;
            }
        }
        if (CloseAllOptions()) return true;
        SetProfile(key, DbIni());
        LoadMenu();
        MDIShowMainMenu();
        ShowMainCaption();
        return false;
    } catch (...) {
        ErrSaveCurrent("DoLogin");
        ShowError();
        return true;
    }
}

bool MainWindow::DoLock() {
    if (!m_db) return false;
    if (m_db->UsersName().empty()) {
        forms::Beep();
        return false;
    }
    const int pointer = MousePointer();
    std::optional<std::string> waitMessage = WaitForm() ? WaitCaption() : std::nullopt;
    if (waitMessage) ShowWaitMessage();
    EndWait();
    Station().OperatorCode.clear();
    Station().OperatorName.clear();
    ShowMainCaption();
    auto refuse = [](std::string text) { ShowLoanMessage(text, mb::Critical); };
    for (;;) {
        try {
            std::string code;
            int length = kora::DbOptions().PatronCodeLen > 0 ? kora::DbOptions().PatronCodeLen
                                                             : kora::DbOptions().ChkUteLen;
            if (InputText("Digitare il codice di identificazione:", "IDENTIFICAZIONE",
                          std::string(), length, code) != 1) {
                if (!DoQuit()) return true;
                continue;
            }
            if (IsOperatorAccessCode(code, AppProfile())) break;
            std::string answer;
            {
                const int before = BeginWait(std::nullopt, true);
                try {
                    answer = TestUte(code);
                } catch (...) {
                    EndWait(before);
                    throw;
                }
                EndWait(before);
            }
            // An empty patron archive identifies nobody: the station stays
            // locked until a card or the access code is given.
            if (GetParam(answer, "ACTION") != "OK") {
                refuse(GetParam(answer, "MSG"));
                continue;
            }
            if (GetParam(answer, "PERSONALE") != "S") {
                refuse("Utilizzo consentito solo al personale interno");
                continue;
            }
            const std::string operatorCode = GetParam(answer, "COD");
            const std::string stored = StoredPatronPassword(*m_db, operatorCode);
            if (AskPassword(
                    [&](const std::string& typed) { return PasswordMatches(stored, typed); }, 3))
                continue;
            Station().OperatorCode = operatorCode;
            Station().OperatorName = GetParam(answer, "NOME");
            m_db->OpCode = operatorCode;
            break;
        } catch (...) {
            ErrSaveCurrent("DoLock");
            ShowError();
        }
    }
    if (pointer == PointerHourglass)
        BeginWait();
    else
        EndWait();
    if (waitMessage) ShowWaitMessage(*waitMessage);
    ShowMainCaption();
    return false;
}

// ---- closing ----------------------------------------------------------------------------

bool MainWindow::CloseAllOptions(bool force) {
    EventLockGuard busy;
    int pointer = BeginWait(std::nullopt, true);
    ShowEmptyForm();
    try {
        if (!force) {
            for (int d = 1; d <= m_tree.Depths(); ++d)
                for (const CommandItemRef& item : m_tree.Level(d))
                    // A desk window runs modally in the engine: nothing to ask.
                    if (item->ID.empty() && item->frm) {
                        int cancel = 0;
                        item->frm->Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
                        if (cancel) {
                            ReshowActiveOption();
                            EndWait(pointer);
                            return true;
                        }
                    }
        }
        for (int d = 1; d <= m_tree.Depths(); ++d)
            for (const CommandItemRef& item : m_tree.Level(d)) {
                if (!item->ID.empty()) {
                    if (m_loans) m_loans->LoanClose(item->ID);
                    item->ID.clear();
                } else if (item->frm) {
                    CloseForm(item->frm, true);
                }
                item->frm.reset();
            }
        EndWait(pointer);
        return false;
    } catch (...) {
        Quietly([&] { ReshowActiveOption(); });
        EndWait(pointer);
        return true;
    }
}

bool MainWindow::CloseCurrentDb(bool force, bool keepLists) {
    if (CloseAllOptions(force)) return true;
    Quietly([&] {
        ClearVerticalBar();
        ClearMainBar();
        for (int d = 1; d <= m_tree.Depths(); ++d)
            m_tree.Level(d).Clear();
        if (m_loans) Quietly([&] { m_loans->ShutDown(); });
        m_loans.reset();
        CloseServer();
        Loans::ShareDatabase(nullptr);
        m_currentTop = 0;
        if (!keepLists) {
            m_loanOptions.Clear();
            m_queries.Clear();
            m_dbOptions.Clear();
        }
        if (m_db) m_db->ShutDown();
        DbName.clear();
        Station().OperatorCode.clear();
        Station().OperatorName.clear();
        m_db.reset();
        m_identificationRequired = false;
        ShowMainCaption();
        EnabledButtons(2);
        SafeDoEvents();
    });
    return false;
}

void MainWindow::Form_QueryUnload(int& cancel, int unloadMode) {
    if (unloadMode == forms::UnloadFromCode || m_unloading) return;
    if (EventLock) {
        cancel = 1;
        return;
    }
    if (unloadMode != forms::UnloadFromControlMenu) return;
    if (m_hPan) {
        int quit = TopItemPos("QUIT");
        if (quit == 0 || !m_hPan->ButtonEnabled(quit)) {
            cancel = 1;
            return;
        }
        if (ShowMessage("Confermi uscita dal programma?",
                        mb::YesNo | mb::Question | mb::DefaultButton2, AppTitle()) != mb::IdYes) {
            cancel = 1;
            return;
        }
    }
    cancel = CloseCurrentDb() ? 1 : 0;
}

bool MainWindow::DoQuit() {
    int cancel = 0;
    {
        bool keep = EventLock;
        EventLock = false;
        Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
        EventLock = keep;
    }
    if (cancel) return true;
    EventLock = true;
    m_unloading = true;
    Unload(forms::UnloadFromCode);
    return false;
}

void MainWindow::Form_Unload(int& cancel) {
    (void)cancel;
    ShutDown();
}

void MainWindow::ShutDown() {
    m_unloading = true;
    EventLock = true;
    Quietly([&] { CloseCurrentDb(true); });
    Quietly([&] {
        if (m_emptyForm) m_emptyForm->ForceUnload();
        m_emptyForm.reset();
    });
    SetMainWindow(nullptr);
    EventLock = false;
    EndWait();
    // Qt's quit would first ask every window to close, and the forms refuse
    // the window system's close requests: the loop is ended directly.
    if (QuitOnShutDown) QCoreApplication::exit(0);
}

void MainWindow::Form_KeyDown(int& keyCode, int shift) {
    if (EventLock) return;
    if (m_hMenu) m_hMenu->Form_KeyDown(keyCode, shift);
    if (keyCode && m_vMenu) m_vMenu->Form_KeyDown(keyCode, shift);
}

void MainWindow::Form_KeyPress(int& keyAscii) {
    if (EventLock) return;
    if (m_hMenu) m_hMenu->Form_KeyPress(keyAscii);
    if (keyAscii && m_vMenu) m_vMenu->Form_KeyPress(keyAscii);
}

} // namespace kora::shell
