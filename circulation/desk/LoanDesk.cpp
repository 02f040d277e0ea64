/*
 * Keeps the desk's state in numbered slots, so that an enquiry can be nested on a running request
 * and the request taken up again afterwards. A slot in use has a handle of the loan service, which
 * is also the key of its LoanVars in m_varsColl. SetActSlot has to run before Vars(), since it
 * obtains the handle and creates the variables; ClearSlot goes back to the slot on top of
 * m_slotStack. ResetVar gives the current slot fresh variables and carries over the step, the
 * patron code and the inventory.
 */
#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/LoanDeskShared.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::desk {

LoanDesk::LoanDesk(Loans& loans, DeskView& view) : m_loans(loans), m_view(view) {
    m_buttons.resize(6);
    // All six start hidden; 0 and 1 are then replaced whole, so 2 to 5 stay hidden.
    for (auto& b : m_buttons)
        b.Visible = false;
    m_buttons[0] = {"Indietro [Esc]", "#KEY#27", true, true, 0};
    m_buttons[1] = {"Avanti [Invio]", "", true, true, 0};
    m_close = {"Chiudi", "True", false, true, 0};
}

LoanDesk::~LoanDesk() {
    // An exception leaving a destructor would end the program. The view closes its list before the
    // sets behind the lists are closed.
    IgnoreErrors([&] {
        m_view.CloseList();
        for (int i = 0; i < 4; ++i)
            CloseSlotSet(i);
        if (LoanDb()) LoanDb()->CloseRecordset(m_listSet);
    });
}

void LoanDesk::CloseSlotSet(int n) {
    std::string& set = m_slotListSet[static_cast<std::size_t>(n)];
    if (set.empty()) return;
    if (LoanDb())
        LoanDb()->CloseRecordset(set);
    else
        set.clear();
}

std::string LoanDesk::CaptionOf(const std::string& option) {
    return LoanOptionCaption(option);
}

// ---- Slots and contexts -------------------------------------------------------

int LoanDesk::ActSlot() const {
    return m_slotNo > 0 ? m_slotNo : 1;
}

void LoanDesk::SetActSlot(int n) {
    if (n <= 0) n = 1;
    // Only a slot left with its list flag set is remembered for the way back. From slot 1 in a
    // list, SetActSlot(2) turns the stack {0} into {0, 1}.
    if (n != ActSlot() && SlotInList(ActSlot())) StackPush(ActSlot());
    m_slotNo = n;
    std::string h = ActHandle();
    // A context the service has ended is made again under a new handle: the
    // service knows no handle it did not give.
    if (!h.empty() && !m_loans.HasContext(h)) {
        // The old variables go too, or they would stay in the map under a handle no slot uses.
        ClearVars(h);
        h.clear();
    }
    std::string made = m_loans.InitLoans(h.empty() ? std::nullopt : std::optional<std::string>(h));
    SetActHandle(made);
    InitVars(ActHandle());
}

std::string LoanDesk::ActHandle() const {
    return ActSlot() == 1 ? Handle : m_slotHandle[static_cast<std::size_t>(ActSlot())];
}

// Slot 1's handle is mirrored in the public Handle, which the opener may set and ActHandle reads
// for that slot.
void LoanDesk::SetActHandle(const std::string& h) {
    m_slotHandle[static_cast<std::size_t>(ActSlot())] = h;
    if (ActSlot() == 1 && Handle.empty()) Handle = h;
    if (ActSlot() == 1) Handle = h;
}

std::string LoanDesk::ActOption() const {
    const std::string& own = m_slotOption[static_cast<std::size_t>(ActSlot())];
    return own.empty() ? LoanOption : own;
}

// Existing variables are left untouched, so switching back to a slot finds its state as it was.
std::string LoanDesk::InitVars(const std::string& h) {
    if (!h.empty() && m_varsColl.count(h)) return h;
    auto vars = std::make_unique<LoanVars>(h);
    std::string key = h.empty() ? vars->ID : h;
    m_varsColl[key] = std::move(vars);
    return key;
}

void LoanDesk::ClearVars(const std::string& h) {
    if (h.empty()) return;
    m_varsColl.erase(h);
}

LoanVars& LoanDesk::Vars() {
    auto at = m_varsColl.find(ActHandle());
    if (at == m_varsColl.end())
        vb::Raise(ErrGeneral, "Vars", "Contesto del banco prestiti mancante");
    return *at->second;
}

const LoanVars& LoanDesk::Vars() const {
    return const_cast<LoanDesk*>(this)->Vars();
}

std::string LoanDesk::XCod() const {
    return Vars().XCOD;
}

void LoanDesk::SetXCod(const std::string& code) {
    LoanVars& v = Vars();
    // Permissive belongs to one patron and ends when the code changes. Trailing blanks do not
    // count: "A12 " after "A12" keeps it.
    if (!vb::SameText(vb::RTrim(v.XCOD), vb::RTrim(code))) v.Permissive = 0;
    v.XCOD = code;
}

std::string LoanDesk::XInv() const {
    return vb::UCase(Vars().XINV);
}

void LoanDesk::SetXInv(const std::string& inv) {
    Vars().XINV = vb::UCase(inv);
}

void LoanDesk::StackPush(int n) {
    m_slotStack.push_back(n);
}

int LoanDesk::StackPop() {
    // The 0 at the bottom is never popped. It is the answer when no slot waits, and SetActSlot
    // takes it as slot 1.
    if (m_slotStack.size() <= 1) {
        ClearStack();
        return 0;
    }
    int top = m_slotStack.back();
    m_slotStack.pop_back();
    return top;
}

void LoanDesk::ClearStack() {
    m_slotStack.assign(1, 0);
}

bool LoanDesk::SlotFree(int n) const {
    return std::find(m_slotStack.begin(), m_slotStack.end(), n) == m_slotStack.end();
}

void LoanDesk::ClearSlot(int n) {
    if (n == 0) {
        for (int i = 0; i < 4; ++i) {
            m_slotInList[i] = false;
            m_slotListFlag[i] = false;
            m_slotStep[i] = 0;
            m_slotListRow[i] = 0;
            m_slotListKey[i].clear();
            m_slotListQuery[i].clear();
            m_slotOption[i].clear();
            CloseSlotSet(i);
        }
        ClearStack();
        SetActSlot(ActSlot());
        return;
    }
    const auto i = static_cast<std::size_t>(n);
    // Must be cleared before SetActSlot below, which would otherwise push the slot being cleared
    // back on the stack.
    m_slotInList[i] = false;
    m_slotListKey[i].clear();
    m_slotListQuery[i].clear();
    m_slotOption[i].clear();
    m_slotListFlag[i] = false;
    m_slotStep[i] = 0;
    m_slotListRow[i] = -1;
    CloseSlotSet(n);
    // A nested slot's context ends with it; slot 1 keeps its handle and variables.
    if (n != 1) {
        ClearVars(m_slotHandle[i]);
        if (!m_slotHandle[i].empty()) m_loans.EndLoans(m_slotHandle[i]);
        m_slotHandle[i].clear();
    }
    SetActSlot(StackPop());
}

bool LoanDesk::Outside() const {
    return LoanHostMode() == HostOutside;
}

bool LoanDesk::IsLoan0() const {
    return ActOption() == "LOAN0";
}

bool LoanDesk::IsConse() {
    std::string h = ActHandle();
    return m_loans.Vars(h, "ISCONSE").ToBool() || ActOption() == "LOAN1" || ActOption() == "LOAN2";
}

bool LoanDesk::IsRinno() {
    std::string h = ActHandle();
    return m_loans.Vars(h, "ISRINNO").ToBool() || ActOption() == "LOAN5";
}

bool LoanDesk::IsPlainOption() {
    return !(IsRinno() || IsLoan0() || IsConse());
}

bool LoanDesk::IsPreno() {
    std::string h = ActHandle();
    return m_loans.Vars(h, "ISPRENO").ToBool();
}

bool LoanDesk::IsPrenoAltra() {
    std::string h = ActHandle();
    return m_loans.Vars(h, "ISPRENOALTRA").ToBool();
}

void LoanDesk::ResetVar() {
    // Copied by value, because ClearVars below destroys the LoanVars they come from.
    const std::int16_t keptStep = Vars().ActStep;
    bool keptFromUte = Vars().FromUteCod;
    const std::int32_t keptUnk = SlotInList(ActSlot()) ? Vars().Unk : 0;
    try {
        // The loans made so far, before the context forgets them.
        if (Outside()) {
            m_totPreCaption.clear();
        } else {
            std::string h = ActHandle();
            m_totPreCaption = "Prestiti: " + m_loans.Vars(h, "TOTPRE").ToString();
        }
        m_uteTotPreCaption.clear();
        ClearScheda(true);
        m_guideChoice = false;
        const std::string keptInv = XInv();
        const std::string keptCod = XCod();
        const std::int16_t keptPermissive = Vars().Permissive;
        ClearVars(ActHandle());
        SetActSlot(ActSlot());
        std::string h = ActHandle();
        // At step 1 the context is always ended and SetActSlot obtains a new handle. From step 2
        // on, FromUteCod or LOAN8 keeps the handle and only ClearLoans runs.
        if (keptStep < 2 || (!keptFromUte && ActOption() != "LOAN8")) {
            std::string copy = h;
            m_loans.EndLoans(copy);
            keptFromUte = false;
            SetActSlot(ActSlot());
            h = ActHandle();
        } else {
            m_loans.ClearLoans(h);
        }
        SetXCod(keptCod);
        // Has to follow SetXCod, which zeroes Permissive when the code differs from the one in the
        // fresh variables.
        if (!keptCod.empty()) Vars().Permissive = keptPermissive;
        LoanVars& v = Vars();
        v.Unk = keptUnk;
        v.FromUteCod = keptFromUte;
        if (m_loans.HasContext(h)) {
            v.Nome = m_loans.Vars(h, "UTENOME").ToString();
            v.UTEATTE = m_loans.Vars(h, "UTEATTE").ToString();
            v.MaxAnniSer = m_loans.Vars(h, "MAXANNI").ToInt();
        }
        if (v.MaxAnniSer == 0) v.MaxAnniSer = 3;
        // Overrides both the service's value and the default 3: a service value of 5 stays 5 under
        // LOAN0 or for an outside client, and becomes 1 otherwise.
        if (!Outside() && ActOption() != "LOAN0") v.MaxAnniSer = 1;
        SetXInv(keptInv);
        if (!Outside() && !MyCaption.empty()) DoMessage(vb::UCase(MyCaption), "CAPTION");
        v.ActStep = keptStep;
        ErrClear();
    } catch (...) {
        // The error is saved before the step is put back, as that can fail too when the context is
        // missing.
        ErrSaveCurrent("ResetVar");
        IgnoreErrors([&] { Vars().ActStep = keptStep; });
        ErrRaise();
    }
}

} // namespace kora::desk
