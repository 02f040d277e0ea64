#include "circulation/windows/Loan.h"

#include "circulation/desk/MovementLists.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/windows/LoanShared.h"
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
#include "platform/dao/Dao.h"
#include "platform/forms/Application.h"
#include "platform/forms/Keys.h"
#include "platform/forms/ListBox.h"
#include "platform/vb/Strings.h"
#include "printing/windows/ParmsFrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kora {

namespace {

forms::Font BoxFont(const char* name, double size, bool bold) {
    forms::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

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
    LabelSAlleOpt.SetBorderStyle(0);
    LabelSAlleOpt.SetScaleMode(forms::ScalePixels);
    LabelSAlleOpt.SetBackColor(SlipGrey);
    LabelSAlleOpt.SetVisible(false);
    LabelAlleOpt.SetCaption("Consegnato:");
    AlleOpt(0).SetCaption("&SI");
    AlleOpt.Load(1).SetCaption("&NO");
    AlleOpt(1).SetVisible(true);
    AlleOpt.Wire([this](forms::OptionButton& b) {
        b.OnClick = [this, &b] {
            if (m_noEvents || Busy() || !b.Value() || !b.Enabled()) return;
            const bool handedOver = b.Index() == 0;
            Guarded([&] { m_desk->ChooseAttachmentHandedOver(handedOver); });
        };
    });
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
