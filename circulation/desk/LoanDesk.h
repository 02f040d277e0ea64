#pragma once
// The loans desk without its window: the desk state of up to three client
// contexts (the operation's own and the patron and item enquiries nested on
// it), the steps of every desk operation and the step dispatcher that runs
// them on the loan service, the patron and item input, the request slip's
// checks and registration, and the keys. The window is a DeskView: it shows
// what the desk asks and hands back what the operator typed or pressed.

#include "circulation/desk/ButtonKeys.h"
#include "circulation/desk/DeskView.h"
#include "circulation/desk/LoanVars.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kora {
class Loans;
}

namespace kora::desk {

inline constexpr int KeyEnter = 13;
inline constexpr int KeyEsc = 27;
inline constexpr int KeyF8 = 119;
inline constexpr int KeyF11 = 122;
inline constexpr int KeyF12 = 123;
inline constexpr int ShiftMask = 1;

// How the request slip shows for the current request: its heading, the
// monograph/serial choice and which boxes the operator may change.
struct SlipLayout {
    std::string Heading;     // "Scheda richiesta monografia", ... " non in catalogo"
    bool NatVisible = false; // the choice shows (else the heading)
    bool NatEnabled = false; // and may be changed
    bool Nature = false;     // the request may say what it asks (a serial's years too)
    bool Locked = false;     // author, title, year, publisher, class
    bool AttachLocked = false;
    bool Extras = false;       // days, state and handed-over options
    bool AttachChoice = false; // the handed-over options may be chosen (a request)
    bool DaysLocked = true;
    bool NotesLocked = false; // notes and issue notes
    // Where the cursor starts: the last box (a known copy handed over at
    // once; a yearly serial's first year), else the days, else the first
    // box the operator may change.
    bool FocusLast = false;
    bool FocusDays = false;
};

class LoanDesk {
public:
    LoanDesk(Loans& loans, DeskView& view);
    ~LoanDesk();
    LoanDesk(const LoanDesk&) = delete;
    LoanDesk& operator=(const LoanDesk&) = delete;

    // What the opener sets before the first activation.
    std::string Handle;
    std::string LoanOption;
    std::string MyCaption;
    std::string InfoBuf;
    std::int16_t PosseOcc = 0;

    // The window's load: the loan database must be there; the slots and
    // the slip start empty. The first activation refuses to run without it.
    void Init();
    bool InitPending() const { return m_initPending; }
    // The first activation: slot 1, step 1, the operation starts.
    void Activate();
    // Continues the current operation (also after a list or a window).
    void Start();
    // A bar button (0 back, 1 confirm, 2.. the slip's actions).
    void ActionButt(int index);
    void CmdClose();
    // Keys as the window receives them; answers whether the desk used it.
    void KeyDown(int keyCode);
    bool KeyUp(int keyCode, int shift);

    // What is typed into the shown panel's boxes.
    void TypeCard(const std::string& text);       // TCod, TCod3
    void TypeCardOrSlip(const std::string& text); // TCod2
    void TypeSlipNumber(const std::string& text); // TNum
    void TypeName(const std::string& text);       // TNome
    void TypeInventory(int box, const std::string& text);
    void TypeShelfMark(const std::string& text);
    // A field of the request slip typed by the operator, by its buffer tag
    // ("TIT", "AUT", "ANNO", "EDIT", "COLL", "NOTE", "GIORNI", ...).
    void TypeSlipField(const std::string& tag, const std::string& text);
    // The entry of the shown room or collocation list the operator is on.
    void ChooseGuideEntry(int index);
    const std::vector<std::string>& GuideEntries() const { return m_guideEntries; }
    // The slip's monograph/serial choice (ignored while it may not change).
    void ChooseNature(bool serial);
    // "Consegnato:" of the attachment: "SI" (true) or "NO".
    void ChooseAttachmentHandedOver(bool handedOver);
    // The handed-over options show beside an attachment text.
    bool AttachOptionsShown() const;
    const SlipLayout& SlipShown() const { return m_slip; }
    // The collocation panel's guiding text and whether its prefix row
    // shows (the shelf mark was reached through the guide).
    const std::string& CollocationMessage() const { return m_collMessage; }
    bool CollocationPrefixShown() const { return m_collPrefixRow; }
    // The patron card window of a card ("" does nothing).
    void ShowUser(const std::string& code);
    // An issue row of the slip picked in the serial-issue picker.
    void SetIssue(int row, int year, int number);
    // A yearly serial's year as the operator types it.
    void SetIssueYear(int row, const std::string& text);
    void SetIssueNote(int row, const std::string& text);
    void ClearIssue(int row);

    // State, for the window and tests.
    LoanVars& Vars();
    const LoanVars& Vars() const;
    std::string ActHandle() const;
    std::string ActOption() const;
    int ActSlot() const;
    const std::string& PanelTag() const { return m_panelTag; }
    std::vector<DeskButton>& Buttons() { return m_buttons; }
    const DeskButton& CloseButton() const { return m_close; }
    const std::vector<InventoryBox>& InventoryBoxes() const { return m_invBoxes; }
    bool Closed() const { return m_closed; }
    bool SlotInList(int slot) const { return m_slotInList[static_cast<std::size_t>(slot)]; }
    std::size_t ContextCount() const { return m_varsColl.size(); }
    int PatronCodeLength() const { return m_codeLength; }
    int InventoryLength() const { return m_invLength; }
    bool FlagFuoriCatalogo() const { return m_fuoriCatalogo; }
    // Whether a request was registered (answered "OK") since the desk opened:
    // what an outside program learns of its patron's request.
    bool RequestRegistered() const { return m_requestDone; }

    // Slot stack, as the enquiries use it.
    void StackPush(int n);
    int StackPop();
    void ClearStack();
    bool SlotFree(int n) const;
    // F11 / F12: the patron or item enquiry nested on the current request.
    void MnuUser();
    void MnuBook();
    // F8, the slip's "F8": the preservation-state list.
    void ConservButt();
    bool ConservAvailable() const;
    // The verbs a record window opened over a desk list sends back when it
    // closes ("SHOWMOVIM", "SHOWUSERS", "SHOWCONSERV"): the list again.
    void LinkVerb(const std::string& message);
    // Whether F11 / F12 may open their enquiry now (their menus show then).
    bool UserEnquiryAvailable() const;
    bool BookEnquiryAvailable() const;
    // The totals the window's information menus show ("" hides them).
    const std::string& TotPreCaption() const { return m_totPreCaption; }
    const std::string& UteTotPreCaption() const { return m_uteTotPreCaption; }
    // "Stampa scheda": the request slip shown, printed through the service.
    void PrintSlip();
    void ClearSlot(int n = 0);

    // Shared with the window: the caption of an operation.
    static std::string CaptionOf(const std::string& option);

private:
    // Slots and contexts.
    void SetActSlot(int n);
    void SetActHandle(const std::string& h);
    std::string InitVars(const std::string& h = {});
    void ClearVars(const std::string& h);
    void CloseSlotSet(int n);
    std::string XCod() const;
    void SetXCod(const std::string& code);
    std::string XInv() const;
    void SetXInv(const std::string& inv);
    bool IsLoan0() const;
    bool IsConse();
    bool IsRinno();
    bool IsPlainOption();
    bool IsPreno();
    bool IsPrenoAltra();
    bool Outside() const;
    void ResetVar();

    // Step control.
    void EndStep(bool ask = true);
    void EndStepBody(bool ask);
    bool MustUnload();
    bool MustGoBegin();
    void MainPicAlline();
    void ShowUteInfo(bool noBox = false);
    void CloseLoan();

    // Panels.
    void GetCod(const std::string& tag);
    void GetCod3();
    void GetInv(const std::string& request = {});
    void GetColl(const std::string& request = {});
    void GetColl2();
    void ClearScheda(bool all);
    void DoScheda();
    void HidePanels();
    void TestCodeBar(const std::string& text, int maxLength);
    std::vector<InventoryBox> MakeInventoryBoxes();

    // Input steps.
    void CodButt(int index);
    std::string Test_Ute();
    // The patron lookup by name: the list's answer (2 closed, 3 a patron
    // chosen, 1 and 4 a record window is open), 0 when it ended the step.
    int ShowUsers(bool resume = false);
    void ContinueUsers(int code);
    // The preservation-state lookup; its answer as ShowUsers'.
    int ShowConserv(bool resume = false);
    void ContinueConserv(int code);
    // A lookup list on a table from the first key not below expr; with 3
    // expr takes the chosen record's field.
    int Show_List(const std::string& table, std::string& index, const std::string& field,
                  std::string& expr, const std::string& tag);
    // The movement list of the current slot: the list's answer, 5 when
    // the list is empty.
    int Show_Movim();
    void InvButt(int index);
    std::string Test_Inv();
    std::string ComposeInventory(const std::vector<std::string>& boxTexts, bool fromScan);
    void InCatalogo();
    void FuoriCatalogo();
    void CollButt(int index);
    void CollBack();
    // The room and collocation guide; "STOP" when it is left backwards.
    std::string ShowGuide(bool back = false);
    void GuideButt(int index);
    std::string Test_Coll();
    bool SearchInv(const std::string& inventory);
    // The copy's label after a delivery or a return: asked when there is an
    // inventory (or one to be made), a label printer and no VERANT setting.
    bool LabelAsked();
    void PrintLabel(const std::string& msg);

    // The slip.
    std::string MakeBuf();
    void GetVars(const std::string& buffer);
    void SchedaButt(int index);
    void SlipButtons();

    // The dispatcher.
    void SelectAction(bool afterList = false);
    void DispatchLoop();
    enum class Flow { Next, Wait, Ended, Again };
    Flow StepOf(const std::string& option, int step);
    Flow ReadMovement();
    Flow Collocation();
    Flow Slip();
    Flow Execute();
    Flow FollowUp();
    Flow BatchAction(int step);
    Flow ShowList(const std::string& query, const std::string& key, bool single = false);
    Flow AfterMovim(int code, bool wasShown);
    Flow AfterList(int result);
    Flow Reprint();

    void DoMessage(const std::string& text = {}, const std::string& name = {},
                   const std::string& label = {});
    void SetPermissiveFromKey(bool shiftHeld);
    bool Question(const std::string& text, const std::string& refusal);
    std::string MovementTipo();

    Loans& m_loans;
    DeskView& m_view;
    std::map<std::string, std::unique_ptr<LoanVars>> m_varsColl;
    std::array<std::string, 4> m_slotHandle{}, m_slotOption{}, m_slotListKey{}, m_slotListQuery{};
    std::array<bool, 4> m_slotInList{}, m_slotListFlag{};
    std::array<std::int16_t, 4> m_slotStep{}, m_slotListRow{};
    std::array<std::string, 4> m_slotListSet{}; // a slot's movement set, kept between showings
    DeskList m_list;                            // the list shown or waiting for its record window
    std::string m_listSet;                      // the set of the lookup list
    int m_slotNo = 0;
    std::vector<int> m_slotStack{0};

    std::string m_panelTag;
    std::vector<DeskButton> m_buttons;
    DeskButton m_close;
    std::string m_cardBox, m_slipBox, m_nameBox, m_shelfBox;
    std::vector<InventoryBox> m_invBoxes;
    std::string m_totPreCaption, m_uteTotPreCaption;
    SlipLayout m_slip;
    std::string m_collMessage;
    bool m_collPrefixRow = false;
    bool m_guideChoice = false; // the shelf mark of this request comes through the guide
    std::string m_cardCode;     // whose lines the patron card window shows
    std::string m_userSearch;   // the name searched last, kept between runs
    std::vector<std::string> m_guideEntries; // the room or collocation list shown
    int m_guideIndex = 0;
    std::vector<std::string> m_partsInv; // label TAB default TAB length TAB type
    int m_codeLength = 8;
    int m_invLength = 10;
    bool m_fuoriCatalogo = false;
    bool m_initPending = true;
    bool m_activated = false;
    bool m_closed = false;
    bool m_noEvents = false;
    bool m_inEndStep = false;
    bool m_labelYes = false;
    bool m_requestDone = false;
    bool m_scanEnter = false; // the Enter that ends a full-length reading is still to come
    std::chrono::steady_clock::time_point m_scanAt{};
    int m_lastKeyDown = 0;
    int m_dispatchDepth = 0;
};

} // namespace kora::desk
