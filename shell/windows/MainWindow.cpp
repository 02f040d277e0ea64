#include "shell/windows/MainWindow.h"

#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "data/definition/DbOptions.h"
#include "platform/forms/Application.h"
#include "platform/forms/Font.h"
#include "platform/forms/StateReport.h"
#include "platform/win/System.h"
#include "shell/Station.h"
#include "shell/windows/MainWindowShared.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMdiArea>
#include <QWidget>

namespace kora::shell {

namespace {

MainWindow* g_main = nullptr;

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
                // A command at work disables the bar itself: its clicks are lost.
                items.push_back({pan->ButtonCaption(i), centre.x(), centre.y(),
                                 pan->ButtonEnabled(i) && pic.Widget()->isEnabled()});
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

} // namespace kora::shell
