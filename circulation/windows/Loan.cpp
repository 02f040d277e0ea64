#include "circulation/windows/Loan.h"

#include "catalogue/windows/QList.h"
#include "catalogue/windows/RecGrid.h"
#include "circulation/desk/MovementLists.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/windows/FrmDays.h"
#include "circulation/windows/GenericDisp.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/RetryPauses.h"
#include "common/SharedResults.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/OptionWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/FieldValues.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Dao.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"
#include "platform/forms/Keys.h"
#include "platform/forms/ListBox.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"
#include "printing/windows/ParmsFrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kora {

namespace {

constexpr int Margin = 6;
constexpr int RowHeight = 24;
constexpr int ButtonWidth = 130;

forms::Font BoxFont(const char* name, double size, bool bold) {
    forms::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

constexpr std::int32_t SlipGrey = 0xC0C0C0;

void SelectWhole(forms::TextBox& box) {
    if (!box.Enabled() || box.Locked()) return;
    if (QLineEdit* line = box.LineEdit()) line->selectAll();
}
constexpr std::int32_t SlipWhite = 0xFFFFFF;

} // namespace

Loan::Loan(Loans& loans) : forms::Form("Loan"), m_loans(loans) {
    SetKeyPreview(true);
    SetScaleMode(forms::ScalePixels);
    SetTag("LOAN");
    Move(0, 0, 10500, 7200);
    TextMsg.SetMultiLine(true);
    TextMsg.SetLocked(true);
    TextMsg.SetScrollBars(2);
    TextMsg.SetFont(BoxFont("Courier New", 9.75, false));
    MainPicture.SetBorderStyle(0);
    MainPicture.SetScaleMode(forms::ScalePixels);
    PicButts.SetBorderStyle(0);
    PicButts.SetScaleMode(forms::ScalePixels);
    LabelPrompt.SetWordWrap(true);
    LabelPrompt.SetFont(BoxFont("MS Sans Serif", 9.75, true));
    TBox(0).SetFont(BoxFont("Courier New", 9.75, true));
    TBox(0).SetVisible(false);
    LabelBox(0).SetVisible(false);
    TBox.Wire([this](forms::TextBox& box) {
        box.OnChange = [this, &box] { BoxChanged(box.Index()); };
        // A box taking the focus offers its whole text: the next card or
        // copy read replaces the last one instead of running into its length.
        box.OnGotFocus = [&box] { SelectWhole(box); };
    });
    ActionButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            if (Busy()) return;
            const int index = b.Index();
            Guarded([&] { m_desk->ActionButt(index); });
        };
    });
    MnuUser.SetCaption("&Utente [F11]");
    MnuBook.SetCaption("&Libro [F12]");
    MnuPrintSche.SetCaption("&Stampa scheda");
    MnuUser.OnClick = [this] {
        if (!Busy()) Guarded([&] { m_desk->MnuUser(); });
    };
    MnuBook.OnClick = [this] {
        if (!Busy()) Guarded([&] { m_desk->MnuBook(); });
    };
    MnuPrintSche.OnClick = [this] {
        if (!Busy()) Guarded([&] { m_desk->PrintSlip(); });
    };
    MnuConfig.SetCaption("&Configura");
    M_PrintCfg.SetCaption("&Stampante");
    M_PrintCfg.OnClick = [this] {
        if (Busy()) return;
        try {
            ShowPrinterSetup();
        } catch (...) {
            ErrSaveCurrent("M_PrintCfg");
            ShowError();
        }
    };
    MnuInfo.SetCaption("&Informazioni");
    MnuActiveDb.SetCaption("&Nome Db");
    MnuActiveDb.OnClick = [this] {
        if (Busy()) return;
        MainWindowHost* main = MainWindowServices();
        const std::string name = main ? main->DatabaseName() : std::string();
        ShowMessage(name.empty() ? std::string("Nessun database attivo") : name);
    };
    M_Login.SetCaption("&Login");
    M_Lock.SetCaption("&Blocca stazione");
    for (forms::Menu* entry : {&M_Login, &M_Lock}) {
        const std::string verb = entry == &M_Login ? "LOGIN" : "LOCK";
        entry->OnClick = [this, verb] {
            if (Busy()) return;
            if (MainWindowHost* main = MainWindowServices()) main->LinkLabel(verb);
        };
    }
    MnuTotPre.SetCaption("Prestiti:");
    MnuUteTotPre.SetCaption("Prestiti Utente:");
    for (forms::Menu* m : {&MnuUser, &MnuBook, &MnuPrintSche, &MnuTotPre, &MnuUteTotPre})
        m->SetVisible(false);
    ShowHostMenus();
    ListGuide.SetFont(BoxFont("Courier New", 11.25, true));
    ListGuide.SetVisible(false);
    ListGuide.OnChange = [this] {
        if (!m_noEvents) m_desk->ChooseGuideEntry(ListGuide.ListIndex());
    };
    ListGuide.OnClick = [this] {
        // A click confirms; the selection a key moves does not.
        if (m_noEvents || m_keyDown > 0 || Busy() || !ListGuide.Visible()) return;
        m_desk->ChooseGuideEntry(ListGuide.ListIndex());
        Guarded([&] { m_desk->ActionButt(1); });
    };
    OptNat(0).SetCaption("Monografia");
    OptNat.Load(1).SetCaption("Periodico");
    OptNat.Wire([this](forms::OptionButton& b) {
        b.OnClick = [this, &b] {
            if (m_noEvents || Busy() || !b.Value()) return;
            const bool serial = b.Index() == 1;
            Guarded([&] { m_desk->ChooseNature(serial); });
        };
    });
    for (int i = 0; i < 2; ++i)
        OptNat(i).SetVisible(false);
    ScrollScheda.SetVisible(false);
    CmdSerial(0).SetVisible(false);
    CmdSerial.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] {
            if (!m_noEvents) PickIssue(b.Index());
        };
    });
    ScrollScheda.OnChange = [this] { ScrollSlip(); };
    ScrollScheda.OnScroll = [this] { ScrollSlip(); };
    // The scroll bar never keeps the focus: the box goes on taking the keys.
    ScrollScheda.Widget()->setFocusPolicy(Qt::NoFocus);
    TextMsg.Widget()->setFocusPolicy(Qt::NoFocus);
    if (QTextEdit* edit = TextMsg.TextEdit()) {
        edit->setLineWrapMode(QTextEdit::NoWrap);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    ActionButt(0).SetVisible(false);
    for (int i = 1; i < 6; ++i)
        ActionButt.Load(i).SetVisible(false);
    CmdClose.SetCaption("Chiudi");
    CmdClose.SetVisible(false);
    CmdClose.OnClick = [this] {
        if (!Busy()) Guarded([&] { m_desk->CmdClose(); });
    };
    // Buttons take no keyboard focus: a scanner's Enter always reaches the
    // desk as a key, never as the click of whatever button had the focus.
    for (int i = 0; i < ActionButt.Count(); ++i)
        ActionButt(i).Widget()->setFocusPolicy(Qt::NoFocus);
    CmdClose.Widget()->setFocusPolicy(Qt::NoFocus);
    m_desk = std::make_unique<desk::LoanDesk>(m_loans, *this);
}

Loan::~Loan() {
    m_desk.reset();
    CloseList();
}

int Loan::Mode() const {
    return LoanHostMode();
}

template <class F> void Loan::Guarded(F&& action) {
    if (m_noEvents || m_closing) return;
    ++m_busy;
    try {
        action();
    } catch (...) {
        ErrSaveCurrent("Loan");
        ShowError();
    }
    --m_busy;
    // The desk answered and waits for the operator: no hourglass is left
    // over the window or the program.
    if (m_busy == 0 && !m_closing && forms::Screen::MousePointer() == 11)
        IgnoreErrors([] { EndWait(); });
    // A panel shown while the wait held the window gets its keys now.
    if (m_busy == 0 && !m_closing) {
        FocusFirstBox();
        ShowMenus();
    }
    if (m_busy == 0 && !m_pending.empty() && !m_replayScheduled) {
        m_replayScheduled = true;
        QTimer::singleShot(0, Window(), [this] { ReplayPending(); });
    }
}

bool Loan::HoldKey(int keyCode, int shift, bool down) {
    // Only the key being replayed passes; keys that come while it is handled wait.
    if (m_replaying) {
        m_replaying = false;
        return false;
    }
    if (!Busy() && m_pending.empty()) return false;
    m_pending.push_back({down, keyCode, shift});
    if (!Busy() && !m_replayScheduled) {
        m_replayScheduled = true;
        QTimer::singleShot(0, Window(), [this] { ReplayPending(); });
    }
    return true;
}

void Loan::ReplayPending() {
    m_replayScheduled = false;
    while (!m_pending.empty() && !Busy() && !m_closing) {
        const HeldKey held = m_pending.front();
        m_pending.pop_front();
        // A scan belongs in the shown panel's box.
        QWidget* to = QApplication::focusWidget();
        const bool inWindow = to && (to == Window() || Window()->isAncestorOf(to));
        if ((!inWindow || qobject_cast<QAbstractButton*>(to)) && !m_roles.empty()) {
            to = TBox(0).Widget();
            to->setFocus(Qt::OtherFocusReason);
        } else if (!inWindow) {
            to = Window();
        }
        const Qt::Key key = forms::QtKeyOf(held.keyCode);
        QString text;
        if (held.keyCode >= '0' && held.keyCode <= '9')
            text = QChar(held.keyCode);
        else if (held.keyCode >= 'A' && held.keyCode <= 'Z')
            text = (held.shift & 1) ? QChar(held.keyCode) : QChar(held.keyCode + 32);
        else if (held.keyCode == 13)
            text = "\r";
        QKeyEvent event(held.down ? QEvent::KeyPress : QEvent::KeyRelease, key,
                        forms::ModifiersOf(held.shift), text);
        m_replaying = true;
        QCoreApplication::sendEvent(to, &event);
        m_replaying = false;
    }
}

void Loan::StartDesk() {
    if (m_started) return;
    m_started = true;
    m_desk->Handle = Handle;
    m_desk->LoanOption = LoanOption;
    m_desk->MyCaption = MyCaption.empty() ? desk::LoanDesk::CaptionOf(LoanOption) : MyCaption;
    m_desk->InfoBuf = InfoBuf;
    m_desk->PosseOcc = PosseOcc;
    ShowHostMenus();
    // The load's failure is kept for the first activation, which shows it.
    try {
        m_desk->Init();
    } catch (...) {
        ErrSaveCurrent("Load");
    }
    Guarded([&] { m_desk->Activate(); });
    // The first panel was laid out before the window showed: once it is up,
    // the first box takes the keys, so a card scanned at once lands there.
    QTimer::singleShot(0, Window(), [this] {
        if (!m_closing) FocusFirstBox();
    });
}

void Loan::FocusFirstBox() {
    // A list of the desk or its record window keeps the keys (and the front).
    if (!Visible() || !Window()->isEnabled() || ListOpen()) return;
    if (ListGuide.Visible()) {
        if (QApplication::focusWidget() != ListGuide.Widget())
            IgnoreErrors([&] { ListGuide.Widget()->setFocus(Qt::OtherFocusReason); });
        return;
    }
    if (m_roles.empty()) return;
    QWidget* f = QApplication::focusWidget();
    for (int n = 0; n < static_cast<int>(m_roles.size()) && n < TBox.Count(); ++n)
        if (f == TBox(n).Widget() && f->isVisible()) return;
    const int at = FocusIndex();
    IgnoreErrors([&] {
        if (at < 0) {
            Window()->setFocus(Qt::OtherFocusReason);
            return;
        }
        TBox(at).SetFocus();
        TBox(at).Widget()->setFocus(Qt::OtherFocusReason);
        SelectWhole(TBox(at));
        KeepInView(at);
    });
}

int Loan::FocusIndex() const {
    const int count = std::min(static_cast<int>(m_roles.size()), TBox.Count());
    auto takes = [&](int n) {
        return TBox(n).Visible() && TBox(n).Widget()->focusPolicy() != Qt::NoFocus;
    };
    auto role = [&](const std::string& wanted) {
        for (int n = 0; n < count; ++n)
            if (m_roles[static_cast<std::size_t>(n)] == wanted && takes(n)) return n;
        return -1;
    };
    int wanted = std::max<int>(1, m_desk->Vars().ActTab);
    if (m_desk->PanelTag() == "SCHEDA") {
        // The slip starts on its first box the operator may change, unless
        // the copy is known and handed over now: then on its last one.
        const desk::SlipLayout& slip = m_desk->SlipShown();
        const bool yearly = m_desk->Vars().Nat == "S" && vb::UCase(m_desk->Vars().Period) == "A";
        wanted = 1;
        if (slip.FocusLast) {
            if (yearly && role("ISSUE0") >= 0) return role("ISSUE0");
            wanted = count;
        } else if (slip.FocusDays && role("GIORNI") >= 0) {
            return role("GIORNI");
        }
    }
    // The desk's tab number counts the boxes that take the focus.
    int seen = 0, last = -1;
    for (int n = 0; n < count; ++n) {
        if (!takes(n)) continue;
        last = n;
        if (++seen == wanted) return n;
    }
    return last;
}

void Loan::Form_Load() {
    DoResize();
}

void Loan::Form_Resize() {
    if (!m_noResize) DoResize();
}

void Loan::DoResize() {
    const double w = ScaleWidth();
    const double h = ScaleHeight();
    if (w <= 0 || h <= 0) return;
    const double msgHeight = std::min(MessageAreaHeight(), h * 0.6);
    TextMsg.Move(0, 0, w, std::max(1.0, msgHeight));
    TextMsg.SetVisible(msgHeight > 0);
    PicButts.Move(0, h - RowHeight - 2 * Margin, w, RowHeight + 2 * Margin);
    MainPicture.Move(0, msgHeight, w, std::max(10.0, h - msgHeight - RowHeight - 2 * Margin));
    LayoutButtons();
}

void Loan::LayoutButtons() {
    // A narrow desk makes its buttons narrower rather than lay them over each other.
    int shown = CmdClose.Visible() ? 1 : 0;
    for (int i = 0; i < ActionButt.Count(); ++i)
        if (ActionButt(i).Visible()) ++shown;
    const double room = PicButts.ScaleWidth() - Margin * (shown + 1);
    const double width =
        shown > 0 ? std::clamp(room / shown, 40.0, double(ButtonWidth)) : double(ButtonWidth);
    double x = Margin;
    for (int i = 1; i < ActionButt.Count(); ++i) {
        if (!ActionButt(i).Visible()) continue;
        ActionButt(i).Move(x, Margin, width, RowHeight);
        x += width + Margin;
    }
    double right = PicButts.ScaleWidth() - Margin - width;
    if (ActionButt(0).Visible()) {
        ActionButt(0).Move(right, Margin, width, RowHeight);
        right -= width + Margin;
    }
    if (CmdClose.Visible()) CmdClose.Move(right, Margin, width, RowHeight);
}

void Loan::LinkLabel(const std::string& verb) {
    if (verb == "CLOSE") {
        CloseDesk();
        return;
    }
    // A record window over a desk list closed: the list again.
    const std::string word = vb::UCase(vb::Trim(verb.substr(0, verb.find(','))));
    if (word == "SHOWMOVIM" || word == "SHOWUSERS" || word == "SHOWCONSERV") {
        // The record window held this window's layout while it hid itself.
        m_noResize = false;
        QTimer::singleShot(0, Window(), [this, word] {
            if (!m_closing) Guarded([&] { m_desk->LinkVerb(word); });
        });
    }
    // A list over the desk that is minimised takes the patron card away with it.
    if (word == "HIDEUSER") ShowUserDisp(false);
    if (word == "SHOWUSER") ShowUserDisp(true);
}

void Loan::DoActivate() {
    EndWait();
}

void Loan::Form_KeyDown(int& keyCode, int shift) {
    if (m_noEvents) return;
    // Keys that come while the desk answers wait their turn, in order.
    if (HoldKey(keyCode, shift, true)) {
        keyCode = 0;
        return;
    }
    m_desk->KeyDown(keyCode);
}

void Loan::Form_KeyPress(int& keyAscii) {
    // Enter and Esc act on their key-up; no box takes them.
    if (keyAscii == 13 || keyAscii == 27) keyAscii = 0;
}

void Loan::Form_KeyUp(int& keyCode, int shift) {
    if (HoldKey(keyCode, shift, false)) {
        keyCode = 0;
        return;
    }
    const int code = keyCode;
    bool used = false;
    Guarded([&] { used = m_desk->KeyUp(code, shift); });
    if (used) {
        keyCode = 0;
        return;
    }
    if (Busy() || m_closing) return;
    if ((code == 38 || code == 40) && shift == 0 && MoveBoxFocus(code == 38 ? -1 : 1)) keyCode = 0;
    if (code == 33 || code == 34) {
        // A page of the message area or, with Ctrl or when the area does not
        // scroll, of the slip.
        QTextEdit* edit = TextMsg.TextEdit();
        QScrollBar* msgBar = edit ? edit->verticalScrollBar() : nullptr;
        const bool msgScrolls =
            msgBar && TextMsg.Visible() && msgBar->maximum() > msgBar->minimum();
        const bool slipScrolls = ScrollScheda.Visible();
        const bool useMsg = msgScrolls && (shift != 2 || !slipScrolls);
        if (useMsg) {
            msgBar->setValue(
                code == 33 ? std::max(msgBar->minimum(), msgBar->value() - msgBar->pageStep())
                           : std::min(msgBar->maximum(), msgBar->value() + msgBar->pageStep()));
            keyCode = 0;
        } else if (slipScrolls) {
            const int value = ScrollScheda.Value();
            ScrollScheda.SetValue(
                code == 33 ? std::max(ScrollScheda.Min(), value - ScrollScheda.LargeChange())
                           : std::min(ScrollScheda.Max(), value + ScrollScheda.LargeChange()));
            keyCode = 0;
        }
    }
}

void Loan::ShowHostMenus() {
    // An outside program's desk has none of the station's menus.
    const bool station = LoanHostMode() != 8;
    MnuConfig.SetVisible(station);
    MnuInfo.SetVisible(station);
    for (forms::Menu* m : {&M_PrintCfg, &MnuActiveDb, &M_Login, &M_Lock})
        m->SetVisible(station);
}

void Loan::ShowMenus() {
    IgnoreErrors([&] {
        const bool open = !m_desk->Closed();
        auto any = [&] {
            return MnuUser.Visible() || MnuBook.Visible() || MnuPrintSche.Visible() ||
                   MnuTotPre.Visible() || MnuUteTotPre.Visible();
        };
        const bool before = any();
        MnuUser.SetVisible(open && m_desk->UserEnquiryAvailable());
        MnuBook.SetVisible(open && m_desk->BookEnquiryAvailable());
        MnuPrintSche.SetVisible(open && m_desk->PanelTag() == "SCHEDA");
        for (auto [menu, caption] : {std::pair{&MnuTotPre, m_desk->TotPreCaption()},
                                     std::pair{&MnuUteTotPre, m_desk->UteTotPreCaption()}}) {
            if (!caption.empty()) menu->SetCaption(caption);
            menu->SetVisible(open && !caption.empty());
        }
        const bool after = any();
        // The menu bar comes or goes: the panels and the button bar fit again.
        if (before != after) {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            DoResize();
        }
    });
}

bool Loan::MoveBoxFocus(int step) {
    // Up and Down go from box to box of the shown panel, never out of it.
    QWidget* f = QApplication::focusWidget();
    const int count = std::min(static_cast<int>(m_roles.size()), TBox.Count());
    for (int n = 0; n < count; ++n) {
        if (TBox(n).Widget() != f) continue;
        int to = n + step;
        while (to >= 0 && to < count && TBox(to).Visible() &&
               TBox(to).Widget()->focusPolicy() == Qt::NoFocus)
            to += step;
        if (to < 0 || to >= count || !TBox(to).Visible()) return false;
        IgnoreErrors([&] {
            TBox(to).SetFocus();
            TBox(to).Widget()->setFocus(Qt::TabFocusReason);
            SelectWhole(TBox(to));
        });
        KeepInView(to);
        return true;
    }
    return false;
}

void Loan::Form_Unload(int& cancel) {
    (void)cancel;
    m_closing = true;
    m_pending.clear();
    ClosePatronCard();
}

forms::TextBox* Loan::BoxOf(const std::string& role) {
    for (std::size_t i = 0; i < m_roles.size(); ++i)
        if (m_roles[i] == role) return &TBox(static_cast<int>(i));
    return nullptr;
}

void Loan::ShowBoxes(const std::string& prompt,
                     const std::vector<std::pair<std::string, std::string>>& boxes,
                     const std::vector<int>& maxLengths) {
    m_noEvents = true;
    LabelPrompt.SetCaption(prompt);
    const double w = MainPicture.ScaleWidth();
    LabelPrompt.Move(Margin, Margin, std::max(50.0, w - 2 * Margin), 2 * RowHeight);
    LabelPrompt.SetVisible(true);
    m_roles.clear();
    double y = Margin + 2 * RowHeight + Margin;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int n = static_cast<int>(i);
        if (n >= TBox.Count()) {
            TBox.Load(n);
            LabelBox.Load(n);
        }
        forms::TextBox& box = TBox(n);
        forms::Label& label = LabelBox(n);
        const std::string& role = boxes[i].first;
        m_roles.push_back(role);
        label.SetCaption(TokenAt(boxes[i].second, "\t", 1));
        label.Move(Margin, y, 140, RowHeight);
        box.SetMaxLength(i < maxLengths.size() ? maxLengths[i] : 0);
        box.SetText(TokenAt(boxes[i].second, "\t", 2));
        box.Move(Margin + 150, y, std::max(80.0, w - 160 - 2 * Margin), RowHeight);
        label.SetVisible(true);
        box.SetVisible(true);
        box.SetEnabled(true);
        box.SetLocked(false);
        box.SetBackColor(SlipWhite);
        box.Widget()->setFocusPolicy(Qt::StrongFocus);
        box.SetTabIndex(n);
        y += RowHeight + Margin;
    }
    for (int n = static_cast<int>(boxes.size()); n < TBox.Count(); ++n) {
        TBox(n).SetVisible(false);
        LabelBox(n).SetVisible(false);
    }
    for (int i = 0; i < OptNat.Count(); ++i)
        OptNat(i).SetVisible(false);
    for (int i = 0; i < CmdSerial.Count(); ++i)
        CmdSerial(i).SetVisible(false);
    ScrollScheda.SetVisible(false);
    m_slipTops.clear();
    m_noEvents = false;
    MainPicture.SetVisible(true);
}

void Loan::BoxChanged(int index) {
    if (m_noEvents || index < 0 || index >= static_cast<int>(m_roles.size())) return;
    const std::string role = m_roles[static_cast<std::size_t>(index)];
    const std::string text = TBox(index).Text();
    Guarded([&] {
        if (role == "CARD")
            m_desk->TypeCard(text);
        else if (role == "NAME")
            m_desk->TypeName(text);
        else if (role == "SLIPNUM")
            m_desk->TypeSlipNumber(text);
        else if (role == "CARD2")
            m_desk->TypeCardOrSlip(text);
        else if (role.rfind("INV", 0) == 0)
            m_desk->TypeInventory(std::stoi(role.substr(3)), text);
        else if (role == "SHELF")
            m_desk->TypeShelfMark(text);
        else if (role.rfind("ISSUENOTE", 0) == 0)
            m_desk->SetIssueNote(std::stoi(role.substr(9)), text);
        else if (role.rfind("ISSUE", 0) == 0) {
            // A yearly serial takes its year as typed.
            const int row = std::stoi(role.substr(5));
            if (!TBox(index).Locked()) m_desk->SetIssueYear(row, text);
            CaptionIssueButton(row);
        } else {
            m_desk->TypeSlipField(role, text);
            // The days take the number the text begins with, and show it.
            if (role == "GIORNI") {
                const std::string stored = std::to_string(m_desk->Vars().Giorni);
                if (stored != text) {
                    m_noEvents = true;
                    TBox(index).SetText(stored);
                    m_noEvents = false;
                }
            }
        }
    });
}

void Loan::ShowPatronPanel(const std::string& tag, const std::string& card, int codeLength) {
    if (tag == "COD")
        ShowBoxes("Specificare il numero di tessera dell'utente (passare la tessera nel lettore "
                  "ottico se presente):",
                  {{"CARD", "Tessera\t" + card}}, {codeLength});
    else if (tag == "COD2")
        ShowBoxes("Leggere il BarCode della scheda richiesta utilizzando il lettore ottico o, in "
                  "alternativa, immettere il numero di tessera dell'utente nella seconda casella "
                  "e premere Invio:",
                  {{"SLIPNUM", "Barcode\t"}, {"CARD2", "Tessera\t" + card}},
                  {codeLength, codeLength});
    else
        ShowBoxes("Immettere il numero di tessera dell'utente o, in alternativa, il nominativo "
                  "nella seconda casella:",
                  {{"CARD", "Tessera\t" + card}, {"NAME", "Cognome\t"}}, {codeLength, 0});
    FocusPanel();
}

void Loan::ShowInventoryPanel(const std::vector<desk::InventoryBox>& boxes) {
    std::vector<std::pair<std::string, std::string>> list;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        list.push_back({"INV" + std::to_string(i), boxes[i].Caption + "\t" + boxes[i].Text});
        lengths.push_back(boxes[i].MaxLength);
    }
    ShowBoxes("Specificare l'inventario dell'opera (utilizzare il lettore ottico se presente):",
              list, lengths);
    FocusPanel();
}

void Loan::ShowCollocationPanel(const std::string& request, const std::string& shelfMark,
                                const std::vector<desk::InventoryBox>& boxes) {
    std::vector<std::pair<std::string, std::string>> list;
    std::vector<int> lengths;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        list.push_back({"INV" + std::to_string(i), boxes[i].Caption + "\t" + boxes[i].Text});
        lengths.push_back(boxes[i].MaxLength);
    }
    // Through the guide the group's prefix stands before the shelf mark.
    const bool prefix = m_desk->CollocationPrefixShown();
    if (prefix) {
        list.push_back({"PREFIX", "Sezione\t" + m_desk->Vars().CollPrefix});
        lengths.push_back(0);
    }
    list.push_back({"SHELF", "Collocazione\t" + shelfMark});
    lengths.push_back(0);
    const std::string& message = m_desk->CollocationMessage();
    ShowBoxes(!message.empty()        ? message
              : request == "ASKSEGNA" ? "Specificare la collocazione dell'opera:"
                                      : "Specificare l'inventario dell'opera (utilizzare il "
                                        "lettore ottico se presente) o la sua collocazione:",
              list, lengths);
    if (forms::TextBox* box = BoxOf("PREFIX")) {
        // The prefix is shown, never typed: the focus passes it by.
        box->SetLocked(true);
        box->SetBackColor(SlipGrey);
        box->Widget()->setFocusPolicy(Qt::NoFocus);
    }
    FocusPanel();
}

void Loan::ShowSlip(const std::vector<desk::DeskButton>& buttons) {
    const desk::LoanVars& v = m_desk->Vars();
    const desk::SlipLayout& slip = m_desk->SlipShown();
    const bool serial = v.Nat == "S";
    const bool loan0 = m_desk->ActOption() == "LOAN0";
    const bool yearly = vb::UCase(v.Period) == "A";
    std::string handle = m_desk->ActHandle();
    std::string state;
    IgnoreErrors([&] { state = m_loans.Vars(handle, "DCONSERV").ToString(); });
    struct Row {
        std::string role, caption, text;
        bool locked;
        int maxLength;
    };
    const bool L = slip.Locked;
    std::vector<Row> rows = {
        {"DATA", "Data", v.Data.empty() ? NormDate(vb::Variant(vb::Date{vb::Today()})) : v.Data,
         true, 0},
        {"COLL", "Collocazione", v.Coll, true, 0},
        {"INV", "Inventario", vb::UCase(v.XINV), true, 0}};
    if (!serial) {
        rows.push_back({"AUT", "Autore", v.Aut, L, 0});
        rows.push_back(
            {"ANNO", "Anno Ed.", v.Anno, L, std::max<int>(4, static_cast<int>(v.Anno.size()))});
    }
    rows.push_back({"TIT", "Titolo", v.Tit, L, 0});
    rows.push_back({"EDIT", "Editore", v.Edit, L, 0});
    if (!loan0) rows.push_back({"DEW", "CDD", v.Dew, L, 10});
    if (slip.Extras) {
        rows.push_back({"GIORNI", "Giorni", std::to_string(v.Giorni), slip.DaysLocked, 0});
        // The preservation state, chosen in its list with F8 where it may be.
        if (!v.DConserv.empty()) state = v.DConserv;
        if (state.empty()) state = v.Conserv;
        rows.push_back(
            {"STATO", m_desk->ConservAvailable() ? "Stato [F8]" : "Stato", state, true, 0});
    }
    rows.push_back({"ALLEGATO", "Allegato", v.Allegato, slip.AttachLocked, 0});
    if (serial) {
        // A serial's issues: the year typed for a yearly one, else picked
        // with the row's "NUMERO" button; each with its note.
        const int shown = std::clamp<int>(v.MaxAnniSer, 1, 3);
        for (int i = 0; i < shown; ++i) {
            rows.push_back({"ISSUE" + std::to_string(i), yearly ? "Anno" : std::string(),
                            yearly ? v.ANNOSER(i) : v.MESSASER(i), !yearly || !slip.Nature,
                            yearly ? 4 : 20});
            rows.push_back(
                {"ISSUENOTE" + std::to_string(i), "Vol.", v.NOTESER(i), slip.NotesLocked, 0});
        }
    } else {
        rows.push_back({"NOTE", "Note", v.Note, slip.NotesLocked, 0});
    }
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<int> lengths;
    for (const Row& r : rows) {
        boxes.push_back({r.role, r.caption + "\t" + r.text});
        lengths.push_back(r.maxLength);
    }
    ShowBoxes(slip.NatVisible ? std::string() : slip.Heading, boxes, lengths);
    m_noEvents = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        forms::TextBox& box = TBox(static_cast<int>(i));
        box.SetLocked(rows[i].locked);
        box.SetBackColor(rows[i].locked ? SlipGrey : SlipWhite);
        // A locked box never takes the focus: the issue is picked with
        // the row's button.
        if (rows[i].locked) box.Widget()->setFocusPolicy(Qt::NoFocus);
    }
    LayoutIssueButtons(serial && !yearly, slip.Nature);
    // The monograph/serial choice stands where the heading would.
    if (slip.NatVisible) {
        for (int i = 0; i < 2; ++i) {
            forms::OptionButton& o = OptNat(i);
            o.Move(Margin + i * (ButtonWidth + Margin), Margin, ButtonWidth, RowHeight);
            o.SetValue(i == (serial ? 1 : 0));
            o.SetEnabled(slip.NatEnabled);
            o.SetVisible(true);
        }
        LabelPrompt.SetVisible(false);
    }
    m_noEvents = false;
    // Taller than the work area: a scroll bar, and the rows move under it.
    m_slipTops.clear();
    for (int i = 0; i < 2 && slip.NatVisible; ++i)
        m_slipTops.push_back({&OptNat(i), OptNat(i).Top()});
    if (!slip.NatVisible) m_slipTops.push_back({&LabelPrompt, LabelPrompt.Top()});
    double bottom = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_slipTops.push_back({&LabelBox(static_cast<int>(i)), LabelBox(static_cast<int>(i)).Top()});
        m_slipTops.push_back({&TBox(static_cast<int>(i)), TBox(static_cast<int>(i)).Top()});
        bottom = TBox(static_cast<int>(i)).Top() + RowHeight + Margin;
    }
    for (int i = 0; i < CmdSerial.Count(); ++i)
        if (CmdSerial(i).Visible()) m_slipTops.push_back({&CmdSerial(i), CmdSerial(i).Top()});
    const double area = MainPicture.ScaleHeight();
    if (bottom > area && area > 0) {
        const double bar = 17;
        const double w = MainPicture.ScaleWidth();
        ScrollScheda.Move(w - bar, 0, bar, area);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            forms::TextBox& box = TBox(static_cast<int>(i));
            const double full = std::max(80.0, w - 160 - 2 * Margin - bar);
            box.Move(box.Left(), box.Top(), std::min(full, box.Width()), RowHeight);
        }
        const int max = static_cast<int>(std::ceil(bottom - area));
        m_noEvents = true;
        ScrollScheda.SetMin(0);
        ScrollScheda.SetMax(max);
        ScrollScheda.SetSmallChange(std::min(RowHeight + Margin, max));
        ScrollScheda.SetLargeChange(std::max(1, std::min(max, static_cast<int>(area))));
        ScrollScheda.SetValue(0);
        m_noEvents = false;
        ScrollScheda.SetVisible(true);
        ScrollScheda.ZOrder(0);
    }
    ShowButtonBar(buttons, m_desk->CloseButton());
    FocusPanel();
}

void Loan::ScrollSlip() {
    if (m_slipTops.empty()) return;
    const double value = ScrollScheda.Visible() ? ScrollScheda.Value() : 0;
    for (auto& [control, top] : m_slipTops)
        control->Move(control->Left(), top - value, control->Width(), control->Height());
}

void Loan::KeepInView(int box) {
    if (!ScrollScheda.Visible() || m_slipTops.empty()) return;
    for (auto& [control, top] : m_slipTops) {
        if (control != &TBox(box)) continue;
        const double area = MainPicture.ScaleHeight();
        int value = ScrollScheda.Value();
        if (top - value < 0) value = static_cast<int>(top);
        if (top + RowHeight - value > area)
            value = static_cast<int>(std::ceil(top + RowHeight - area));
        ScrollScheda.SetValue(std::clamp(value, ScrollScheda.Min(), ScrollScheda.Max()));
        return;
    }
}

void Loan::FocusPanel() {
    if (!Visible()) return;
    const int at = FocusIndex();
    IgnoreErrors([&] {
        if (at < 0) return;
        TBox(at).SetFocus();
        TBox(at).Widget()->setFocus(Qt::OtherFocusReason);
        // The box may have kept the focus from the panel before: it offers
        // its text all the same.
        SelectWhole(TBox(at));
        KeepInView(at);
    });
}

void Loan::ShowGuideList(const std::string& message, const std::vector<std::string>& entries,
                         int selected) {
    HidePanels();
    m_noEvents = true;
    const double w = MainPicture.ScaleWidth(), h = MainPicture.ScaleHeight();
    LabelPrompt.SetCaption(message.empty() ? "Selezionare l'elemento dell'elenco con il mouse od "
                                             "utilizzando i tasti freccia, quindi premere il "
                                             "tasto Invio per confermare"
                                           : message);
    LabelPrompt.Move(Margin, Margin, std::max(50.0, w - 2 * Margin), 2 * RowHeight);
    LabelPrompt.SetVisible(true);
    ListGuide.Clear();
    for (const std::string& e : entries)
        ListGuide.AddItem(e);
    ListGuide.Move(Margin, Margin + 2 * RowHeight + Margin, std::max(80.0, w - 2 * Margin),
                   std::max(3.0 * RowHeight, h - 3 * RowHeight - 3 * Margin));
    if (selected >= 0 && selected < static_cast<int>(entries.size()))
        ListGuide.SetListIndex(selected);
    ListGuide.SetVisible(true);
    m_noEvents = false;
    MainPicture.SetVisible(true);
    ShowButtonBar(m_desk->Buttons(), m_desk->CloseButton());
    if (Visible() && Window()->isEnabled())
        IgnoreErrors([&] { ListGuide.Widget()->setFocus(Qt::OtherFocusReason); });
}

void Loan::HidePanels() {
    ListGuide.SetVisible(false);
    for (int i = 0; i < CmdSerial.Count(); ++i)
        CmdSerial(i).SetVisible(false);
    LabelPrompt.SetVisible(false);
    for (int i = 0; i < OptNat.Count(); ++i)
        OptNat(i).SetVisible(false);
    ScrollScheda.SetVisible(false);
    m_slipTops.clear();
    for (int n = 0; n < TBox.Count(); ++n) {
        TBox(n).SetVisible(false);
        LabelBox(n).SetVisible(false);
    }
    m_roles.clear();
}

void Loan::ShowButtonBar(const std::vector<desk::DeskButton>& buttons,
                         const desk::DeskButton& close) {
    for (int i = 0; i < ActionButt.Count(); ++i) {
        const bool known = i < static_cast<int>(buttons.size());
        forms::CommandButton& b = ActionButt(i);
        b.SetCaption(known ? buttons[static_cast<std::size_t>(i)].Caption : std::string());
        b.SetVisible(known && buttons[static_cast<std::size_t>(i)].Visible &&
                     !buttons[static_cast<std::size_t>(i)].Caption.empty());
        b.SetEnabled(known && buttons[static_cast<std::size_t>(i)].Enabled);
    }
    CmdClose.SetCaption(close.Caption.empty() ? std::string("Chiudi") : close.Caption);
    CmdClose.SetVisible(close.Visible);
    LayoutButtons();
}

void Loan::ShowMessages(const desk::DeskMessages& messages, int lineLimit) {
    m_messages = messages;
    m_lineLimit = lineLimit;
    LayoutMessages();
    // The work area follows the message area.
    DoResize();
}

void Loan::LayoutMessages() {
    QTextEdit* edit = TextMsg.TextEdit();
    if (!edit) return;
    const QFontMetrics metrics(edit->font());
    const int charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('W')));
    const int margin = static_cast<int>(edit->document()->documentMargin());
    const int inner = static_cast<int>(ScaleWidth()) - 2 * edit->frameWidth() - 2 * margin - 4;
    const int bar = edit->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // One column more than the labels for the ":" after them.
    const int width = std::max(20, inner / charWidth) - 1;
    m_msgLayout =
        desk::LayoutMessages(m_messages, m_lineLimit, width, (bar + charWidth - 1) / charWidth);
    const int column = m_msgLayout.LabelChars + 1;
    std::string text;
    struct Mark {
        bool headline;
        int labelLength;
    };
    std::vector<Mark> marks;
    for (const desk::MessageRowLayout& row : m_msgLayout.Rows) {
        for (std::size_t i = 0; i < row.Lines.size(); ++i) {
            if (!text.empty()) text += "\r\n";
            if (row.Headline) {
                text += row.Lines[i];
                marks.push_back({true, 0});
                continue;
            }
            std::string lead = i == 0 ? row.Caption + ":" : std::string();
            lead.resize(static_cast<std::size_t>(column), ' ');
            text += lead + row.Lines[i];
            marks.push_back({false, i == 0 ? static_cast<int>(row.Caption.size()) + 1 : 0});
        }
    }
    m_noEvents = true;
    TextMsg.SetText(text);
    m_noEvents = false;
    // Plain text first, whatever the last layout left; then the headlines
    // centred in blue over the rows, and the labels in bold.
    {
        QTextCursor all(edit->document());
        all.select(QTextCursor::Document);
        all.setCharFormat(QTextCharFormat());
        all.setBlockFormat(QTextBlockFormat());
    }
    QTextBlock block = edit->document()->begin();
    for (std::size_t n = 0; n < marks.size() && block.isValid(); ++n, block = block.next()) {
        QTextCursor cursor(block);
        if (marks[n].headline) {
            QTextBlockFormat centred = block.blockFormat();
            centred.setAlignment(Qt::AlignHCenter);
            cursor.setBlockFormat(centred);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat blue;
            blue.setForeground(QColor(0, 0, 0xFF));
            blue.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(blue);
        } else if (marks[n].labelLength > 0) {
            cursor.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, marks[n].labelLength);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            cursor.mergeCharFormat(bold);
        }
    }
    edit->moveCursor(QTextCursor::Start);
    edit->setCurrentCharFormat(QTextCharFormat());
    IgnoreErrors([&] { edit->verticalScrollBar()->setValue(0); });
    // As high as the rows shown: all of them, or those before the limit.
    const double margins = 2 * edit->document()->documentMargin();
    const double document = edit->document()->size().height() - margins;
    const double shown =
        margins + (m_msgLayout.TotalLines > 0
                       ? document * m_msgLayout.VisibleLines / m_msgLayout.TotalLines
                       : document);
    m_msgHeight = m_messages.Empty() ? 0 : std::ceil(shown) + 2 * edit->frameWidth() + 2;
}

double Loan::MessageAreaHeight() const {
    return m_msgHeight;
}

void Loan::SetCaption(const std::string& caption) {
    forms::Form::SetCaption(caption);
}

desk::ListAnswer Loan::ShowList(const desk::DeskList& list) {
    auto* shown = dynamic_cast<lists::QList*>(m_listWindow.get());
    if (!shown || !shown->IsLoaded()) {
        auto made = std::make_shared<lists::QList>(LoanDb().get());
        made->SetMode(9);
        made->MySet = list.Set;
        made->Origine = list.Origine;
        made->SetName = list.SetName;
        made->tipo = list.tipo;
        made->OptName = list.Option;
        made->Indice = list.Index;
        made->InsertValue = list.InsertValue;
        if (LoanDb()) made->Tdf = LoanDb()->TableDef(list.Set);
        made->SetFatherForm(this);
        made->SetTag(list.Tag);
        made->MyCaption = list.Caption;
        m_listWindow = made;
        shown = made.get();
    } else {
        // Back from the record window: the list as it now stands.
        if (m_recordWindow) IgnoreErrors([&] { CloseForm(m_recordWindow, true); });
        m_recordWindow.reset();
        shown->SetNoResize(false);
        shown->LinkLabel("CURRENT");
        EventLock = false;
        shown->SetNoEvents(false);
        shown->SetEnabled(true);
    }
    if (list.Row >= 0) shown->SetListIndex(list.Row);
    SetDialogResult(0);
    IgnoreErrors([] { EndWait(); });
    shown->Show(1);
    return {TakeDialogResult(), shown->ListIndex()};
}

bool Loan::ShowListRecord(const desk::DeskList& list, int code) {
    DbObjRef& db = LoanDb();
    if (!db || list.Set.empty()) return false;
    const bool patron = code == 11, insert = code == 1;
    shell::OptionRequest request;
    request.Kind = shell::KindRecGrid;
    request.SetName = patron ? Tables("USERS") : list.SetName;
    request.tipo = insert ? 1 : 2;
    if (insert) {
        request.Origine = list.Origine;
        request.Indice = list.Index;
    } else if (patron) {
        request.Origine = "SELECT * FROM " + request.SetName + " WHERE " + Fields("UTECOD") + "=" +
                          SqlLiteral(db->FieldValue(list.Set, Fields("MOVCOD")).ToString(), 10);
    } else {
        request.Origine = "SELECT * FROM " + request.SetName +
                          " WHERE UNK=" + SqlLiteral(db->FieldValue(list.Set, "UNK").ToString(), 4);
    }
    request.MyCaption = list.Caption;
    std::shared_ptr<forms::Form> window;
    if (shell::HasOptionWindow(shell::KindRecGrid))
        window = shell::CreateOptionWindow(request).Window;
    auto* grid = dynamic_cast<editor::RecGrid*>(window.get());
    if (!grid) {
        auto made = std::make_shared<editor::RecGrid>();
        made->Db = db.get();
        window = made;
        grid = made.get();
    }
    grid->Origine = request.Origine;
    grid->SetName = request.SetName;
    grid->tipo = static_cast<std::int16_t>(request.tipo);
    grid->Indice = request.Indice;
    grid->MyCaption = request.MyCaption;
    grid->SetFatherForm(this);
    grid->SetTag(list.Tag);
    if (insert) {
        // A new record carrying the value sought in the list's first key
        // field, on a set of its own: the list's is read only.
        grid->SetMode(1);
        grid->InsertValue = list.InsertValue;
        if (dao::TableDefPtr tdf = db->TableDef(list.Set))
            for (int i = 0; i < tdf->Indexes().Count(); ++i)
                if (vb::SameText(tdf->Indexes(i)->Name(), list.Index) &&
                    tdf->Indexes(i)->Fields().Count() > 0)
                    grid->TableField = tdf->Indexes(i)->Fields(0)->Name();
        grid->SetKeyDown(45);
    } else {
        grid->SetMode(9);
    }
    m_recordWindow = window;
    if (ShowChild(m_recordWindow, 1) != 0) {
        m_recordWindow.reset();
        return false;
    }
    return true;
}

std::string Loan::ListRecordValue(const std::string& field) {
    auto* grid = dynamic_cast<editor::RecGrid*>(m_recordWindow.get());
    if (!grid || !grid->Db || grid->MySet.empty()) return {};
    std::string value;
    IgnoreErrors([&] { value = vb::Trim(grid->Db->FieldValue(grid->MySet, field).ToString()); });
    return value;
}

void Loan::CloseList() {
    const bool wasOpen = m_recordWindow || m_listWindow;
    IgnoreErrors([&] {
        if (m_recordWindow) CloseForm(m_recordWindow, true);
    });
    m_recordWindow.reset();
    IgnoreErrors([&] {
        if (m_listWindow && m_listWindow->IsLoaded()) CloseForm(m_listWindow, true);
    });
    m_listWindow.reset();
    // The desk, not the window behind it, comes back to the front once the
    // list's closing has settled.
    if (wasOpen && !m_closing)
        QTimer::singleShot(0, Window(), [this] {
            if (!m_closing && Visible() && !ListOpen()) IgnoreErrors([&] { SetFocus(); });
        });
}

bool Loan::ListOpen() const {
    return m_listWindow && m_listWindow->IsLoaded();
}

void Loan::ShowPatronCard(bool freshLines) {
    if (m_userDisp && m_userDisp->IsLoaded() && !freshLines) {
        ShowUserDisp(true);
        return;
    }
    ClosePatronCard();
    auto card = std::make_shared<GenericDisp>();
    card->DeskCard = true;
    card->SetFatherForm(this);
    m_userDisp = card;
    card->Load();
    card->Picture1.SetBackColor(SlipGrey);
    // Across the top of the screen, a quarter of the main window high.
    forms::Form* main = MainWindow();
    const double height = (main ? main->Height() : forms::Screen::Height()) / 4;
    card->Move(0, 0, forms::Screen::Width(), height);
    // Over the desk, which the list shown below it leaves free.
    card->Show(0);
}

bool Loan::PatronCardOpen() const {
    return m_userDisp && m_userDisp->IsLoaded() && m_userDisp->Visible();
}

void Loan::ClosePatronCard() {
    if (!m_userDisp) return;
    std::shared_ptr<GenericDisp> card = std::move(m_userDisp);
    IgnoreErrors([&] { CloseForm(*card, true); });
    // The desk comes back to the front, not the window behind the card.
    if (!m_closing && Visible()) IgnoreErrors([&] { SetFocus(); });
}

void Loan::ShowUserDisp(bool show) {
    if (!m_userDisp || !m_userDisp->IsLoaded()) return;
    IgnoreErrors([&] {
        if (!show) {
            m_userDisp->Move(-32000, m_userDisp->Top(), m_userDisp->Width(), m_userDisp->Height());
            return;
        }
        m_userDisp->Move(0, m_userDisp->Top(), m_userDisp->Width(), m_userDisp->Height());
        m_userDisp->ZOrder(0);
        SafeDoEvents();
    });
}

void Loan::PickIssue(int row) {
    if (Busy() || row < 0 || m_desk->PanelTag() != "SCHEDA") return;
    forms::TextBox* box = BoxOf("ISSUE" + std::to_string(row));
    if (!box) return;
    const std::string period = vb::UCase(m_desk->Vars().Period);
    Guarded([&] {
        try {
            // A row that shows an issue is emptied instead; its note stays.
            if (!m_desk->Vars().ANNOSER(row).empty()) {
                m_desk->ClearIssue(row);
            } else {
                auto picker = std::make_shared<FrmDays>();
                picker->Period = period;
                picker->Show(1);
                if (picker->PromptResult == 1) m_desk->SetIssue(row, picker->MyYear, picker->MyNum);
                IgnoreErrors([&] { CloseForm(*picker, true); });
            }
        } catch (...) {
            ErrSaveCurrent("CmdSerial_Click");
            ShowError();
        }
        m_noEvents = true;
        box->SetText(m_desk->Vars().MESSASER(row));
        m_noEvents = false;
        CaptionIssueButton(row);
        // The note of the same row is next.
        if (forms::TextBox* note = BoxOf("ISSUENOTE" + std::to_string(row)))
            IgnoreErrors([&] {
                if (note->Widget()->focusPolicy() == Qt::NoFocus) return;
                note->SetFocus();
                note->Widget()->setFocus(Qt::OtherFocusReason);
                SelectWhole(*note);
            });
    });
}

void Loan::CaptionIssueButton(int row) {
    if (row < 0 || row >= CmdSerial.Count()) return;
    CmdSerial(row).SetCaption(m_desk->Vars().ANNOSER(row).empty() ? "NUMERO" : "CANCELLA");
}

void Loan::LayoutIssueButtons(bool picked, bool enabled) {
    for (int i = 0; i < CmdSerial.Count(); ++i)
        CmdSerial(i).SetVisible(false);
    if (!picked) return;
    for (int row = 0; row < 3; ++row) {
        forms::TextBox* box = BoxOf("ISSUE" + std::to_string(row));
        if (!box) break;
        while (CmdSerial.Count() <= row)
            CmdSerial.Load(CmdSerial.Count());
        forms::CommandButton& b = CmdSerial(row);
        b.Widget()->setFocusPolicy(Qt::NoFocus);
        // The issue's label, then its button beside it.
        const double width = std::min(box->Width(), 260.0);
        box->Move(box->Left(), box->Top(), width, box->Height());
        b.Move(box->Left() + width + Margin, box->Top(), 110, RowHeight);
        CaptionIssueButton(row);
        b.SetEnabled(enabled);
        b.SetVisible(true);
        b.ZOrder(0);
    }
}

std::string Loan::IssueNote(int row) {
    if (forms::TextBox* note = BoxOf("ISSUENOTE" + std::to_string(row))) return note->Text();
    return m_desk->Vars().NOTESER(row);
}

void Loan::CloseDesk() {
    if (m_closing) return;
    m_closing = true;
    m_pending.clear();
    QTimer::singleShot(0, Window(), [this] {
        // A desk of the loan menu closes through the main window, which lets
        // its menu entry go; the desk of an outside program closes alone.
        MainWindowHost* host = MainWindowServices();
        if (MdiChild() && host && MainWindow()) {
            bool done = false;
            IgnoreErrors([&] {
                SetCurrentForm(this);
                host->LinkLabel("UNLOAD");
                done = true;
            });
            SetCurrentForm(nullptr);
            if (done) return; // this window is gone
        }
        IgnoreErrors([&] { CloseForm(*this, true); });
    });
}

} // namespace kora
