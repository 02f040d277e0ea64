#pragma once
// "Loan": the loans desk window at the counter. It shows what the desk's
// step dispatcher asks (the patron, inventory and collocation panels, the
// request slip, the movement list, the message area) and hands it what the
// operator types, scans and presses. Scans that arrive while the desk is
// still answering are kept in order and handled one after another.

#include "circulation/desk/DeskView.h"
#include "circulation/desk/LoanDesk.h"
#include "common/windows/ChildWindow.h"
#include "platform/forms/CommandButton.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/OptionButton.h"
#include "platform/forms/ScrollBar.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kora {

class Loans;
class GenericDisp;

class Loan : public forms::Form, public ChildWindow, public desk::DeskView {
public:
    explicit Loan(Loans& loans);
    ~Loan() override;

    // What the opener sets before the show.
    std::string Handle;
    std::string LoanOption;
    std::string MyCaption;
    std::string InfoBuf;
    std::int16_t PosseOcc = 0;

    desk::LoanDesk& Desk() { return *m_desk; }
    // The first activation's start of the operation (the opener runs it
    // once the window is up).
    void StartDesk();
    // Keys waiting for the desk to finish its answer.
    std::size_t PendingKeys() const { return m_pending.size(); }

    // Events.
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;
    void Form_KeyUp(int& keyCode, int shift) override;
    void Form_Unload(int& cancel) override;

    // ChildWindow.
    bool NoResize() const override { return m_noResize; }
    void SetNoResize(bool on) override { m_noResize = on; }
    void LinkLabel(const std::string& verb) override;
    void DoResize() override;
    void SetNoEvents(bool on) override { m_noEvents = on; }
    void DoActivate() override;
    int KeyDown() const override { return m_keyDown; }
    void SetKeyDown(int keyCode) override { m_keyDown = keyCode; }
    // The host mode: a record window opened over a desk list hands its
    // list back when the desk is in mode 9.
    int Mode() const override;

    // DeskView.
    void ShowPatronPanel(const std::string& tag, const std::string& card, int codeLength) override;
    void ShowInventoryPanel(const std::vector<desk::InventoryBox>& boxes) override;
    void ShowCollocationPanel(const std::string& request, const std::string& shelfMark,
                              const std::vector<desk::InventoryBox>& boxes) override;
    void ShowGuideList(const std::string& message, const std::vector<std::string>& entries,
                       int selected) override;
    void ShowSlip(const std::vector<desk::DeskButton>& buttons) override;
    void HidePanels() override;
    void ShowButtonBar(const std::vector<desk::DeskButton>& buttons,
                       const desk::DeskButton& close) override;
    void ShowMessages(const desk::DeskMessages& messages, int lineLimit) override;
    void SetCaption(const std::string& caption) override;
    desk::ListAnswer ShowList(const desk::DeskList& list) override;
    bool ShowListRecord(const desk::DeskList& list, int code) override;
    std::string ListRecordValue(const std::string& field) override;
    void CloseList() override;
    bool ListOpen() const override;
    // The desk's list shown now (or waiting for its record window) and that window.
    forms::Form* ListWindow() const { return m_listWindow.get(); }
    forms::Form* ListRecordWindow() const { return m_recordWindow.get(); }
    void ShowPatronCard(bool freshLines) override;
    bool PatronCardOpen() const override;
    void ClosePatronCard() override;
    // The patron card window the desk opened, if any.
    GenericDisp* UserDisp() const { return m_userDisp.get(); }
    // The message area's rows as laid out last.
    const desk::MessageAreaLayout& MessageLayout() const { return m_msgLayout; }
    // The note typed in issue row i of the slip.
    std::string IssueNote(int row);
    void CloseDesk() override;

    // Controls.
    forms::TextBox TextMsg{*this, "TextMsg"};
    forms::PictureBox MainPicture{*this, "MainPicture"};
    forms::Label LabelPrompt{*this, "LabelPrompt", &MainPicture};
    forms::ControlArray<forms::Label> LabelBox{*this, "LabelBox", &MainPicture};
    forms::ControlArray<forms::TextBox> TBox{*this, "TBox", &MainPicture};
    // The enquiries and the slip's print; shown only when they may act.
    forms::Menu MnuUser{*this, "MnuUser"};
    forms::Menu MnuBook{*this, "MnuBook"};
    forms::Menu MnuPrintSche{*this, "MnuPrintSche"};
    // Information only: the loans of the session and of the patron.
    forms::Menu MnuTotPre{*this, "MnuTotPre"};
    forms::Menu MnuUteTotPre{*this, "MnuUteTotPre"};
    // The station's menus: the printer, the database's name, the login and
    // the station lock.
    forms::Menu MnuConfig{*this, "MnuConfig"};
    forms::Menu M_PrintCfg{*this, "M_PrintCfg", &MnuConfig};
    forms::Menu MnuInfo{*this, "MnuInfo"};
    forms::Menu MnuActiveDb{*this, "MnuActiveDb", &MnuInfo};
    forms::Menu M_Login{*this, "M_Login", &MnuInfo};
    forms::Menu M_Lock{*this, "M_Lock", &MnuInfo};
    // The room and collocation guide: a click or Enter takes the entry.
    forms::ListBox ListGuide{*this, "ListGuide", &MainPicture};
    // The slip's monograph/serial choice and its scroll bar.
    forms::ControlArray<forms::OptionButton> OptNat{*this, "OptNat", &MainPicture};
    forms::VScrollBar ScrollScheda{*this, "ScrollScheda", &MainPicture};
    // "Consegnato:" beside the attachment's box: handed over with the item
    // or not.
    forms::PictureBox LabelSAlleOpt{*this, "LabelSAlleOpt", &MainPicture};
    forms::Label LabelAlleOpt{*this, "LabelAlleOpt", &LabelSAlleOpt};
    forms::ControlArray<forms::OptionButton> AlleOpt{*this, "AlleOpt", &LabelSAlleOpt};
    // A serial's issue rows: "NUMERO" opens the issue picker, "CANCELLA"
    // empties the row.
    forms::ControlArray<forms::CommandButton> CmdSerial{*this, "CmdSerial", &MainPicture};
    forms::PictureBox PicButts{*this, "PicButts"};
    forms::ControlArray<forms::CommandButton> ActionButt{*this, "ActionButt", &PicButts};
    forms::CommandButton CmdClose{*this, "CmdClose", &PicButts};

    // What the boxes of the shown panel stand for ("CARD", "NAME", "INV0", "COLL", "TIT", ...).
    const std::vector<std::string>& BoxRoles() const { return m_roles; }
    forms::TextBox* BoxOf(const std::string& role);

private:
    struct HeldKey {
        bool down;
        int keyCode;
        int shift;
    };
    // Runs a desk action with the scan queue held; the queue goes on after.
    template <class F> void Guarded(F&& action);
    bool Busy() const { return m_busy > 0; }
    void ReplayPending();
    // The first box of the shown panel takes the keys unless a box has them.
    void FocusFirstBox();
    // The box of the desk's tab number takes the focus of a panel just shown.
    void FocusPanel();
    // The focus one box up (-1) or down (1) in the shown panel.
    bool MoveBoxFocus(int step);
    void ShowMenus();
    void ShowHostMenus();
    // Keeps a key that comes while the desk answers (or while earlier ones
    // still wait); answers whether it was kept.
    bool HoldKey(int keyCode, int shift, bool down);
    void ShowBoxes(const std::string& prompt,
                   const std::vector<std::pair<std::string, std::string>>& boxes,
                   const std::vector<int>& maxLengths);
    void BoxChanged(int index);
    // The serial-issue picker of an issue row of the slip.
    void PickIssue(int row);
    void CaptionIssueButton(int row);
    // The rows' buttons beside their issue boxes, for a serial whose issues
    // are picked (not typed as years).
    void LayoutIssueButtons(bool picked, bool enabled);
    void LayoutButtons();
    // The message area's rows in the message font, and its height.
    void LayoutMessages();
    double MessageAreaHeight() const;
    // The slip's rows move up by the scroll bar's value.
    void ScrollSlip();
    // The handed-over options as the desk has them (shown, enabled, chosen).
    void ShowAttachOptions();
    void KeepInView(int box);
    // The box the desk's current tab number stands for.
    int FocusIndex() const;
    void ShowUserDisp(bool show);
    Loans& m_loans;
    std::unique_ptr<desk::LoanDesk> m_desk;
    std::shared_ptr<forms::Form> m_listWindow;
    std::shared_ptr<forms::Form> m_recordWindow;
    std::deque<HeldKey> m_pending;
    std::vector<std::string> m_roles;
    std::vector<std::pair<forms::Control*, double>> m_slipTops; // the slip's rows and their tops
    desk::DeskMessages m_messages;
    int m_lineLimit = 7;
    desk::MessageAreaLayout m_msgLayout;
    double m_msgHeight = 0;
    std::shared_ptr<GenericDisp> m_userDisp;
    bool m_noResize = false;
    bool m_noEvents = false;
    bool m_started = false;
    bool m_closing = false;
    bool m_replayScheduled = false;
    bool m_replaying = false;
    int m_busy = 0;
    int m_keyDown = 0;
};

} // namespace kora
