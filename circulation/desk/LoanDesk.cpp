#include "circulation/desk/LoanDesk.h"

#include "circulation/desk/DeskHooks.h"
#include "circulation/desk/MovementLists.h"
#include "circulation/desk/SlipBuffer.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/BusyArchive.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/Neighbours.h"
#include "common/Passwords.h"
#include "common/RecordsetHolder.h"
#include "common/SharedResults.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/WorkProgress.h"
#include "data/definition/DbOptions.h"
#include "data/definition/SystemFields.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <cstdlib>

namespace kora::desk {

namespace {

const char* const CrLf = "\r\n";

int LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == start) return 0;
    return std::atoi(text.substr(start, i - start).c_str());
}

bool IsDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

int Message(const std::string& text, int flags = 64) {
    std::string shown = text;
    return ShowLoanMessage(shown, flags);
}

bool OneOf(const std::string& tipo, const char* set) {
    return tipo.size() == 1 && std::string(set).find(tipo) != std::string::npos;
}

// The site profile of the database options ("/PERSON=").
const char* const PatronEnquiryQuery =
    "#QUERYDEF#QDFLOAN8_1#SQL#SELECT MYQUERYDEF.*,Q_UTENTI.U_NOME,Q_UTENTI.U_TELEFONO,"
    "IIF(M_DATACON=DATEVALUE(NOW),'*',' ') AS DIOGGI FROM MYQUERYDEF LEFT JOIN Q_UTENTI ON "
    "MYQUERYDEF.M_CODICE=Q_UTENTI.U_CODICE ORDER BY M_SEGNAT,M_FLAG,M_AUT,M_TIT,M_ANNO";
const char* const ItemEnquiryQuery =
    "#QUERYDEF#QDFLOAN9_1#SQL#SELECT MYQUERYDEF.*,Q_UTENTI.U_NOME,Q_UTENTI.U_TELEFONO FROM "
    "MYQUERYDEF LEFT JOIN Q_UTENTI ON MYQUERYDEF.M_CODICE=Q_UTENTI.U_CODICE ORDER BY "
    "U_NOME,M_AUT,M_TIT,M_ANNO";

bool SiteIs(const char* code) {
    return vb::UCase(vb::Trim(DbOptions().Person)) == code;
}

} // namespace

LoanDesk::LoanDesk(Loans& loans, DeskView& view) : m_loans(loans), m_view(view) {
    m_buttons.resize(6);
    for (auto& b : m_buttons)
        b.Visible = false;
    m_buttons[0] = {"Indietro [Esc]", "#KEY#27", true, true, 0};
    m_buttons[1] = {"Avanti [Invio]", "", true, true, 0};
    m_close = {"Chiudi", "True", false, true, 0};
}

LoanDesk::~LoanDesk() {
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
    if (n != ActSlot() && SlotInList(ActSlot())) StackPush(ActSlot());
    m_slotNo = n;
    std::string h = ActHandle();
    // A context the service has ended is made again under a new handle: the
    // service knows no handle it did not give.
    if (!h.empty() && !m_loans.HasContext(h)) {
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

void LoanDesk::SetActHandle(const std::string& h) {
    m_slotHandle[static_cast<std::size_t>(ActSlot())] = h;
    if (ActSlot() == 1 && Handle.empty()) Handle = h;
    if (ActSlot() == 1) Handle = h;
}

std::string LoanDesk::ActOption() const {
    const std::string& own = m_slotOption[static_cast<std::size_t>(ActSlot())];
    return own.empty() ? LoanOption : own;
}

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
    m_slotInList[i] = false;
    m_slotListKey[i].clear();
    m_slotListQuery[i].clear();
    m_slotOption[i].clear();
    m_slotListFlag[i] = false;
    m_slotStep[i] = 0;
    m_slotListRow[i] = -1;
    CloseSlotSet(n);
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
        if (!Outside() && ActOption() != "LOAN0") v.MaxAnniSer = 1;
        SetXInv(keptInv);
        if (!Outside() && !MyCaption.empty()) DoMessage(vb::UCase(MyCaption), "CAPTION");
        v.ActStep = keptStep;
        ErrClear();
    } catch (...) {
        ErrSaveCurrent("ResetVar");
        IgnoreErrors([&] { Vars().ActStep = keptStep; });
        ErrRaise();
    }
}

// ---- Step control ---------------------------------------------------------------

void LoanDesk::Init() {
    try {
        if (!LoanDb()) vb::Raise(32000, "Init", "Errore interno: Server Db Loan non inizializzato");
        ClearSlot();
        m_initPending = false;
    } catch (...) {
        ErrSaveCurrent("Init");
        ErrRaise();
    }
}

void LoanDesk::Activate() {
    if (m_activated) return;
    try {
        // What the window's load could not do shows now.
        ErrRaise();
        if (m_initPending) vb::Raise(32000, "Activate", "Errore interno INIT");
        m_codeLength = DbOptions().PatronCodeLen > 0 ? DbOptions().PatronCodeLen : 8;
        m_invLength = DbOptions().InventoryLen > 0 ? DbOptions().InventoryLen : 10;
        if (DbOptions().PatronCodeLen <= 0 || DbOptions().InventoryLen <= 0)
            IgnoreErrors([&] {
                const dao::DatabasePtr& work = LoanDb()->WorkDb();
                m_codeLength =
                    static_cast<int>(work->TableDefs("Q_UTENTI")->Fields("U_CODICE")->Size());
                m_invLength =
                    static_cast<int>(work->TableDefs("Q_MOVIM")->Fields("M_NINVENT")->Size());
            });
        m_partsInv.clear();
        std::string parts = m_loans.PartsInv();
        for (std::size_t at = 0; at < parts.size();) {
            std::size_t end = parts.find(CrLf, at);
            if (end == std::string::npos) end = parts.size();
            if (end > at) m_partsInv.push_back(parts.substr(at, end - at));
            at = end + 2;
        }
        ClearSlot();
        m_activated = true;
        if (!Outside()) DoMessage(vb::UCase(MyCaption), "CAPTION");
        Vars().ActStep = 1;
        m_view.SetCaption(MyCaption);
        Start();
    } catch (...) {
        ErrSaveCurrent("Activate");
        ShowError();
        CloseLoan();
    }
}

void LoanDesk::Start() {
    try {
        std::string h = ActHandle();
        m_loans.LoanOption(h, ActOption());
        Vars().NumPartsInv = m_loans.NumPartsInv();
        if (Vars().ActStep > 1) ShowUteInfo(true);
        if (!IsLoan0()) {
            SelectAction();
            return;
        }
        if (Outside()) {
            Vars().FlagInCatalogo = PosseOcc > 0;
            if (Vars().FlagInCatalogo) {
                m_loans.DatiRic(h, InfoBuf);
                GetVars(m_loans.DatiRic(h));
                InCatalogo();
                return;
            }
            GetVars(m_loans.DatiRic(h));
        }
        FuoriCatalogo();
    } catch (...) {
        ErrSaveCurrent("Start");
        ErrRaise();
    }
}

void LoanDesk::ActionButt(int index) {
    if (EventLock || m_closed) return;
    try {
        Vars().InputFlag = false;
        if (Vars().ActStep == 1 && index == 0) {
            CloseLoan();
            return;
        }
        const std::string& tag = m_panelTag;
        if (tag == "COD" || tag == "COD2" || tag == "CODNOME")
            CodButt(index);
        else if (tag == "INV")
            InvButt(index);
        else if (tag == "COLL" && LoanParms().P_SHOWGUIDE && index != 1)
            GuideButt(index);
        else if (tag == "COLL" || tag == "COLL2")
            CollButt(index);
        else if (tag == "GUIDESALA" || tag == "GUIDECOLL")
            GuideButt(index);
        else if (tag == "SCHEDA") {
            if (index != 0) {
                Vars().TipoAction = static_cast<std::int16_t>(
                    LeadingNumber(m_buttons[static_cast<std::size_t>(index)].Tag));
                index = 1;
            }
            SchedaButt(index);
        } else if (index == 1) {
            Vars().ActStep++;
            SelectAction();
        } else {
            EndStep();
        }
    } catch (...) {
        ErrSaveCurrent("ActionButt");
        EndStep();
    }
}

void LoanDesk::CmdClose() {
    if (m_closed) return;
    if (m_close.Tag == "True") {
        CloseLoan();
        return;
    }
    try {
        ClearSlot();
    } catch (...) {
        ErrSaveCurrent("CmdClose");
    }
    EndStep();
}

void LoanDesk::CloseLoan() {
    if (m_closed) return;
    m_closed = true;
    IgnoreErrors([&] {
        for (int n = 2; n <= 3; ++n) {
            auto i = static_cast<std::size_t>(n);
            if (!m_slotHandle[i].empty()) m_loans.EndLoans(m_slotHandle[i]);
        }
    });
    m_varsColl.clear();
    m_view.HidePanels();
    IgnoreErrors([&] { m_view.ClosePatronCard(); });
    m_view.CloseDesk();
}

bool LoanDesk::MustUnload() {
    if (!m_activated) return true;
    if (Outside()) {
        if (IsLoan0()) {
            if (Vars().ActStep == 1 || m_panelTag == "GUIDESALA") return true;
            if (m_panelTag == "COLL" && !LoanParms().P_SHOWGUIDE) return true;
            return !m_fuoriCatalogo;
        }
        return !SlotInList(ActSlot());
    }
    return false;
}

bool LoanDesk::MustGoBegin() {
    if (m_panelTag == "GUIDECOLL") return false;
    if (Vars().ActSala >= 0 && m_panelTag == "COLL") return false;
    if (SlotInList(ActSlot()) && !m_slotListFlag[static_cast<std::size_t>(ActSlot())]) return false;
    return Vars().ActStep > 2 && LoanParms().TIPO_SCAF != 0;
}

void LoanDesk::MainPicAlline() {
    const bool a = MustUnload() || Vars().ActStep == 1;
    m_close = {"Chiudi", "True", !a, true, 0};
    DeskButton& back = m_buttons[0];
    back.Tag = "#KEY#27";
    back.Visible = true;
    if (a)
        back.Caption = "Chiudi [Esc]";
    else if (MustGoBegin())
        back.Caption = "Inizio [Esc]";
    else if (SlotInList(ActSlot()) && !m_slotListFlag[static_cast<std::size_t>(ActSlot())]) {
        back.Caption = "Elenco [Esc]";
        m_close.Caption = "Inizio";
        m_close.Tag = "False";
    } else
        back.Caption = "Indietro [Esc]";
    m_view.ShowButtonBar(m_buttons, m_close);
}

void LoanDesk::EndStep(bool ask) {
    if (m_closed) return;
    // One error inside is reported and the desk goes on once; a second closes it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0 && ErrState().SavedNumber != 0) ErrRaise();
            EndStepBody(ask);
            return;
        } catch (...) {
            ErrSaveCurrent("EndStep");
            ShowError();
            if (attempt == 1) break;
            if (IsLoan0() && !Vars().RequestDone) {
                Message("RICHIESTA NON INOLTRATA", 16);
                if (Outside()) break;
                ask = false;
            } else if (!m_activated || Vars().ActStep == 1) {
                break;
            }
        }
    }
    CloseLoan();
}

void LoanDesk::EndStepBody(bool ask) {
    ShowWaitMessage();
    HidePanels();
    EndWait();
    LoanVars* v = &Vars();
    if (ask && IsLoan0()) {
        if (v->ActStep > 2 || ErrState().SavedNumber != 0) Message("RICHIESTA NON INOLTRATA", 16);
        ask = false;
    }
    bool resume = false;
    if (v->ActStep > 1 && !ask && m_fuoriCatalogo) {
        if (ShowMessage("VUOI FARE UN'ALTRA RICHIESTA?", mb::YesNo | mb::Question) != mb::IdNo) {
            v->ActStep = 2;
            resume = true;
        } else {
            v->ActStep = 1;
        }
    }
    if (!resume) {
        if (MustUnload()) {
            CloseLoan();
            return;
        }
        const int scaf = LoanParms().TIPO_SCAF;
        if (ActOption() == "LOAN2") {
            if (ask || scaf != 0) {
                if (!ask && v->ActStep > 2) {
                    v->ActStep = 2;
                    SetXInv({});
                } else {
                    v->ActStep = 1;
                    SetXInv({});
                    SetXCod({});
                }
            } else {
                v->ActStep = 1;
                SetXInv({});
            }
        } else if (SlotInList(ActSlot())) {
            v->ActStep = 2;
        } else {
            v->ActStep = 1;
            SetXCod({});
            SetXInv({});
        }
    }
    ResetVar();
    Start();
}

void LoanDesk::ShowUteInfo(bool noBox) {
    LoanVars& v = Vars();
    const std::int16_t kept = v.ActStep;
    v.ActStep = 1;
    const std::string code = XCod();
    DoMessage((code.empty() ? std::string() : code + " - ") + v.Nome, "UTENOME", "Utente: ");
    if (!Outside()) {
        std::string h = ActHandle();
        IgnoreErrors([&] {
            m_uteTotPreCaption = "Prestiti utente: " + m_loans.Vars(h, "UTETOTPRE").ToString();
        });
        DoMessage(v.UTEATTE, "UTEATTE");
        if (!noBox && ActOption() != "LOAN9" && !v.UTEATTE.empty()) Message(v.UTEATTE);
    }
    v.ActStep = kept;
}

void LoanDesk::DoMessage(const std::string& text, const std::string& name,
                         const std::string& label) {
    LoanVars& v = Vars();
    v.Messages.DoMessage(v.ActStep, text, name, label);
    if (name.empty())
        m_view.ShowMessages(v.Messages, MessageLineLimit(v.ActStep, Outside(),
                                                         m_panelTag == "SCHEDA" && v.Nat == "S"));
}

// ---- Panels ----------------------------------------------------------------------

void LoanDesk::HidePanels() {
    m_view.HidePanels();
}

void LoanDesk::GetCod(const std::string& tag) {
    HidePanels();
    LoanVars& v = Vars();
    v.InputFlag = true;
    v.FromUteCod = true;
    m_panelTag = tag;
    m_noEvents = true;
    m_cardBox = v.XCOD;
    m_slipBox.clear();
    m_nameBox.clear();
    if (tag == "CODNOME") v.Nome.clear();
    m_noEvents = false;
    v.FirstTab = 1;
    v.LastTab = tag == "COD" ? 1 : 2;
    // This site looks its patrons up by surname first.
    v.ActTab = tag == "CODNOME" && SiteIs("PRIMENZO") ? v.LastTab : v.FirstTab;
    v.FromCodeBar = false;
    m_view.SetCaption(MyCaption);
    DoMessage();
    MainPicAlline();
    m_view.ShowPatronPanel(tag, m_cardBox, m_codeLength);
}

void LoanDesk::GetCod3() {
    GetCod(Outside() ? "COD" : "CODNOME");
}

std::vector<InventoryBox> LoanDesk::MakeInventoryBoxes() {
    std::vector<InventoryBox> boxes;
    const int n = static_cast<int>(m_partsInv.size());
    for (int i = 0; i < std::max(n, 1); ++i) {
        InventoryBox box;
        if (n > 0) {
            // Box 0 belongs to the key's last part.
            const std::string& line = m_partsInv[static_cast<std::size_t>(n - 1 - i)];
            std::string label = TokenAt(line, "\t", 1);
            box.Caption = label.substr(0, label.find(' '));
            box.Text = TokenAt(line, "\t", 2);
            box.PartLength = LeadingNumber(TokenAt(line, "\t", 3));
        } else {
            box.Caption = "Inventario";
            box.PartLength = m_invLength;
        }
        box.MaxLength = i == 0 ? m_invLength : box.PartLength;
        boxes.push_back(box);
    }
    return boxes;
}

void LoanDesk::GetInv(const std::string& request) {
    HidePanels();
    LoanVars& v = Vars();
    v.InputFlag = true;
    m_panelTag = "INV";
    m_invBoxes = MakeInventoryBoxes();
    if (request != "ASKSERIE" || m_invBoxes.size() > 1) m_invBoxes[0].Text.clear();
    v.FirstTab = 1;
    v.LastTab = static_cast<std::int16_t>(m_invBoxes.size());
    v.ActTab = 1;
    v.FromCodeBar = false;
    m_view.SetCaption(MyCaption);
    DoMessage();
    MainPicAlline();
    m_view.ShowInventoryPanel(m_invBoxes);
}

void LoanDesk::GetColl(const std::string& request) {
    HidePanels();
    LoanVars& v = Vars();
    v.InputFlag = true;
    m_panelTag = "COLL";
    m_invBoxes = MakeInventoryBoxes();
    m_invBoxes[0].Text = request == "ASKSERIE" ? v.XINV : std::string();
    m_shelfBox = v.Coll;
    v.FirstTab = 1;
    v.LastTab = static_cast<std::int16_t>(m_invBoxes.size() + 1);
    // The inventory boxes come first, the shelf mark after them.
    v.ActTab = request == "ASKSEGNA"                            ? v.LastTab
               : request == "ASKSERIE" && m_invBoxes.size() > 1 ? std::int16_t{2}
                                                                : std::int16_t{1};
    v.FromCodeBar = false;
    // Through the guide the panel shows the group's prefix and what to do
    // with it; a patron's own request is told what to type.
    const LoanParmsRecord& parms = LoanParms();
    m_collPrefixRow = m_guideChoice && parms.P_SHOWGUIDE;
    m_collMessage = m_collPrefixRow ? parms.MESRICCOLL
                    : IsLoan0()     ? parms.MESASKCOLL
                                    : std::string();
    m_view.SetCaption(MyCaption);
    DoMessage();
    MainPicAlline();
    m_view.ShowCollocationPanel(request, m_shelfBox, m_invBoxes);
}

void LoanDesk::GetColl2() {
    // A work without inventory is asked its shelf mark alone.
    HidePanels();
    LoanVars& v = Vars();
    v.InputFlag = true;
    m_panelTag = "COLL2";
    m_invBoxes.clear();
    m_shelfBox = v.Coll;
    v.FirstTab = v.LastTab = v.ActTab = 1;
    v.FromCodeBar = false;
    m_collPrefixRow = false;
    m_collMessage = "Immettere la collocazione per le opere senza inventario:";
    m_view.SetCaption(MyCaption);
    DoMessage();
    MainPicAlline();
    m_view.ShowCollocationPanel("ASKSEGNA", m_shelfBox, m_invBoxes);
}

void LoanDesk::ClearScheda(bool all) {
    if (m_panelTag == "SCHEDA") m_panelTag.clear();
    for (std::size_t i = 2; i < m_buttons.size(); ++i)
        m_buttons[i] = {};
    for (std::size_t i = 2; i < m_buttons.size(); ++i)
        m_buttons[i].Visible = false;
    m_buttons[1] = {"Avanti [Invio]", "", true, true, 0};
    if (!all || m_varsColl.find(ActHandle()) == m_varsColl.end()) return;
    LoanVars& v = Vars();
    v.Bid.clear();
    v.Nat.clear();
    v.Tit.clear();
    v.Aut.clear();
    v.Edit.clear();
    v.Anno.clear();
    v.Dew.clear();
    v.TitP.clear();
    v.Note.clear();
    v.Data.clear();
    v.Conserv.clear();
    v.DConserv.clear();
    v.Proven.clear();
    v.Allegato.clear();
    v.Giorni = 0;
    v.CLEARANNO();
}

void LoanDesk::DoScheda() {
    HidePanels();
    LoanVars& v = Vars();
    if (v.Nat != "S" && v.Nat != "M") v.Nat = "M";
    m_panelTag = "SCHEDA";
    v.InputFlag = true;
    const std::string option = ActOption();
    const bool loan0 = option == "LOAN0", loan4 = option == "LOAN4";
    const bool request = OneOf(v.tipo, "12578");
    std::string h = ActHandle();
    // A direct delivery proposes the days of its kind.
    if (option == "LOAN1" || option == "LOAN2") {
        const int kind = LeadingNumber(GetParam(m_buttons[1].Tag, "ACTION"));
        if (kind == 6) v.Giorni = m_loans.Vars(h, "GIOPRE").ToInt();
        if (kind == 7) v.Giorni = m_loans.Vars(h, "GIODEP").ToInt();
    }
    SlipLayout& slip = m_slip;
    slip = {};
    slip.NatVisible = v.AskNat || !Outside();
    slip.Heading =
        std::string("Scheda richiesta ") + (v.Nat == "M" ? "monografia" : "opera seriale");
    // What the operator may describe, and whether the service may write it
    // into its loan book when the request is saved.
    bool locked = false, update = false;
    if ((Outside() && !loan0) || v.FlagInCatalogo) {
        locked = true;
    } else if (!loan0 && request) {
        update = !loan4;
    } else {
        locked = v.FlagInProvvisorio || v.FlagInCatalogo;
    }
    m_loans.Vars(h, "UPDATESCHEDA", vb::Variant(update));
    slip.AttachLocked =
        (!v.Allegato.empty() && v.FlagInCatalogo) || !request || Outside() || loan0 || loan4;
    if (loan4) locked = true;
    if (!v.FlagInProvvisorio && !v.FlagInCatalogo) slip.Heading += " non in catalogo";
    const bool nature = request && (!Outside() || loan0) && !loan4;
    slip.Nature = nature;
    slip.NatEnabled = nature && !v.FlagInCatalogo;
    slip.Extras = !loan0 && !loan4;
    slip.Locked = locked;
    for (std::size_t i = 1; i <= 4 && i < m_buttons.size(); ++i) {
        const int kind = LeadingNumber(GetParam(m_buttons[i].Tag, "ACTION"));
        if (kind == 6 || kind == 7) slip.DaysLocked = !LoanParms().P_INSSCA;
    }
    if (Outside() && !loan0) slip.DaysLocked = true;
    slip.NotesLocked = Outside() && !loan0;
    slip.FocusLast = (v.FlagInProvvisorio || v.FlagInCatalogo) && IsConse();
    slip.FocusDays = v.FlagInProvvisorio && !slip.DaysLocked && slip.Extras && !Outside();
    DoMessage(v.Tit, "TITOLO", "Titolo: ");
    DoMessage();
    MainPicAlline();
    m_view.ShowSlip(m_buttons);
}

void LoanDesk::ChooseNature(bool serial) {
    if (m_closed || m_panelTag != "SCHEDA" || !m_slip.NatVisible || !m_slip.NatEnabled) return;
    LoanVars& v = Vars();
    const std::string nat = serial ? "S" : "M";
    if (v.Nat == nat) return;
    try {
        v.Nat = nat;
        DoScheda();
    } catch (...) {
        ErrSaveCurrent("OptNat_Click");
        EndStep();
    }
}

void LoanDesk::TestCodeBar(const std::string& text, int maxLength) {
    if (maxLength <= 0 || static_cast<int>(text.size()) != maxLength) return;
    Vars().FromCodeBar = true;
    // A scanner ends its reading with Enter: that Enter belongs to this
    // reading, not to the panel the reading leads to.
    m_scanEnter = true;
    m_scanAt = std::chrono::steady_clock::now();
    ActionButt(1);
}

// ---- Typing -----------------------------------------------------------------------

void LoanDesk::TypeCard(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    IgnoreErrors([&] {
        m_cardBox = text;
        // Another card drops the override of the card before it.
        SetXCod(vb::UCase(text));
    });
    TestCodeBar(text, m_codeLength);
}

void LoanDesk::TypeCardOrSlip(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    if (static_cast<int>(text.size()) == m_codeLength && !text.empty() &&
        (text[0] == 'N' || text[0] == 'n') && IsDigits(text.substr(1))) {
        m_noEvents = true;
        m_cardBox.clear();
        SetXCod({});
        m_noEvents = false;
        TypeSlipNumber(text);
        return;
    }
    TypeCard(text);
}

void LoanDesk::TypeSlipNumber(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    m_slipBox = text;
    if (static_cast<int>(text.size()) == m_codeLength && !text.empty() &&
        (text[0] == 'N' || text[0] == 'n') && IsDigits(text.substr(1)))
        Vars().NumRic = std::atoi(text.substr(1).c_str());
    else
        Vars().NumRic = LeadingNumber(text);
    TestCodeBar(text, m_codeLength);
}

void LoanDesk::TypeName(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    m_nameBox = text;
    Vars().Nome = text;
}

void LoanDesk::TypeInventory(int box, const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    if (box < 0 || box >= static_cast<int>(m_invBoxes.size())) return;
    m_invBoxes[static_cast<std::size_t>(box)].Text = text;
    // Only the top box takes a whole number; filling a lower one never confirms.
    if (box == 0) TestCodeBar(text, m_invBoxes[0].MaxLength);
}

void LoanDesk::TypeShelfMark(const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    m_shelfBox = text;
    Vars().Coll = text;
}

void LoanDesk::TypeSlipField(const std::string& tag, const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    m_scanEnter = false; // typed by hand: the next Enter is the operator's
    LoanVars& v = Vars();
    const std::string t = vb::UCase(tag);
    if (t == "TIT")
        v.Tit = text;
    else if (t == "AUT")
        v.Aut = text;
    else if (t == "ANNO")
        v.Anno = text;
    else if (t == "EDIT")
        v.Edit = text;
    else if (t == "DEW")
        v.Dew = text;
    else if (t == "TITP")
        v.TitP = text;
    else if (t == "COLL")
        v.Coll = text;
    else if (t == "NOTE")
        v.Note = text;
    else if (t == "ALLEGATO")
        v.Allegato = text;
    else if (t == "DATA")
        v.Data = text;
    else if (t == "NAT")
        v.Nat = vb::UCase(text);
    else if (t == "GIORNI")
        v.Giorni = static_cast<std::int16_t>(LeadingNumber(text));
    else if (t == "INV")
        SetXInv(text);
}

void LoanDesk::SetIssue(int row, int year, int number) {
    LoanVars& v = Vars();
    v.ANNOSER(row, std::to_string(year));
    v.GIORNOSER(row, std::to_string(number));
    v.MESSASER(row, PeriodLabel(v.Period, v.GIORNOSER(row), v.ANNOSER(row)));
}

void LoanDesk::SetIssueYear(int row, const std::string& text) {
    LoanVars& v = Vars();
    v.ANNOSER(row, text);
    v.GIORNOSER(row, {});
    v.MESSASER(row, PeriodLabel(v.Period, {}, text));
}

void LoanDesk::SetIssueNote(int row, const std::string& text) {
    if (EventLock || m_noEvents || m_closed) return;
    Vars().NOTESER(row, text);
}

void LoanDesk::ClearIssue(int row) {
    LoanVars& v = Vars();
    v.ANNOSER(row, {});
    v.GIORNOSER(row, {});
    v.MESSASER(row, {});
}

// ---- Keys -------------------------------------------------------------------------

void LoanDesk::KeyDown(int keyCode) {
    if (EventLock) return;
    if (keyCode != KeyEnter) m_scanEnter = false;
    m_lastKeyDown = keyCode;
}

void LoanDesk::SetPermissiveFromKey(bool shiftHeld) {
    // Shift with a button's key asks for the override of the limits; the
    // engine grants it only with the operator access code, at the limit it
    // overrides (the program's check of the code leaves a trace).
    LoanVars& v = Vars();
    if (v.Permissive == 0 && shiftHeld) v.Permissive = 1;
}

bool LoanDesk::KeyUp(int keyCode, int shift) {
    if (EventLock || m_closed) return false;
    if (keyCode != m_lastKeyDown) {
        m_lastKeyDown = 0;
        return false;
    }
    m_lastKeyDown = 0;
    if (keyCode == KeyEnter && m_scanEnter) {
        // A scanner sends its Enter at once; an operator's later Enter counts.
        m_scanEnter = false;
        if (std::chrono::steady_clock::now() - m_scanAt < std::chrono::seconds(1)) return true;
    }
    try {
        const int k = ButtFromKey(m_buttons, keyCode);
        if (k >= 0) {
            SetPermissiveFromKey((shift & ShiftMask) != 0);
            ActionButt(k);
            return true;
        }
        if (keyCode == KeyEnter) {
            if (shift != 0) return false;
            if (Outside() && m_panelTag == "SCHEDA") return false;
            if (m_buttons[1].Visible && m_buttons[1].Enabled) ActionButt(1);
            return true;
        }
        if (keyCode == KeyEsc) {
            if (shift != 0) return false;
            if (m_close.Visible && m_close.Enabled) CmdClose();
            return true;
        }
        if (shift == 0 && keyCode == KeyF8) {
            ConservButt();
            return true;
        }
        if (shift == 0 && keyCode == KeyF11) {
            MnuUser();
            return true;
        }
        if (shift == 0 && keyCode == KeyF12) {
            MnuBook();
            return true;
        }
    } catch (...) {
        ErrSaveCurrent("Form_KeyUp");
        ShowError();
    }
    return false;
}

bool LoanDesk::UserEnquiryAvailable() const {
    return !Outside() && SlotFree(2) && ActOption() != "LOAN8" && !XCod().empty();
}

bool LoanDesk::BookEnquiryAvailable() const {
    return !Outside() && SlotFree(3) && ActOption() != "LOAN9" && !XInv().empty();
}

void LoanDesk::PrintSlip() {
    if (m_closed || m_panelTag != "SCHEDA") return;
    for (;;) {
        try {
            ShowWaitMessage(std::string("Stampa in corso..."));
            std::string h = ActHandle();
            m_loans.DatiRic(h, MakeBuf());
            const bool notPrinted = m_loans.StpScheda(h);
            ShowWaitMessage(std::string(notPrinted ? "Scheda non stampata" : "Scheda stampata"), 1);
            return;
        } catch (...) {
            ErrSaveCurrent("MnuPrintSche");
            ShowWaitMessage();
            int number = static_cast<int>(ErrState().SavedNumber);
            // A busy archive, a locked record or a printer that failed may
            // be tried again; anything else is told.
            if (AskRetryBusy(number)) {
                ErrClear(true);
                continue;
            }
            ShowError();
            return;
        }
    }
}

void LoanDesk::MnuUser() {
    if (Outside() || !SlotFree(2) || ActOption() == "LOAN8" || XCod().empty()) return;
    const std::string code = XCod();
    const std::string name = Vars().Nome;
    SetActSlot(2);
    m_slotOption[2] = "LOAN8";
    SetXCod(code);
    Vars().Nome = name;
    Vars().ActStep = 2;
    SelectAction();
}

void LoanDesk::MnuBook() {
    if (Outside() || !SlotFree(3) || ActOption() == "LOAN9" || XInv().empty()) return;
    const std::string inv = XInv();
    SetActSlot(3);
    m_slotOption[3] = "LOAN9";
    SetXInv(inv);
    Vars().ActStep = 2;
    SelectAction();
}

// ---- Patron steps -----------------------------------------------------------------

void LoanDesk::CodButt(int index) {
    try {
        BeginWait();
        if (index == 0) {
            EndStep();
            return;
        }
        std::string h = ActHandle();
        m_loans.InitLoans(h);
        LoanVars& v = Vars();
        bool check = true;
        if (m_panelTag == "CODNOME" && v.ActStep == 1 && !v.Nome.empty()) {
            // The patron by name: the list answers the card to check.
            const int code = ShowUsers();
            if (code == 2) SelectAction();
            if (code != 3) return;
        }
        if (v.ActStep == 1 && v.NumRic > 0) {
            v.FromUteCod = false;
            check = false;
        }
        if (check) {
            const std::string action = Test_Ute();
            const bool goOn =
                action == "OK" || (action == "UTEMISSING" && !IsLoan0() && !IsConse());
            if (!goOn) {
                EndStep();
                return;
            }
            // An outside program's patron gave the password to the card check.
        }
        Vars().ActStep++;
        SelectAction();
    } catch (...) {
        ErrSaveCurrent("CodButt");
        EndStep();
    }
}

int LoanDesk::ShowUsers(bool resume) {
    LoanVars& v = Vars();
    try {
        // Blanks typed before the name would find nothing.
        if (!resume && !v.Nome.empty()) m_userSearch = vb::Trim(v.Nome);
        ResultText() = "SHOWUSERS";
        const std::string table = Tables("USERS");
        // The patrons in name order, so that the name typed is found; the
        // table's default order is the card's.
        std::string index;
        if (dao::TableDefPtr tdf = LoanDb() ? LoanDb()->WorkDb()->TableDefs(table) : nullptr)
            for (int i = 0; i < tdf->Indexes().Count() && index.empty(); ++i) {
                dao::IndexPtr ix = tdf->Indexes(i);
                if (ix->Fields().Count() > 0 &&
                    vb::SameText(ix->Fields(0)->Name(), Fields("UTENOME")))
                    index = ix->Name();
            }
        std::string expr = m_userSearch;
        const int code = Show_List(table, index, Fields("UTECOD"), expr, "SHOWUSERS");
        SetDialogResult(static_cast<std::int16_t>(code));
        if (code == 1 || code == 4) return code;
        if (code == 2 || code == 3) {
            const std::string card = code == 3 ? vb::Trim(expr) : std::string();
            m_cardBox = card;
            SetXCod(card);
            Vars().Nome.clear();
            if (ErrState().SavedNumber != 0) {
                EndStep();
                return 0;
            }
            if (resume) ContinueUsers(code);
            return code;
        }
        EndStep();
        return 0;
    } catch (...) {
        ErrSaveCurrent("ShowUsers");
        EndStep();
        return 0;
    }
}

void LoanDesk::ContinueUsers(int code) {
    TakeDialogResult();
    if (code == 2) SelectAction();
    if (code == 3) CodButt(1);
}

bool LoanDesk::ConservAvailable() const {
    return !Outside() && !m_closed && m_panelTag == "SCHEDA" && ActOption() != "LOAN0" &&
           ActOption() != "LOAN4";
}

void LoanDesk::ConservButt() {
    if (!ConservAvailable()) return;
    try {
        const int code = ShowConserv();
        if (code == 3) {
            std::string h = ActHandle();
            m_loans.Vars(h, "CONSERV", vb::Variant(Vars().Conserv));
            Vars().DConserv = m_loans.Vars(h, "DCONSERV").ToString();
        }
        // The slip shows the state chosen; the focus goes back to its box.
        if (code == 2 || code == 3) DoScheda();
    } catch (...) {
        ErrSaveCurrent("ConservButt_Click");
        EndStep();
    }
}

int LoanDesk::ShowConserv(bool resume) {
    try {
        std::string h = ActHandle();
        // The lookup of the movement's preservation field: table, index, field.
        const std::string info = m_loans.Vars(h, "INFOCONSERV").ToString();
        std::string index = TokenAt(info, "\t", 2);
        std::string expr;
        ResultText() = "SHOWCONSERV";
        const int code =
            Show_List(TokenAt(info, "\t", 1), index, TokenAt(info, "\t", 3), expr, "SHOWCONSERV");
        SetDialogResult(static_cast<std::int16_t>(code));
        if (code == 1 || code == 4) return code;
        if ((code == 2 || code == 3) && ErrState().SavedNumber == 0) {
            if (code == 3) Vars().Conserv = vb::Trim(expr);
            if (resume) ContinueConserv(code);
            return code;
        }
        EndStep();
        return 0;
    } catch (...) {
        ErrSaveCurrent("ShowConserv");
        EndStep();
        return 0;
    }
}

void LoanDesk::ContinueConserv(int code) {
    TakeDialogResult();
    if (code == 3) {
        std::string h = ActHandle();
        m_loans.Vars(h, "CONSERV", vb::Variant(Vars().Conserv));
        Vars().DConserv = m_loans.Vars(h, "DCONSERV").ToString();
    }
    if (code == 2 || code == 3) DoScheda();
}

int LoanDesk::Show_List(const std::string& table, std::string& index, const std::string& field,
                        std::string& expr, const std::string& tag) {
    int code = 0;
    DbObjRef& db = LoanDb();
    try {
        BeginWait();
        for (;;) {
            if (!m_view.ListOpen()) {
                if (table.empty() || !db) {
                    code = 2;
                    break;
                }
                db->CloseRecordset(m_listSet);
                m_view.CloseList();
                m_listSet = db->OpenRecordset(LoanFormId(), table, 1, index, true);
                if (index.empty()) {
                    index = db->TbGeneral({}, "DEFAULTINDEX", table).Text;
                    if (!index.empty()) db->Order(m_listSet, index);
                }
                // Past the last key the list opens on the last record.
                if (db->RsSeek(m_listSet, {expr}, ">=")) db->MoveLast(m_listSet);
                m_list = DeskList{};
                m_list.Set = m_listSet;
                m_list.Origine = table;
                m_list.SetName = table;
                m_list.Index = index;
                m_list.Tag = tag;
                m_list.tipo = 1;
                m_list.InsertValue = expr;
                std::string name = table;
                name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
                m_list.Caption = name + " [" + expr + "]";
            } else if (TakeDialogResult() == 3) {
                // The record window saved its record: that is the choice.
                code = 3;
                expr = m_view.ListRecordValue(field);
                if (expr.empty()) expr = db->FieldValue(m_listSet, field).ToString();
                break;
            }
            EndWait();
            const ListAnswer answer = m_view.ShowList(m_list);
            code = answer.Result;
            if (code == 3) {
                expr = db->FieldValue(m_listSet, field).ToString();
                break;
            }
            // An outside program's desk has no record window: as closed.
            if ((code == 1 || code == 4) && !Outside()) {
                if (m_view.ShowListRecord(m_list, code)) return code;
                continue;
            }
            code = 2;
            break;
        }
    } catch (...) {
        ErrSaveCurrent("Show_List");
        ShowError();
        code = 2;
    }
    IgnoreErrors([&] {
        if (db) db->CloseRecordset(m_listSet);
        m_view.CloseList();
        WorkClose();
        EndWait();
    });
    return code;
}

void LoanDesk::ShowUser(const std::string& code) {
    if (code.empty() || m_closed) return;
    try {
        // The card already shown is only brought back.
        if (m_view.PatronCardOpen() && vb::UCase(code) == vb::UCase(m_cardCode)) {
            m_view.ShowPatronCard(false);
            return;
        }
        std::string h = ActHandle();
        m_loans.ShowUser(h, code);
        m_cardCode = code;
        m_view.ShowPatronCard(true);
    } catch (...) {
        ErrSaveCurrent("ShowUser");
        IgnoreErrors([&] { m_view.ClosePatronCard(); });
        m_cardCode.clear();
        ErrRaise();
        throw;
    }
}

std::string LoanDesk::Test_Ute() {
    try {
        std::string h = ActHandle();
        LoanVars& v = Vars();
        std::string r;
        if (Outside()) {
            // An outside program's patron proves who acts with the password:
            // the desk asks it, the engine checks it, nothing shows it.
            for (int attempt = 1, asked = 0;; ++asked) {
                std::string typed;
                if (asked >= 10) {
                    r = "STOP#MSG#Operazione annullata!#COD#" + v.XCOD + "#";
                    break;
                }
                InputTextOptions options;
                options.passwordChar = '*';
                if (InputText("Digitare la password personale:", "RICHIESTA PASSWORD", "",
                              MaxPasswordLength, typed, false, options) != mb::IdOk) {
                    r = "STOP#MSG#Operazione annullata!#COD#" + v.XCOD + "#";
                    break;
                }
                if (typed.empty()) {
                    // The reader's Enter after a card it read whole belongs to
                    // the card, not to the prompt; an empty answer of the
                    // patron's is asked again, and neither costs an attempt.
                    const bool reader = m_scanEnter && std::chrono::steady_clock::now() - m_scanAt <
                                                           std::chrono::seconds(1);
                    m_scanEnter = false;
                    if (!reader) Message("Immettere la password", 16);
                    continue;
                }
                ++attempt;
                r = m_loans.TestUteCod(h, v.XCOD, typed);
                if (GetParam(r, "ACTION") == "OK" || attempt > 3 ||
                    !vb::SameText(GetParam(r, "MSG"), "Password errata"))
                    break;
                Message(GetParam(r, "MSG"), 16);
            }
        } else {
            r = m_loans.TestUteCod(h, v.XCOD);
        }
        std::string action = GetParam(r, "ACTION");
        if (action == "UTEMISSING" && (Outside() || IsLoan0() || ActOption() == "LOAN2"))
            action = "STOP";
        v.Nome = GetParam(r, "UTENOME");
        SetXCod(GetParam(r, "COD"));
        v.MaxAnniSer = static_cast<std::int16_t>(LeadingNumber(GetParam(r, "MAXANNI")));
        if (v.MaxAnniSer == 0) v.MaxAnniSer = 3;
        if (!Outside() && !IsLoan0()) v.MaxAnniSer = 1;
        v.UTEATTE = GetParam(r, "UTEATTE");
        InfoBuf = m_loans.DatiRic(h);
        const std::string msg = GetParam(r, "MSG");
        if (action != "OK" && action != "UTEMISSING") {
            Message(msg, 16);
        } else {
            ShowUteInfo();
            if (!msg.empty()) Message(msg);
        }
        return action;
    } catch (...) {
        ErrSaveCurrent("Test_Ute");
        ErrRaise();
    }
    return {};
}

// ---- Item steps --------------------------------------------------------------------

std::string LoanDesk::ComposeInventory(const std::vector<std::string>& texts, bool fromScan) {
    if (fromScan) return vb::UCase(texts.empty() ? std::string() : texts[0]);
    const int n = std::max<int>(1, static_cast<int>(m_partsInv.size()));
    std::vector<std::string> parts(static_cast<std::size_t>(n));
    for (int i = 0; i < n && i < static_cast<int>(texts.size()); ++i) {
        std::string text = vb::UCase(texts[static_cast<std::size_t>(i)]);
        if (i == 0 && static_cast<int>(text.size()) == m_invLength && m_invBoxes.size() > 0) {
            const int partLength = m_invBoxes[0].PartLength;
            if (partLength > 0 && static_cast<int>(text.size()) > partLength)
                text = text.substr(text.size() - static_cast<std::size_t>(partLength));
        }
        parts[static_cast<std::size_t>(n - 1 - i)] = text;
    }
    try {
        return m_loans.FormatInv(parts);
    } catch (const vb::Error&) {
        // A part that fits no mask leaves no number: the caller refuses it.
        ErrClear(true);
        vb::Err().Clear();
        return {};
    }
}

void LoanDesk::InvButt(int index) {
    try {
        BeginWait();
        if (index == 0) {
            EndStep();
            return;
        }
        LoanVars& v = Vars();
        std::vector<std::string> texts;
        for (const auto& b : m_invBoxes)
            texts.push_back(b.Text);
        std::string first = texts.empty() ? std::string() : texts[0];
        if (vb::UCase(DbOptions().Cin) == "S" &&
            static_cast<int>(first.size()) == DbOptions().ChkUteLen && first.size() >= 2) {
            first.resize(first.size() - 2);
            texts[0] = first;
        }
        const bool scanned = v.FromCodeBar && static_cast<int>(first.size()) == m_invLength;
        const bool anyTyped = std::any_of(
            texts.begin(), texts.end(), [](const std::string& t) { return !vb::Trim(t).empty(); });
        if (!anyTyped && ActOption() != "LOAN9") {
            // An empty panel: the operations that can start from the patron go there.
            v.XINV.clear();
            v.ActStep++;
            SelectAction();
            return;
        }
        v.XINV = ComposeInventory(texts, scanned);
        if (v.XINV.empty() || HasControl(first)) {
            Message("Inventario incompleto o errato", 16);
            EndStep();
            return;
        }
        const std::string r = Test_Inv();
        if (GetParam(r, "ACTION") == "OK") {
            Vars().ActStep++;
            SelectAction();
        } else {
            Message(GetParam(r, "MSG"), 16);
            EndStep();
        }
    } catch (...) {
        ErrSaveCurrent("InvButt");
        EndStep();
    }
}

std::string LoanDesk::Test_Inv() {
    try {
        LoanVars& v = Vars();
        std::string value = v.XINV;
        std::string action = "OK";
        std::string msg;
        // An empty number (a part that fits no mask) or one holding a
        // scanner's control characters is never an inventory.
        if (value.empty() || HasControl(value) || ApplyMask(value, "INVMASK") < 0 ||
            value.empty()) {
            action = "STOP";
            msg = "Inventario incompleto o errato";
        } else {
            std::string h = ActHandle();
            m_loans.Vars(h, "INV", vb::Variant(value));
            const std::string r = m_loans.TestCodBib(h);
            if (GetParam(r, "ACTION") == "STOP") {
                action = "STOP";
                msg = GetParam(r, "MSG");
            } else {
                v.Bib = GetParam(r, "BIB");
                const LoanParmsRecord& p = LoanParms();
                if (!p.CODBIBALT.empty() && !vb::SameText(p.CODBIBALT, p.CODBIB) &&
                    vb::SameText(v.Bib, p.CODBIBALT)) {
                    value = p.CODBIB + value.substr(std::min(value.size(), p.CODBIBALT.size()));
                    v.Bib = p.CODBIB;
                    if (ApplyMask(value, "INVMASK") < 0 || value.empty()) {
                        action = "STOP";
                        msg = "Inventario incompleto o errato";
                    }
                }
            }
        }
        if (action == "OK") {
            SetXInv(value);
            std::string h = ActHandle();
            m_loans.Vars(h, "INV", vb::Variant(XInv()));
        }
        return action + "#MSG#" + msg + "#";
    } catch (...) {
        ErrSaveCurrent("Test_Inv");
        ErrRaise();
    }
    return {};
}

void LoanDesk::InCatalogo() {
    try {
        MyCaption = MyCaption.substr(0, MyCaption.find(" - ")) + " - RICHIESTA OPERA IN CATALOGO";
        m_view.SetCaption(MyCaption);
        m_fuoriCatalogo = false;
        std::string h = ActHandle();
        m_loans.GestBuffer(h, m_loans.GestBuffer(h));
        m_loans.PosseBuf(h, PosseOcc);
        Vars().Coll = m_loans.Vars(h, "COLL").ToString();
        SetXInv(m_loans.Vars(h, "INV").ToString());
        const std::string r = m_loans.TestCodBib(h);
        Vars().Bib = GetParam(r, "BIB");
        if (GetParam(r, "ACTION") == "STOP") {
            Message(GetParam(r, "MSG"), 16);
            EndStep();
            return;
        }
        if (!Outside() || LoanParms().LETTURA || LoanParms().PRESTITO) {
            SelectAction();
            return;
        }
        Message("RICHIESTE NON ABILITATE: RIVOLGERSI AL PERSONALE DELLA BIBLIOTECA", 16);
        EndStep();
    } catch (...) {
        ErrSaveCurrent("InCatalogo");
        ErrRaise();
    }
}

void LoanDesk::FuoriCatalogo() {
    try {
        MyCaption =
            MyCaption.substr(0, MyCaption.find(" - ")) + " - RICHIESTA OPERA NON IN CATALOGO";
        m_view.SetCaption(MyCaption);
        std::string h = ActHandle();
        m_loans.PosseBuf(h, 0);
        m_fuoriCatalogo = true;
        SelectAction();
    } catch (...) {
        ErrSaveCurrent("FuoriCatalogo");
        ErrRaise();
    }
}

void LoanDesk::CollButt(int index) {
    try {
        BeginWait();
        if (index == 0) {
            CollBack();
            return;
        }
        const std::string action = Test_Coll();
        if (action == "OK") {
            std::string h = ActHandle();
            if (LoanParms().P_GENINV && IsConse() && XInv().empty())
                m_loans.Vars(h, "NEWINV",
                             vb::Variant(Message("Vuoi che un nuovo inventario sia generato al "
                                                 "momento della registrazione?",
                                                 mb::YesNo | mb::Question) == mb::IdYes));
            Vars().ActStep++;
            SelectAction();
        } else if (action == "STOP") {
            CollBack();
        }
        // Any other answer: Test_Coll has shown a panel again.
    } catch (...) {
        ErrSaveCurrent("CollButt");
        EndStep();
    }
}

void LoanDesk::CollBack() {
    LoanVars& v = Vars();
    // A patron's request for a work outside the catalogue forgets its copy.
    if (IsLoan0() && !v.FlagInCatalogo) {
        v.Coll.clear();
        v.CollPrefix.clear();
        v.CollBib.clear();
        SetXInv({});
    }
    EndStep();
}

void LoanDesk::GuideButt(int index) {
    try {
        BeginWait();
        if (ShowGuide(index == 0) == "STOP") EndStep();
    } catch (...) {
        ErrSaveCurrent("GuideButt");
        EndStep();
    }
}

void LoanDesk::ChooseGuideEntry(int index) {
    m_scanEnter = false; // the operator's own choice
    if (index >= 0 && index < static_cast<int>(m_guideEntries.size())) m_guideIndex = index;
}

std::string LoanDesk::ShowGuide(bool back) {
    try {
        HidePanels();
        LoanVars& v = Vars();
        std::string h = ActHandle();
        const std::string tag = m_panelTag;
        // The chosen group: its prefix and library, and the shelf-mark panel.
        auto chooseGroup = [&](int n) {
            m_guideChoice = true;
            v.ActColl = static_cast<std::int16_t>(n);
            if (n >= 0 && n < static_cast<int>(m_guideEntries.size()))
                DoMessage(m_guideEntries[static_cast<std::size_t>(n)], "GUIDECOLL", "COLLOCAZIONE");
            v.CollPrefix = m_loans.Vars(h, "COLLPREFIX," + std::to_string(n)).ToString();
            v.CollBib = m_loans.Vars(h, "COLLBIB," + std::to_string(n)).ToString();
            m_guideEntries.clear();
            GetColl();
            return std::string();
        };
        auto chooseRoom = [&](int n) {
            v.ActSala = static_cast<std::int16_t>(n - 1); // entry 0 is "ALTRE COLLOCAZIONI"
            if (n >= 0 && n < static_cast<int>(m_guideEntries.size()))
                DoMessage(m_guideEntries[static_cast<std::size_t>(n)], "GUIDESALA", "MATERIALE");
        };
        std::string level;
        bool forward = !back;
        if (tag == "GUIDESALA") {
            if (back) return "STOP";
            chooseRoom(m_guideIndex);
            level = "GUIDECOLL";
        } else if (tag == "GUIDECOLL") {
            if (!back) return chooseGroup(m_guideIndex);
            level = "GUIDESALA";
        } else if (tag == "COLL") {
            if (back) {
                v.Coll.clear();
                v.CollPrefix.clear();
                v.CollBib.clear();
                SetXInv({});
                if (v.ActColl >= 0)
                    level = "GUIDECOLL";
                else if (v.ActSala >= 0)
                    level = "GUIDESALA";
                else
                    return "STOP";
            } else {
                if (!v.CollPrefix.empty() && v.Coll.rfind(v.CollPrefix, 0) == 0)
                    v.Coll.erase(0, v.CollPrefix.size());
                if (!v.Coll.empty() && v.Coll[0] == '.') v.Coll.erase(0, 1);
                GetColl();
                return {};
            }
        } else {
            if (!LoanParms().P_SHOWGUIDE) {
                GetColl();
                return {};
            }
            level = "GUIDESALA";
            forward = true;
        }
        for (;;) {
            const bool rooms = level == "GUIDESALA";
            const std::string answer = rooms ? m_loans.GetSale(h) : m_loans.GetColls(h, v.ActSala);
            const std::string msg = GetParam(answer, "MSG");
            std::vector<std::string> entries;
            if (rooms) entries.push_back("ALTRE COLLOCAZIONI");
            const auto at = answer.find("#BUFFER#");
            std::size_t lines = 0;
            if (at != std::string::npos) {
                for (const std::string& line : vb::Split(answer.substr(at + 8), "\r\n"))
                    if (!line.empty()) {
                        entries.push_back(line);
                        ++lines;
                    }
            }
            if (forward) (rooms ? v.ActSala : v.ActColl) = -1;
            m_guideEntries = entries;
            // One choice, or none, is taken without asking.
            if (lines <= 1) {
                if (rooms) {
                    if (!forward) return "STOP";
                    chooseRoom(lines == 1 ? 1 : 0);
                    level = "GUIDECOLL";
                    continue;
                }
                if (!forward) {
                    level = "GUIDESALA";
                    continue;
                }
                return chooseGroup(lines == 1 ? 0 : -1);
            }
            const int selected = forward ? 0 : rooms ? v.ActSala + 1 : v.ActColl;
            m_guideIndex = std::clamp(selected, 0, static_cast<int>(entries.size()) - 1);
            m_panelTag = level;
            v.FirstTab = v.LastTab = v.ActTab = 1;
            DoMessage({}, level);
            DoMessage();
            MainPicAlline();
            IgnoreErrors([] { EndWait(); });
            m_view.ShowGuideList(msg, m_guideEntries, m_guideIndex);
            return {};
        }
    } catch (...) {
        ErrSaveCurrent("ShowGuide");
        ErrRaise();
        throw;
    }
}

bool LoanDesk::SearchInv(const std::string& inventory) {
    LoanVars& v = Vars();
    v.FlagInProvvisorio = false;
    if (inventory.empty()) return false;
    std::string inv = vb::UCase(inventory);
    ApplyMask(inv, "INVMASK");
    std::string h = ActHandle();
    const LoanParmsRecord& parms = LoanParms();
    const std::vector<std::string> databases = ServerDatabases(parms.NAVODB);
    const bool server = !databases.empty();
    // The server knows the inventory in its own form, when it has one.
    auto served = [&](std::string number) {
        if (server && !ResolveMask("NAVOMASK").empty()) {
            std::string converted = number;
            if (ConvertMask(converted, "INVMASK", "NAVOMASK") >= 0 && !converted.empty())
                number = converted;
        }
        return number;
    };
    // One field on one source, database by database, until one finds it.
    auto search = [&](const std::string& number, const char* field, const char* source) {
        CatalogueHit found;
        const std::string query = InventoryQueryLine(served(number), field);
        if (query.empty() || !CatalogueSearchHook().IsInstalled()) return found;
        for (const std::string& db : server ? databases : std::vector<std::string>{std::string()}) {
            found = CatalogueSearchHook()(db, query, source);
            if (found.Count > 0) break;
        }
        return found;
    };
    CatalogueHit hit = search(inv, "INVENTARIO", "MAIN");
    if (hit.Count == 0 && SiteIs("DURAN")) {
        hit = search(inv, "A_INVENTARIO", "ANTICO");
        if (hit.Count == 0 && vb::UCase(inv).rfind("DE0", 0) == 0)
            hit = search(inv, "D_INVENTARIO", "ORVELLA");
    }
    if (hit.Count == 0) {
        const std::string other = OtherLibraryInventory(inv, parms.CODBIB, parms.CODBIBALT);
        if (!other.empty()) hit = search(other, "INVENTARIO", "MAIN");
    }
    if (hit.Count > 1)
        vb::Raise(32000, "SearchInv", "L'inventario " + inv + " in base dati non \xE8 univoco");
    if (hit.Count == 1) {
        auto f = [&](const char* k) {
            auto at = hit.Fields.find(k);
            return at == hit.Fields.end() ? std::string() : at->second;
        };
        v.Coll = f("COLL");
        v.Conserv = f("CONSERV");
        v.Bid = f("BID");
        v.Nat = f("NAT");
        v.Tit = f("TIT");
        v.Aut = f("AUT");
        v.Anno = f("ANNO");
        v.Edit = f("EDIT");
        v.Dew = f("DEW");
        v.TitP = f("TITP");
        v.Proven = f("PROVEN");
        v.Allegato = f("ALLEGATO");
        v.FlagInCatalogo = true;
        v.FlagInProvvisorio = false;
        m_loans.DatiRic(h, MakeBuf());
    } else {
        v.FlagInCatalogo = false;
        // The engine answers True when the loan-book table has no such copy.
        v.FlagInProvvisorio = !m_loans.SearchQLibri(h, inv);
        if (!v.FlagInProvvisorio) {
            m_loans.DatiRic(h, MakeBuf());
        }
    }
    GetVars(m_loans.DatiRic(h));
    SetXInv(inv);
    return v.FlagInCatalogo || v.FlagInProvvisorio;
}

std::string LoanDesk::Test_Coll() {
    try {
        LoanVars& v = Vars();
        std::string action = "OK";
        std::string msg;
        const std::string typedColl = v.Coll;
        std::string typedInv;
        bool found = false;
        bool doInventory = false;
        bool doSegna = true;
        if (m_panelTag == "COLL" || m_panelTag == "COLL2") {
            if (!v.CollPrefix.empty()) v.Coll = v.CollPrefix + "." + v.Coll;
            std::string first = m_invBoxes.empty() ? std::string() : m_invBoxes[0].Text;
            if (vb::UCase(DbOptions().Cin) == "S" &&
                static_cast<int>(first.size()) == DbOptions().ChkUteLen && first.size() >= 2)
                first.resize(first.size() - 2);
            typedInv = vb::UCase(first);
            v.XINV = typedInv;
            doInventory = true;
            if (HasControl(first)) {
                action = "ASKINV";
                msg = "Inventario incompleto o errato";
                doInventory = false;
                doSegna = false;
            } else if (static_cast<int>(v.XINV.size()) == m_invLength) {
                v.FromCodeBar = true;
            } else if (v.XINV.empty()) {
                // The engine finds the inventory of the copy by its shelf mark.
                bool noRigid = true;
                std::string h = ActHandle();
                const std::string r =
                    m_loans.TestSegna(h, v.Coll, std::string(), noRigid, v.CollBib);
                v.XINV = vb::UCase(GetParam(r, "INV"));
                if (v.XINV.empty()) doInventory = false;
            } else {
                std::vector<std::string> texts;
                for (const auto& b : m_invBoxes)
                    texts.push_back(b.Text);
                v.XINV = ComposeInventory(texts, false);
                if (v.XINV.empty()) {
                    action = "ASKINV";
                    msg = "Inventario incompleto o errato";
                    doInventory = false;
                    doSegna = false;
                }
            }
        } else {
            doInventory = (IsLoan0() && !v.FlagInCatalogo) || IsConse();
        }
        if (doInventory) {
            const std::string r = Test_Inv();
            if (GetParam(r, "ACTION") != "OK") {
                action = "STOP";
                msg = GetParam(r, "MSG");
                doSegna = false;
            } else {
                const std::string keptColl = v.Coll;
                found = SearchInv(v.XINV);
                if (found) v.CollBib.clear();
                if (v.FlagInProvvisorio && v.Coll.empty()) v.Coll = keptColl;
            }
        }
        std::string status, dispo;
        if (doSegna) {
            action = "OK";
            msg.clear();
            bool noRigid = (!IsLoan0() && !IsConse()) || v.FlagInProvvisorio;
            std::string h = ActHandle();
            const std::string r = m_loans.TestSegna(h, v.Coll, v.XINV, noRigid, v.CollBib);
            action = GetParam(r, "ACTION");
            msg = GetParam(r, "MSG");
            auto take = [&](const char* tag, std::string& into) {
                if (r.find(std::string("#") + tag + "#") != std::string::npos)
                    into = GetParam(r, tag);
            };
            take("NATURA", v.Nat);
            take("COLL", v.Coll);
            std::string inv = v.XINV;
            take("INV", inv);
            v.XINV = vb::UCase(inv);
            take("BIB", v.Bib);
            take("SALA", v.Sala);
            take("CONTROL", v.Control);
            take("PERIOD", v.Period);
            status = GetParam(r, "STATUS");
            dispo = GetParam(r, "DISPO");
            v.MyDispo = GetParam(r, "MYDISPO");
            v.AskNat = GetParam(r, "ASKNAT") == "S" || GetParam(r, "ASKNAT") == "True";
            if (IsLoan0()) {
                Message(GetParam(r, "MESSA"));
                if (action == "ASKCONFIRM")
                    action = ShowMessage(msg, mb::OkCancel,
                                         "Scegliere annulla se il titolo risulta occupato.") ==
                                     mb::IdCancel
                                 ? "ASKSEGNA"
                                 : "OK";
            }
        }
        for (;;) {
            if (action == "OK" || action == "SCAFFALE") {
                SetXInv(v.XINV);
                if (IsConse() && v.MyDispo != "OK")
                    AppendItem(msg, dispo);
                else
                    v.MyDispo = "OK";
                if (!msg.empty()) Message(msg);
                std::string h = ActHandle();
                DoMessage(m_loans.Vars(h, "SALADES").ToString(), "GUIDESALA", "GRUPPO");
                DoMessage({}, "GUIDECOLL");
                DoMessage(status, "STATUS", "Situazione:");
                DoMessage(v.MOVDESCRI, "MOVIMENTO", "Movimento: ");
                DoMessage(dispo, "DISPO", "Disponibilit\xE0:");
                DoMessage(v.FlagInCatalogo ? "Opera presente nel catalogo elettronico"
                          : v.FlagInProvvisorio
                              ? "Opera presente nel catalogo elettronico provvisorio"
                              : "Opera non presente nel catalogo elettronico",
                          "OPERA");
                return "OK";
            }
            const bool objection = action == "ASKINV" || action == "ASKSERIE" ||
                                   action == "ASKSEGNA" || action == "STOP";
            if (!objection) return action;
            if (IsPlainOption()) {
                action = "OK";
                msg.clear();
                continue;
            }
            if (action != "STOP" && !(IsLoan0() && v.FlagInCatalogo && Outside())) {
                Message(msg, 16);
                if (found) ClearScheda(true);
                if (action == "ASKSEGNA") v.Coll = typedColl;
                v.XINV = action == "ASKSERIE" || action == "ASKSEGNA" ? typedInv : std::string();
                if (!v.CollPrefix.empty() && v.Coll.rfind(v.CollPrefix, 0) == 0) {
                    v.Coll = v.Coll.substr(v.CollPrefix.size());
                    if (!v.Coll.empty() && v.Coll[0] == '.') v.Coll.erase(0, 1);
                }
                if (m_panelTag == "COLL")
                    GetColl(action);
                else if (m_panelTag == "INV" && action != "ASKSEGNA")
                    GetInv(action);
                else
                    GetColl2();
                return action;
            }
            Message(msg, 16);
            return "STOP";
        }
    } catch (...) {
        ErrSaveCurrent("Test_Coll");
        ErrRaise();
    }
    return {};
}

// ---- The slip ----------------------------------------------------------------------

std::string LoanDesk::MakeBuf() {
    try {
        LoanVars& v = Vars();
        // The slip's note boxes keep the notes in step as they are typed.
        std::array<std::string, 3> notes;
        for (int i = 0; i < 3; ++i)
            notes[static_cast<std::size_t>(i)] = v.NOTESER(i);
        std::string buffer = desk::MakeBuf(v, notes);
        if (IsConse()) {
            std::string h = ActHandle();
            m_loans.Vars(h, "ALLEGATO",
                         vb::Variant(!vb::Trim(v.Allegato).empty() && v.FlagAllegato));
        }
        return buffer;
    } catch (...) {
        ErrSaveCurrent("MakeBuf");
        ErrRaise();
    }
    return {};
}

void LoanDesk::GetVars(const std::string& buffer) {
    try {
        LoanVars& v = Vars();
        const SlipReading reading = ParseBuf(buffer, v.MAXSER());
        ApplyRequestFields(
            v, reading, [&](const std::string& c) { SetXCod(c); },
            [&](const std::string& i) { SetXInv(i); });
        std::string h = ActHandle();
        v.FlagInCatalogo = v.FlagInCatalogo || m_loans.Vars(h, "INCATALOGO").ToBool();
        v.FlagInProvvisorio = m_loans.Vars(h, "INPROVVISORIO").ToBool();
        v.FlagAllegato = m_loans.Vars(h, "ALLEGATO").ToBool();
        v.Period = m_loans.Vars(h, "PERIOD").ToString();
        ApplyIssues(v, reading);
    } catch (...) {
        ErrSaveCurrent("GetVars");
        ErrRaise();
    }
}

bool LoanDesk::Question(const std::string& text, const std::string& refusal) {
    if (ShowMessage(text, mb::YesNo | mb::Question) == mb::IdYes) return true;
    Message(refusal, 16);
    return false;
}

void LoanDesk::SchedaButt(int index) {
    LoanVars* v = nullptr;
    auto stay = [&] {
        ShowWaitMessage();
        EndWait();
        Vars().InputFlag = true;
    };
    try {
        BeginWait();
        if (index == 0) {
            EndStep(false);
            return;
        }
        if (SlotInList(ActSlot())) {
            Vars().ActStep++;
            SelectAction();
            return;
        }
        v = &Vars();
        if (v->TipoAction == 5) v->tipo = "1";
        if (v->TipoAction == 6) v->tipo = "2";
        if (v->TipoAction == 7) v->tipo = "5";
        std::string h = ActHandle();
        ShowWaitMessage(std::string("Verifiche in corso"));
        std::string r = m_loans.TestDatiRic(h, MakeBuf());
        std::string action = GetParam(r, "ACTION");
        std::string msg = GetParam(r, "MSG");
        if (action == "ASKGIORNI") action = "OK";
        if (action == "ASKINV" || action == "STOP") {
            ShowWaitMessage();
            Message(msg, 16);
            EndStep(true);
            return;
        }
        if (action == "ASKANNI" || action == "ASKTITOLO" || action == "ASKTIPORIC") {
            if (action == "ASKANNI" && v->Period != "A")
                AppendItem(msg, "(Fare un click col mouse sul pulsante <NUMERO>)");
            ShowWaitMessage();
            Message(msg, 16);
            stay();
            return;
        }
        if (action != "OK") {
            EndStep(true);
            return;
        }
        r = m_loans.TestDispo(h);
        action = GetParam(r, "ACTION");
        if (IsConse() && (action == "PRENOTA" || action == "PRENOOBB")) action = "STOP";
        if (!Outside() && action == "STOP") action = "ASKTIPORIC";
        msg = GetParam(r, "MSG");
        const std::string anni = GetParam(r, "ANNI");
        if (action == "ASKANNI" || action == "ASKTIPORIC") {
            ShowWaitMessage();
            Message(msg, 16);
            stay();
            return;
        }
        if (action != "OK" && action != "PRENOTA" && action != "PRENOOBB") {
            ShowWaitMessage();
            if (action == "STOP") Message(msg, 16);
            EndStep(true);
            return;
        }
        bool prenoObb = action == "PRENOOBB";
        std::string tipoRic;
        const std::string r2 = m_loans.TestMaxNumRic(h, prenoObb, v->Permissive);
        if (action == "PRENOOBB")
            action = "PRENOTA";
        else
            tipoRic = GetParam(r2, "TIPORIC");
        const std::string a2 = GetParam(r2, "ACTION");
        if (a2 == "ASKTIPORIC") {
            ShowWaitMessage();
            Message(GetParam(r2, "MSG"));
            stay();
            return;
        }
        if (a2 == "STOP") {
            ShowWaitMessage();
            Message(GetParam(r2, "MSG"), 16);
            EndStep(true);
            return;
        }
        if (action != "PRENOTA") AppendItem(msg, GetParam(m_loans.TestPausa(h), "MSG"));
        std::string collected = tipoRic;
        if (!msg.empty()) AppendItem(collected, msg);
        if (!collected.empty()) collected += CrLf;
        // Confirmation: only where the shelving asks for it.
        std::string issues;
        const bool several = anni.find(',') != std::string::npos;
        if (!anni.empty())
            issues = std::string(v->Period == "A" ? (several ? "gli anni " : "l'anno ")
                                                  : (several ? "i numeri " : "il numero ")) +
                     anni + " ";
        const int scaf = LoanParms().TIPO_SCAF;
        ShowWaitMessage();
        bool label = false;
        if (IsConse()) {
            if (LabelAsked()) {
                const std::string q =
                    collected + vb::Trim("Consegna " + issues) + " con stampa etichetta?";
                const int answer =
                    ShowMessage(q, mb::YesNoCancel | mb::Question | mb::DefaultButton2);
                if (answer == mb::IdCancel) {
                    stay();
                    return;
                }
                label = answer == mb::IdYes;
            } else if (scaf == 0 || SiteIs("PRIMENZO")) {
                const std::string q = collected + vb::Trim("Consegna " + issues) + "?";
                if (ShowMessage(q, mb::YesNo | mb::Question) == mb::IdNo) {
                    stay();
                    return;
                }
            }
        } else if (scaf == 0 || (IsLoan0() && Outside())) {
            const std::string q = collected + vb::Trim("Confermi " + issues) + "?";
            if (ShowMessage(q, mb::YesNo | mb::Question) == mb::IdNo) {
                stay();
                return;
            }
        }
        if (IsLoan0() && Outside()) {
            User& user = m_loans.Context(h);
            if (AskPassword([&](const std::string& typed) { return user.PasswordMatches(typed); },
                            3)) {
                EndStep(true);
                return;
            }
        }
        ShowWaitMessage("Registrazione " + tipoRic + " in corso...");
        r = m_loans.CommitRequest(h, v->TipoAction);
        action = GetParam(r, "ACTION");
        msg = GetParam(r, "MSG");
        if (r.find("#INV#") != std::string::npos) SetXInv(GetParam(r, "INV"));
        ShowWaitMessage();
        if (action == "OK" && IsConse()) {
            Beep();
            if (label)
                PrintLabel(msg);
            else if (m_loans.Vars(h, "NEWINV").ToBool())
                Message(msg);
            else if (!msg.empty() && scaf != 2)
                ShowWaitMessage(msg, 2);
        } else {
            Message(msg);
        }
        // The outside program learns from RequestDone whether the request
        // was registered: only an "OK" is.
        Vars().RequestDone = action == "OK";
        m_requestDone = m_requestDone || action == "OK";
        EndStep(false);
    } catch (...) {
        ErrSaveCurrent("SchedaButt");
        EndStep(false);
    }
}

// ---- The dispatcher ---------------------------------------------------------------

std::string LoanDesk::MovementTipo() {
    return Vars().tipo;
}

void LoanDesk::SlipButtons() {
    LoanVars& v = Vars();
    const std::string tipo = MovementTipo();
    std::int16_t t = v.TipoAction;
    if (t == 9) {
        if (tipo == "0" || tipo == "9")
            t = 0;
        else if (OneOf(tipo, "1278"))
            t = (tipo == "1" || tipo == "7") ? 5 : 6;
        else if (OneOf(tipo, "346"))
            t = 2;
        else if (tipo == "5")
            t = 8;
    }
    struct Extra {
        const char* caption;
        int code;
    };
    std::vector<Extra> extra;
    std::string first;
    const std::string option = ActOption();
    switch (t) {
    case 1:
        if (option == "LOAN2") {
            first = "Prestito";
            t = 6;
            extra = {{"Lettura", 5}, {"Deposito", 7}};
        } else if (IsPrenoAltra() && option == "LOAN17") {
            first = "Spedisce";
            t = 13;
            extra = {{"Avvisa", 14}, {"Annulla", 3}};
        } else if (tipo == "1" || tipo == "7") {
            first = "Lettura";
            t = 5;
            extra = {{"Prestito", 6}, {"Deposito", 7}, {"Annulla", 3}};
        } else {
            first = "Prestito";
            t = 6;
            extra = {{"Lettura", 5}, {"Deposito", 7}, {"Annulla", 3}};
        }
        break;
    case 2:
        first = "Reso";
        if (option != "LOAN12" && option != "LOAN16") {
            if (tipo == "3")
                extra = {{"Prestito", 6}, {"Deposito", 7}, {"Ricompra", 12}};
            else if (tipo == "4") {
                extra = {{"Rinnova", 4}, {"Ricompra", 12}};
                std::string h = ActHandle();
                const vb::Variant due = m_loans.Vars(h, "DATARES");
                IgnoreErrors([&] {
                    const std::string text = due.ToString();
                    if (!text.empty() && vb::Variant(text).ToDate() < vb::Today())
                        extra.push_back({"Sollecita", 16});
                });
            }
        }
        break;
    case 5:
        first = "Lettura";
        extra = {{"Prestito", 6}, {"Deposito", 7}, {"Annulla", 3}};
        break;
    case 6:
        first = "Prestito";
        extra = {{"Lettura", 5}, {"Deposito", 7}, {"Annulla", 3}};
        break;
    case 3:
        first = "Annulla";
        break;
    case 4:
        first = "Rinnova";
        break;
    case 15:
        first = "Salva";
        extra = {{"Rinnova", 4}, {"Reso", 2}, {"Sollecita", 16}};
        break;
    case 7:
        first = "Deposito";
        break;
    case 8:
        t = 5;
        first = "Lettura";
        extra = {{"Prestito", 6}, {"Reso", 2}};
        break;
    case 11:
        t = 6;
        first = IsPreno() ? "Prenotazione in prestito" : "Prestito";
        if (LoanParms().LETTURA) extra = {{IsPreno() ? "Prenotazione in lettura" : "Lettura", 5}};
        break;
    default:
        t = 15;
        first = "Salva";
        break;
    }
    ClearScheda(false);
    v.TipoAction = t;
    m_buttons[1] = {first, std::to_string(t), true, true, 0};
    for (std::size_t i = 0; i < extra.size() && i + 2 < m_buttons.size(); ++i)
        m_buttons[i + 2] = {extra[i].caption, std::to_string(extra[i].code), true, true, 0};
    SetButtKeys(m_buttons, Outside() && !IsLoan0(), !Outside());
}

void LoanDesk::SelectAction(bool afterList) {
    try {
        BeginWait();
        if (afterList) return; // the lists answer through ShowList
        DispatchLoop();
    } catch (...) {
        ErrSaveCurrent("SelectAction");
        ErrRaise();
    }
}

void LoanDesk::DispatchLoop() {
    for (;;) {
        if (m_closed) return;
        std::string h = ActHandle();
        m_loans.LoanOption(h, ActOption());
        LoanVars& v = Vars();
        if (v.ActStep == 0) v.ActStep = 1;
        m_slotStep[static_cast<std::size_t>(ActSlot())] = v.ActStep;
        const Flow flow = StepOf(ActOption(), v.ActStep);
        if (flow == Flow::Next) {
            Vars().ActStep++;
            continue;
        }
        if (flow == Flow::Again) continue;
        return;
    }
}

LoanDesk::Flow LoanDesk::ShowList(const std::string& query, const std::string& key, bool single) {
    const auto slot = static_cast<std::size_t>(ActSlot());
    // A list shown before in the slot is asked again with what it was asked with.
    if (!m_slotInList[slot]) {
        m_slotListQuery[slot] = query;
        m_slotListKey[slot] = key;
        m_slotListFlag[slot] = single;
    }
    const bool wasShown = m_slotInList[slot];
    HidePanels();
    EndWait();
    const int code = Show_Movim();
    if (m_closed) return Flow::Ended;
    return AfterMovim(code, wasShown);
}

LoanDesk::Flow LoanDesk::AfterMovim(int code, bool wasShown) {
    try {
        // The record window shows; its close brings the list back.
        if (code == 4 || code == 11) return Flow::Wait;
        if (code == 5) {
            if (!wasShown) Message("Nessun movimento", 16);
            SetXCod({});
            SetXInv({});
            code = 2;
        }
        if (code == 2 || code == 3) {
            if (ErrState().SavedNumber != 0) {
                EndStep();
                return Flow::Ended;
            }
            return AfterList(code);
        }
    } catch (...) {
        ErrSaveCurrent("ShowMovim");
    }
    EndStep();
    return Flow::Ended;
}

int LoanDesk::Show_Movim() {
    const auto slot = static_cast<std::size_t>(ActSlot());
    DbObjRef& db = LoanDb();
    std::string& set = m_slotListSet[slot];
    int code = 2;
    try {
        BeginWait();
        for (;;) {
            if (!m_view.ListOpen()) {
                const std::string& query = m_slotListQuery[slot];
                if (query.empty() || (m_slotListFlag[slot] && m_slotInList[slot]) || !db) break;
                const std::string sql = MovementListSql(query, m_slotListKey[slot]);
                if (sql.empty()) break;
                std::int32_t neighbour = 0;
                if (!set.empty()) {
                    // Asked again: the set is read afresh; with no movement
                    // taken the list comes back next to the one it stood on.
                    bool hadCurrent = false;
                    if (Vars().Unk == 0 && db->RecordCount(set) > 0) {
                        IgnoreErrors([&] {
                            const vb::Variant mark = db->BookMark(set);
                            hadCurrent = true;
                            bool end = db->MoveNext(set);
                            if (end) {
                                db->BookMark(set, mark);
                                end = db->MovePrevious(set);
                            }
                            if (!end) neighbour = db->FieldValue(set, "UNK").ToLong();
                            db->BookMark(set, mark);
                        });
                    }
                    if (db->RefreshRecordset(set, {}, false, true) == 0 && hadCurrent)
                        neighbour = 0;
                } else {
                    set = db->OpenRecordset(LoanFormId(), sql, -2, {}, true, Tables("MOVIM"),
                                            ActOption());
                }
                const std::int32_t n = db->RecordCount(set);
                if (n == 0) {
                    code = 5;
                    db->CloseRecordset(set);
                    return code;
                }
                if (n > 1 || Outside()) m_slotListFlag[slot] = false;
                if (m_slotListFlag[slot]) {
                    // The only movement is taken without showing the list.
                    m_slotInList[slot] = true;
                    db->MoveFirst(set);
                    Vars().Unk = db->FieldValue(set, "UNK").ToLong();
                    return 3;
                }
                if (slot == 1 && m_slotInList[slot]) {
                    bool missing = true;
                    if (Vars().Unk > 0)
                        missing = db->FindFirst(set, "UNK=" + std::to_string(Vars().Unk));
                    if (missing && neighbour != 0)
                        db->FindFirst(set, "UNK=" + std::to_string(neighbour));
                }
                m_list = DeskList{};
                m_list.Set = set;
                m_list.Origine = sql;
                m_list.Query = query;
                m_list.Key = m_slotListKey[slot];
                m_list.SetName = Tables("MOVIM");
                m_list.Option = ActOption();
                m_list.Tag = "SHOWMOVIM";
                m_list.tipo = -2;
                m_list.Caption = LoanOptionCaption(ActOption());
                if (ActOption() == "LOAN9")
                    m_list.Caption += " - " + XInv();
                else if (!Vars().Nome.empty())
                    m_list.Caption += " - " + Vars().Nome;
                if (ActOption() == "LOAN8" && !Outside()) m_list.PatronCode = XCod();
            }
            m_slotInList[slot] = true;
            m_list.Row = m_slotListRow[slot];
            EndWait();
            // The patron's situation stands under the patron's card.
            if (!m_list.PatronCode.empty()) ShowUser(m_list.PatronCode);
            const ListAnswer answer = m_view.ShowList(m_list);
            if (!m_list.PatronCode.empty()) {
                IgnoreErrors([&] { m_view.ClosePatronCard(); });
                m_cardCode.clear();
            }
            if (ErrState().SavedNumber != 0) break;
            const int c = answer.Result;
            if (c == 3) {
                m_slotListRow[slot] = static_cast<std::int16_t>(answer.Row);
                Vars().Unk = db->FieldValue(set, "UNK").ToLong();
                code = 3;
                break;
            }
            // An outside program's desk acts only on a chosen movement.
            if (Outside()) break;
            if (c == 4 || c == 11) {
                if (m_view.ShowListRecord(m_list, c)) return c;
                continue;
            }
            std::string h = ActHandle();
            if (c == 9 || c == 10) {
                BeginWait();
                WorkShow(std::string("Ristampa richieste..."));
                m_loans.PrintSche(h, 0, set, static_cast<std::int16_t>(c));
                Beep();
            } else if (c >= 6 && c <= 8) {
                BeginWait();
                WorkShow(std::string("Scansione solleciti..."));
                m_loans.Sollecita(h, 0, set, static_cast<std::int16_t>(c));
            }
            break;
        }
    } catch (...) {
        ErrSaveCurrent("Show_Movim");
        ShowError();
        code = 2;
    }
    IgnoreErrors([&] {
        m_view.CloseList();
        if (code == 2 && db) db->CloseRecordset(set);
        WorkClose();
        EndWait();
    });
    return code;
}

void LoanDesk::LinkVerb(const std::string& message) {
    const std::string verb = vb::UCase(vb::Trim(message.substr(0, message.find(','))));
    try {
        if (verb == "SHOWMOVIM") {
            const int code = Show_Movim();
            if (m_closed) return;
            SetDialogResult(static_cast<std::int16_t>(code));
            if (AfterMovim(code, true) == Flow::Again) DispatchLoop();
        } else if (verb == "SHOWUSERS") {
            ShowUsers(true);
        } else if (verb == "SHOWCONSERV") {
            ShowConserv(true);
        }
    } catch (...) {
        ErrSaveCurrent("LinkLabel");
        ShowError();
    }
}

LoanDesk::Flow LoanDesk::AfterList(int result) {
    LoanVars& v = Vars();
    switch (result) {
    case 3:
        v.NoGetVars = false;
        v.ActStep = 3;
        return Flow::Again;
    case 4:
    case 11:
    case 1:
        return Flow::Wait;
    default: {
        // The list was closed without a choice: the operation starts again.
        m_slotInList[static_cast<std::size_t>(ActSlot())] = false;
        if (ActSlot() != 1) {
            // An enquiry ends: the request it was opened on shows again at its step.
            ClearSlot(ActSlot());
            const std::int16_t step = m_slotStep[static_cast<std::size_t>(ActSlot())];
            if (step > 0) Vars().ActStep = step;
            SelectAction();
            return Flow::Ended;
        }
        EndStep();
        return Flow::Ended;
    }
    }
}

LoanDesk::Flow LoanDesk::ReadMovement() {
    LoanVars& v = Vars();
    ClearScheda(!v.NoGetVars);
    std::string h = ActHandle();
    const std::string r = m_loans.ReadMovim(h, v.Unk);
    std::string action = GetParam(r, "ACTION");
    Vars().MOVDESCRI = GetParam(r, "MSG");
    const std::string testUte = GetParam(r, "TESTUTE");
    if (!Vars().NoGetVars) {
        GetVars(m_loans.DatiRic(h));
        Vars().NoGetVars = true;
    }
    const std::string tipo = Vars().tipo;
    const std::string option = ActOption();
    const bool requested = OneOf(tipo, "1278");
    if ((Outside() && option != "LOAN0") || !requested || option == "LOAN4" ||
        (option == "LOAN17" && action != "STOP"))
        action = "OK";
    if (option == "LOAN9" && requested && action != "STOP") action = "OK";
    if (action != "STOP") {
        if (testUte == "S" || testUte == "True" || testUte == "-1") {
            if (Test_Ute() == "STOP") action = "STOP";
        }
        if (action != "STOP") ShowUteInfo(true);
    }
    if (action == "OK") return Flow::Next;
    if (action == "ASKINV" || action == "ASKSEGNA") {
        DoMessage(Vars().Tit, "TITOLO", "Titolo: ");
        GetColl(action);
        return Flow::Wait;
    }
    if (action == "STOP") Message(GetParam(r, "MSG"), 16);
    EndStep();
    return Flow::Ended;
}

LoanDesk::Flow LoanDesk::Collocation() {
    if (m_panelTag == "COLL") return Flow::Next;
    const std::string a = Test_Coll();
    if (a == "OK") return Flow::Next;
    if (a == "STOP") {
        EndStep();
        return Flow::Ended;
    }
    return Flow::Wait;
}

LoanDesk::Flow LoanDesk::Slip() {
    SlipButtons();
    LoanVars& v = Vars();
    const bool automatic = v.FromCodeBar && v.MyDispo == "OK" && v.Nat == "M" &&
                           (v.TipoAction == 4 || v.TipoAction == 6 || v.TipoAction == 5) &&
                           LoanParms().TIPO_SCAF != 0 && (v.FlagInCatalogo || v.FlagInProvvisorio);
    DoScheda();
    if (automatic) SchedaButt(1);
    return Flow::Wait;
}

LoanDesk::Flow LoanDesk::Execute() {
    LoanVars& v = Vars();
    std::string h = ActHandle();
    const std::string tipo = v.tipo;
    auto abandon = [&] {
        Vars().ActStep--;
        m_slotStep[static_cast<std::size_t>(ActSlot())] = Vars().ActStep;
        EndWait();
        DoScheda();
        return Flow::Wait;
    };
    const int scaf = LoanParms().TIPO_SCAF;
    const bool ask = scaf == 0 || SiteIs("PRIMENZO");
    bool label = false;
    // A delivery or a return of a copy with its inventory may print the
    // copy's label; Cancel keeps the slip.
    auto labelQuestion = [&](const char* question, const char* refusal) {
        const int answer =
            ShowMessage(question, mb::YesNoCancel | mb::Question | mb::DefaultButton2);
        if (answer == mb::IdCancel) {
            Message(refusal, 16);
            return false;
        }
        label = answer == mb::IdYes;
        return true;
    };
    if (v.TipoAction == 1) v.TipoAction = (tipo == "1" || tipo == "7") ? 5 : 6;
    if (v.TipoAction == 8) v.TipoAction = (tipo == "1" || tipo == "5") ? 5 : 6;
    bool conse = false, rinno = false;
    switch (v.TipoAction) {
    case 5:
        if (LabelAsked()) {
            if (!labelQuestion("CONSEGNA IN LETTURA CON STAMPA ETICHETTA?",
                               "CONSEGNA NON EFFETTUATA"))
                return abandon();
        } else if (ask && !Question("CONFERMI LA CONSEGNA IN LETTURA?", "CONSEGNA NON EFFETTUATA"))
            return abandon();
        conse = true;
        break;
    case 6:
        if (LabelAsked()) {
            if (!labelQuestion("CONSEGNA IN PRESTITO CON STAMPA ETICHETTA?",
                               "CONSEGNA NON EFFETTUATA"))
                return abandon();
        } else if (ask && !Question("CONFERMI LA CONSEGNA IN PRESTITO?", "CONSEGNA NON EFFETTUATA"))
            return abandon();
        conse = true;
        break;
    case 13:
        if (ask && !Question("CONFERMI L'INVIO DEL VOLUME ALLA BIBLIOTECA DI RICHIESTA (" +
                                 m_loans.Vars(h, "NOMEBIBCON").ToString() + ")?",
                             "INVIO NON EFFETTUATO"))
            return abandon();
        m_loans.Vars(h, "ISCONSE", vb::Variant(false));
        m_loans.Vars(h, "ISRINNO", vb::Variant(false));
        return Flow::Next;
    case 14:
    case 16:
        m_loans.Vars(h, "ISCONSE", vb::Variant(false));
        m_loans.Vars(h, "ISRINNO", vb::Variant(false));
        return Flow::Next;
    case 2:
        if (v.FlagAllegato)
            ShowMessage("Opera consegnata con allegato" +
                            (v.Allegato.empty() ? std::string() : ": " + v.Allegato) +
                            "\r\nVerificarne la presenza",
                        mb::Exclamation, "Attenzione");
        if (!XInv().empty() && LabelAsked()) {
            if (!labelQuestion("RICONSEGNA CON STAMPA ETICHETTA?", "RICONSEGNA NON EFFETTUATA"))
                return abandon();
        } else if (ask && !Question("CONFERMI LA RICONSEGNA?", "RICONSEGNA NON EFFETTUATA"))
            return abandon();
        break;
    case 12:
        if (ask && !Question("CONFERMI CHE L'OPERA DEVE ESSERE RICOMPRATA?",
                             "OPERA DA RICOMPRARE NON SEGNALATA"))
            return abandon();
        break;
    case 3:
        if (ask && !Question("CONFERMI L'ANNULLAMENTO?", "ANNULLAMENTO NON EFFETTUATO"))
            return abandon();
        break;
    case 4:
        rinno = true;
        break;
    case 15:
        if (ask && !Question("CONFERMI IL SALVATAGGIO?", "SALVATAGGIO NON EFFETTUATO"))
            return abandon();
        break;
    case 7:
        if (ask && !Question("CONFERMI IL DEPOSITO?", "DEPOSITO NON EFFETTUATO")) return abandon();
        break;
    default:
        break;
    }
    m_loans.Vars(h, "ISCONSE", vb::Variant(conse));
    m_loans.Vars(h, "ISRINNO", vb::Variant(rinno));
    m_loans.DatiRic(h, MakeBuf());
    ShowWaitMessage(std::string("Operazione in corso..."));
    std::int16_t permissive = Vars().Permissive;
    const std::string r = m_loans.MovOpera(h, Vars().TipoAction, Vars().Unk, permissive);
    Vars().Permissive = permissive;
    ShowWaitMessage();
    const std::string action = GetParam(r, "ACTION");
    const std::string msg = GetParam(r, "MSG");
    if (r.find("#INV#") != std::string::npos) SetXInv(GetParam(r, "INV"));
    if (action == "OK") {
        Vars().Unk = 0;
        if (label) {
            PrintLabel(msg);
        } else if (m_loans.Vars(h, "NEWINV").ToBool()) {
            Message(msg);
        } else {
            Beep();
            if (scaf != 2 && !msg.empty()) ShowWaitMessage(msg, 2);
        }
        if (scaf != 2) Message(GetParam(r, "WARNING"), 48);
        const std::string option = ActOption();
        if (option == "LOAN3" || option == "LOAN8" || option == "LOAN9" || option == "LOAN16" ||
            option == "LOAN17")
            return Flow::Next;
        EndStep();
        return Flow::Ended;
    }
    if (action == "STOP")
        Message(msg, 16);
    else if (action != "UNDO")
        Beep();
    return abandon();
}

LoanDesk::Flow LoanDesk::FollowUp() {
    LoanVars& v = Vars();
    std::string h = ActHandle();
    const int step = v.ActStep;
    if (step == 7 || step == 8) {
        std::string r;
        if (v.TipoAction == 14) {
            r = m_loans.SetPrenoA(h, v.Unk, static_cast<std::int16_t>(step == 7 ? 12 : 13));
        } else if (v.TipoAction == 16) {
            r = m_loans.Sollecita(h, v.Unk, {}, static_cast<std::int16_t>(step == 7 ? 12 : 13));
        } else if (v.TipoAction == 13 && step == 7) {
            r = m_loans.SetPrenoD(h, false, false, v.Unk);
            Message(GetParam(r, "MSG"));
            if (GetParam(r, "ACTION") == "OK") {
                Vars().Unk = 0;
                EndStep();
                return Flow::Ended;
            }
            Vars().ActStep = 3;
            return Flow::Again;
        } else {
            EndStep();
            return Flow::Ended;
        }
        if (ErrState().SavedNumber != 0) {
            EndStep();
            return Flow::Ended;
        }
        if (step == 7) return Flow::Next;
        Message(GetParam(r, "MSG"));
        const std::string a = GetParam(r, "ACTION");
        if (a == "DOAGAIN") {
            Vars().ActStep--;
            return Flow::Again;
        }
        if (a == "OK") {
            Vars().Unk = 0;
            EndStep();
            return Flow::Ended;
        }
        Vars().ActStep = 3;
        return Flow::Again;
    }
    EndStep();
    return Flow::Ended;
}

LoanDesk::Flow LoanDesk::BatchAction(int step) {
    LoanVars& v = Vars();
    std::string h = ActHandle();
    const bool reminders = ActOption() == "LOAN11";
    const auto my = static_cast<std::int16_t>(step == 3 ? 12 : 13);
    const std::string r =
        reminders ? m_loans.Sollecita(h, v.Unk, {}, my) : m_loans.SetPrenoA(h, v.Unk, my);
    if (step == 3) {
        if (ErrState().SavedNumber != 0) {
            EndStep();
            return Flow::Ended;
        }
        return Flow::Next;
    }
    Message(GetParam(r, "MSG"));
    const std::string a = GetParam(r, "ACTION");
    if (a == "DOAGAIN") {
        Vars().ActStep--;
        return Flow::Again;
    }
    if (a == "OK") Vars().Unk = 0;
    EndStep();
    return Flow::Ended;
}

LoanDesk::Flow LoanDesk::Reprint() {
    const int answer =
        ShowMessage("Stampa locale?", mb::YesNoCancel | mb::Question | mb::DefaultButton2);
    if (answer == mb::IdCancel) {
        EndStep();
        return Flow::Ended;
    }
    std::string h = ActHandle();
    const std::string r = m_loans.PrintSche(
        h, Vars().Unk, {}, static_cast<std::int16_t>(answer == mb::IdYes ? 10 : 9));
    Message(GetParam(r, "MSG"));
    EndStep();
    return Flow::Ended;
}

LoanDesk::Flow LoanDesk::StepOf(const std::string& option, int step) {
    LoanVars& v = Vars();
    const LoanParmsRecord& p = LoanParms();
    const std::string library = "#IDBIB#" + p.CODBIB + "#";
    auto startMessage = [&] {
        DoMessage("PREMERE INVIO PER INIZIARE", "START");
        HidePanels();
        m_panelTag.clear();
        DoMessage();
        MainPicAlline();
        EndWait();
        return Flow::Wait;
    };
    auto ended = [&] {
        EndStep();
        return Flow::Ended;
    };
    auto slipWith = [&](std::int16_t action) {
        Vars().TipoAction = action;
        return Slip();
    };
    // Operations that start from the patron or the item (return, renewal,
    // deposit and its return).
    auto itemOrPatron = [&](const char* byInv, const char* byCod, std::int16_t action,
                            bool followUp) -> Flow {
        switch (step) {
        case 1:
            if (p.P_GESUTE)
                GetCod3();
            else {
                SetXCod({});
                GetInv();
            }
            return Flow::Wait;
        case 2:
            if (m_panelTag == "INV") {
                if (XInv().empty()) {
                    v.ActStep = 1;
                    SetXCod({});
                    GetCod3();
                    return Flow::Wait;
                }
                return ShowList(byInv, "#INV#" + XInv() + "#");
            }
            if (!XCod().empty()) return ShowList(byCod, "#COD#" + XCod() + "#");
            v.ActStep = 1;
            GetInv();
            return Flow::Wait;
        case 3:
            return ReadMovement();
        case 4:
            return Collocation();
        case 5:
            return slipWith(action);
        case 6:
            return Execute();
        default:
            return followUp ? FollowUp() : ended();
        }
    };
    if (option == "LOAN0") {
        switch (step) {
        case 1:
            GetCod3();
            return Flow::Wait;
        case 2:
            if (v.FlagInCatalogo) {
                const std::string a = Test_Coll();
                if (a == "OK") return Flow::Next;
                if (a == "STOP") return ended();
                return Flow::Wait;
            }
            ClearScheda(false);
            if (ShowGuide() == "STOP") return ended();
            return Flow::Wait;
        case 3:
            return slipWith(11);
        default:
            return ended();
        }
    }
    if (option == "LOAN1" || option == "LOAN4") {
        const bool cancel = option == "LOAN4";
        switch (step) {
        case 1:
            if (p.P_NOBID)
                GetCod3();
            else
                GetCod("COD2");
            return Flow::Wait;
        case 2:
            if (v.NumRic == 0)
                return ShowList(cancel ? "QDFLOAN4_1" : "QDFLOAN1_1", "#COD#" + XCod() + "#");
            return ShowList(cancel ? "QDFLOAN4_2" : "QDFLOAN1_2",
                            "#NUM#" + std::to_string(v.NumRic) + "#");
        case 3:
            return ReadMovement();
        case 4:
            return cancel ? slipWith(3) : Collocation();
        case 5:
            return cancel ? Execute() : slipWith(1);
        case 6:
            return cancel ? ended() : Execute();
        default:
            return ended();
        }
    }
    if (option == "LOAN2") {
        switch (step) {
        case 1:
            GetCod3();
            return Flow::Wait;
        case 2:
            // This site's managed shelving asks the shelf mark first.
            GetColl(SiteIs("VESCARA") && p.TIPO_GEST ? "ASKSEGNA" : "");
            return Flow::Wait;
        case 3:
            if (XInv().empty() && v.Coll.empty()) {
                GetColl2();
                return Flow::Wait;
            }
            return Collocation();
        case 4:
            v.tipo = "2";
            return slipWith(1);
        default:
            return ended();
        }
    }
    if (option == "LOAN3") return itemOrPatron("QDFLOAN3_2", "QDFLOAN3_1", 2, true);
    if (option == "LOAN5") return itemOrPatron("QDFLOAN5_2", "QDFLOAN5_1", 4, false);
    if (option == "LOAN6") return itemOrPatron("QDFLOAN6_2", "QDFLOAN6_1", 7, false);
    if (option == "LOAN7") return itemOrPatron("QDFLOAN7_2", "QDFLOAN7_1", 8, false);
    if (option == "LOAN8" || option == "LOAN9") {
        switch (step) {
        case 1:
            if (option == "LOAN8")
                GetCod3();
            else
                GetInv();
            return Flow::Wait;
        case 2:
            // The enquiries nested with F11 and F12 add the patron's name and
            // telephone to each movement, in their own order.
            if (option == "LOAN8")
                return ShowList(ActSlot() == 2 ? PatronEnquiryQuery : "QDFLOAN8_1",
                                "#COD#" + XCod() + "#");
            return ShowList(ActSlot() == 3 ? ItemEnquiryQuery : "QDFLOAN9_1",
                            "#INV#" + XInv() + "#");
        case 3:
            return ReadMovement();
        case 4:
            return Collocation();
        case 5:
            return slipWith(9);
        case 6:
            return Execute();
        default:
            return FollowUp();
        }
    }
    if (option == "LOAN10" || option == "LOAN11") {
        switch (step) {
        case 1:
            return startMessage();
        case 2:
            if (option == "LOAN10") {
                if (!SlotInList(1)) {
                    std::string h = ActHandle();
                    m_loans.CtrlPreno(h);
                }
                return ShowList("SQLPRENO", library);
            }
            return ShowList("SQLSOLLECITI", library);
        case 3:
        case 4:
            return BatchAction(step);
        default:
            return ended();
        }
    }
    if (option == "LOAN12" || option == "LOAN16" || option == "LOAN17") {
        switch (step) {
        case 1:
            return startMessage();
        case 2:
            return ShowList(
                option == "LOAN12" ? "SQLANOMALIE"
                : option == "LOAN16"
                    ? (SiteIs("DURAN") || SiteIs("ESKA") ? "QDFLOAN116_1" : "QDFLOAN16_1")
                    : "SQLPRENOEST",
                library);
        case 3:
            return ReadMovement();
        case 4:
            return Collocation();
        case 5:
            if (option == "LOAN12") return slipWith(OneOf(v.tipo, "1278") ? 3 : 2);
            return slipWith(option == "LOAN16" ? 15 : 1);
        case 6:
            return Execute();
        default:
            return option == "LOAN12" ? ended() : FollowUp();
        }
    }
    if (option == "LOAN14") {
        switch (step) {
        case 1:
            return startMessage();
        case 2:
            return ShowList("QDFLOAN14_1", "#IDBIB#" + p.CODBIB + "#DATE#" +
                                               NormDate(vb::Variant(vb::Date{vb::Today()})) + "#");
        case 3:
            return Reprint();
        default:
            return ended();
        }
    }
    return ended();
}

} // namespace kora::desk
