/*
 * Offers the loan engine's members to by-name callers and keeps the state its objects share in
 * step. Members is a table whose rows give a name, the call kinds, an argument string and a
 * lambda; DefineMembers registers each row, and a call builds a MemberCall that checks and
 * converts the arguments, runs the lambda, then writes arguments back. Objects enter the living
 * list when made and leave it at ShutDown. OpenDatabase, LoanExecute and LoanShow make their
 * object the current one, ShutDown passes that role to another connected object, and the last one
 * to go clears the shared state.
 */
#include "lendwork/LoansObject.h"

#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/engine/User.h"
#include "common/ErrorChain.h"
#include "common/IgnoreErrors.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "data/access/RecordLayerServices.h"
#include "lendwork/Component.h"
#include "platform/vb/Error.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace kora::lendwork {

namespace {

std::vector<LoansObject*>& LivingList() {
    static std::vector<LoansObject*> objects;
    return objects;
}

// Narrows to 16 bits without a range check, so a number that may be wider has to be tested first,
// as LastError does.
vb::Variant Integer(std::int32_t value) {
    return vb::Variant(static_cast<std::int16_t>(value));
}

vb::Variant Flag(bool value) {
    return Integer(value ? -1 : 0);
}

// A test of the handle's context, its errors saved under the member's name.
template <class Call, class Body> vb::Variant InContext(Call& c, const char* member, Body body) {
    try {
        ErrClear();
        // InitLoans may return another handle than the one passed; storing it in argument 0, which
        // both rows using this helper mark T, sends it back to the caller.
        c.Text(0) = c.e.InitLoans(c.Text(0));
        return Flag(body(c.e.Context(c.Text(0))));
    } catch (...) {
        // Must run inside the handler, while the exception is still current. The bare throw serves
        // if ErrRaise returns.
        ErrSaveCurrent(member);
        ErrRaise();
        throw;
    }
}

} // namespace

// The arguments of one call, each by reference, read as the member's row
// says: a count outside the row is 450, a text or number that is none is
// 13, a Null where a value is needed 94. What the call changes in a
// capital argument goes back to the caller after it returns.
class MemberCall {
public:
    // Makes one slot for each letter of the row, checks the count, then reads the values. The
    // variants behind args must outlive the call, since WriteBack stores through them.
    MemberCall(LoansObject& object, const Member& member, std::vector<vb::Variant*>& args)
        : self(object), e(object.Engine()), m_args(args) {
        for (const char* k = member.args; *k; ++k)
            if (*k != '|') m_slots.push_back(Slot{*k, {}});
        // Letters before the bar are required. Tii|f has four slots and three required ones: two
        // or five arguments give 450, and so does a missing value among the first three. A row
        // without a bar requires all of its letters.
        const char* bar = std::strchr(member.args, '|');
        const std::size_t required =
            bar ? static_cast<std::size_t>(bar - member.args) : m_slots.size();
        if (args.size() > m_slots.size()) com::RaiseAutomationError(com::ErrWrongArguments);
        for (std::size_t i = 0; i < required; ++i)
            if (i >= args.size() || args[i]->IsMissing())
                com::RaiseAutomationError(com::ErrWrongArguments);
        // An optional argument not given keeps its slot's default: empty text, 0, False or
        // Missing.
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (Given(i)) Read(m_slots[i], *args[i]);
    }

    LoansObject& self;
    kora::Loans& e;
    vb::Variant result;

    bool Given(std::size_t i) const { return i < m_args.size() && !m_args[i]->IsMissing(); }
    std::string& Text(std::size_t i) { return m_slots.at(i).text; }
    std::optional<std::string> OptText(std::size_t i) {
        if (!Given(i)) return std::nullopt;
        return Text(i);
    }
    std::int16_t& Int(std::size_t i) { return m_slots.at(i).integer; }
    std::int32_t& Long(std::size_t i) { return m_slots.at(i).wide; }
    bool& Flag(std::size_t i) { return m_slots.at(i).flag; }
    vb::Variant& Value(std::size_t i) { return m_slots.at(i).value; }
    vb::Variant ValueOr(std::size_t i, const vb::Variant& fallback) {
        return Given(i) ? Value(i) : fallback;
    }

    // Runs after the member has returned normally, so a call that throws leaves the caller's
    // arguments as they were. Capital slots are written whether or not they changed; omitted ones
    // are skipped. With the row TtT, arguments 0 and 2 go back and 1 does not.
    void WriteBack() {
        for (std::size_t i = 0; i < m_slots.size(); ++i) {
            Slot& slot = m_slots[i];
            if (!std::isupper(static_cast<unsigned char>(slot.kind)) || !Given(i)) continue;
            switch (slot.kind) {
            case 'T':
                *m_args[i] = vb::Variant(slot.text);
                break;
            case 'I':
                *m_args[i] = vb::Variant(slot.integer);
                break;
            case 'L':
                *m_args[i] = vb::Variant(slot.wide);
                break;
            case 'F':
                *m_args[i] = vb::Variant(slot.flag);
                break;
            default:
                *m_args[i] = slot.value;
                break;
            }
        }
    }

private:
    struct Slot {
        char kind;
        std::string text;
        std::int16_t integer = 0;
        std::int32_t wide = 0;
        bool flag = false;
        // Missing rather than Empty, so a lambda that hands on an omitted value still shows it as
        // omitted, as OpenDatabase needs.
        vb::Variant value = vb::Variant::Missing();
    };

    static void Read(Slot& slot, const vb::Variant& v) {
        switch (std::tolower(static_cast<unsigned char>(slot.kind))) {
        case 't':
            if (v.IsObject() || v.IsArray() || v.IsError()) vb::Raise(13);
            if (v.IsNull()) vb::Raise(94);
            slot.text = v.ToString();
            break;
        case 'i':
        case 'l':
            // The text 12 passes as a number, while abc gives 13. The object, array and error
            // tests come before the Null test.
            if (v.IsObject() || v.IsArray() || v.IsError() || (v.IsString() && !v.IsNumeric()))
                vb::Raise(13);
            if (v.IsNull()) vb::Raise(94);
            if (slot.kind == 'i' || slot.kind == 'I')
                slot.integer = v.ToInt();
            else
                slot.wide = v.ToLong();
            break;
        case 'f':
            if (v.IsObject() || v.IsArray()) vb::Raise(13);
            slot.flag = v.ToBool();
            break;
        case 'o':
            if (!v.IsObject()) vb::Raise(13);
            slot.value = v;
            break;
        default:
            slot.value = v;
            break;
        }
    }

    std::vector<vb::Variant*>& m_args;
    std::vector<Slot> m_slots;
};

ComponentState& State() {
    static ComponentState& state = *new ComponentState();
    return state;
}

const std::vector<LoansObject*>& LivingObjects() {
    return LivingList();
}

Hook<void(std::shared_ptr<vb::Object>)>& PublishWaitObjectHook() {
    static Hook<void(std::shared_ptr<vb::Object>)> hook;
    return hook;
}

// The engine, its catalogue object and the database are switched together; changing one alone
// would leave the desk windows working with parts of two objects.
void MakeCurrent(LoansObject& object) {
    SetCurrentLoans(&object.Engine());
    State().CatalogueObject = object.Engine().qObj;
    SetCurrentDbObj(LoanDb().get());
}

LoansObject::LoansObject() {
    // The engine's own start: the id, the engine form id and the host mode.
    m_loans = std::make_unique<kora::Loans>();
    m_id = LoanFormId();
    // Not trapped: without the wait window there is no object.
    std::shared_ptr<vb::Object> wait = com::createObject("WaitObj.Wait");
    State().WaitObject = wait;
    PublishWaitObjectHook()(wait);
    m_living = true;
    // Joins the list after the wait object exists: if that creation throws, the destructor does
    // not run, and an earlier entry would stay as a dangling pointer.
    LivingList().push_back(this);
    DefineMembers();
}

LoansObject::~LoansObject() {
    ShutDown();
    // The engine's own release runs its shutdown once more, which finds
    // nothing left and writes its line again.
    IgnoreErrors([&] { m_loans.reset(); });
}

// Lets an object be used again after ShutDown. It goes to the end of the list, so it then counts
// as the newest.
void LoansObject::Revive() {
    if (m_living) return;
    m_living = true;
    LivingList().push_back(this);
}

void LoansObject::OpenDatabase(const vb::Variant& nome, const vb::Variant& onlyParms,
                               const vb::Variant& exclusive) {
    Revive();
    const std::string name = nome.IsMissing() || nome.IsNull() ? std::string() : nome.ToString();
    const bool only = !onlyParms.IsMissing() && onlyParms.ToBool();
    const bool excl = !exclusive.IsMissing() && exclusive.ToBool();
    if (LoanDb()) {
        // Opened earlier by this or another object: its settings first, then
        // the shared opening finds the database there.
        MakeCurrent(*this);
    }
    m_loans->OpenDatabase(name, only, excl);
    // Repeated after opening, because the database and the catalogue object may have been set only
    // by that call.
    MakeCurrent(*this);
    ComponentState& state = State();
    // The profile is the LENDWORK entry of USERS, or DEFAULT when that is empty. Its name is then
    // the key in GROUPS, again with DEFAULT as the fallback.
    state.ProfileName = ReadIni("USERS", "LENDWORK", "", DbIni());
    if (state.ProfileName.empty()) state.ProfileName = ReadIni("USERS", "DEFAULT", "", DbIni());
    state.GroupName = ReadIni("GROUPS", state.ProfileName, "", DbIni());
    if (state.GroupName.empty()) state.GroupName = ReadIni("GROUPS", "DEFAULT", "", DbIni());
    StationGroup() = state.GroupName;
}

void LoansObject::ShutDown() {
    // Asked before the engine shuts down, since that may change which engine is current.
    const bool wasCurrent = CurrentLoans() == m_loans.get();
    // A failure here is swallowed so that the list and shared state below are still put right.
    IgnoreErrors([&] { m_loans->ShutDown(); });
    // ShutDown runs twice when a client calls it and then releases the object; the second pass
    // finds nothing to remove.
    if (m_living) {
        m_living = false;
        auto& living = LivingList();
        living.erase(std::remove(living.begin(), living.end(), this), living.end());
    }
    ComponentState& state = State();
    // The desk windows go on calling an object that is still there.
    if (wasCurrent) {
        LoansObject* next = nullptr;
        // The loop does not stop at the first match, so the connected object added last wins: of
        // A, B and C with C not connected, B takes over.
        for (LoansObject* other : LivingList())
            if (other->Engine().Connected()) next = other;
        if (next) {
            MakeCurrent(*next);
        } else {
            SetCurrentLoans(nullptr);
            state.CatalogueObject.reset();
        }
    }
    // With the database closed, the current pointer must not be left pointing at it.
    if (!LoanDb()) SetCurrentDbObj(nullptr);
    // With no object left, the shared state goes too. The hook hears nullptr before the wait
    // object is released, so the wait routines let go of it first.
    if (LivingList().empty()) {
        state.CatalogueObject.reset();
        IgnoreErrors([&] { PublishWaitObjectHook()(nullptr); });
        state.WaitObject.reset();
        StationGroup().clear();
    }
}

void LoansObject::DefineMembers() {
    // One name may have several rows, told apart by their kinds, such as ErrNumber for reading and
    // for setting.
    for (const Member& member : Members())
        Define(member.name, member.kinds, [this, &member](std::vector<vb::Variant*>& args) {
            // The row may be captured by reference because the table is static. A call follows a
            // fixed order: arguments in, member, arguments back, result.
            MemberCall call(*this, member, args);
            member.call(call);
            call.WriteBack();
            return call.result;
        });
}

// Argument letters: t text, i 16 bit, l 32 bit, f flag, o object, v any value; a capital goes back
// to the caller, and letters after the bar are optional. The index a lambda uses is the letter's
// position without the bar, so a change to a row's string must be matched in its lambda. Rows that
// set a property take the new value last, as LoanOption does with Tt.
const std::vector<Member>& LoansObject::Members() {
    using V = vb::Variant;
    using C = MemberCall;
    constexpr int Get = com::PropertyGet, Let = com::PropertyLet, Set = com::PropertySet,
                  Method = com::Method;
    static const std::vector<Member> members = {
        {"ErrNumber", Get, "", [](C& c) { c.result = Integer(c.e.ErrNumber); }},
        {"ErrNumber", Let, "i", [](C& c) { c.e.ErrNumber = c.Int(0); }},
        {"ErrDescription", Get, "", [](C& c) { c.result = V(c.e.ErrDescription); }},
        {"ErrDescription", Let, "t", [](C& c) { c.e.ErrDescription = c.Text(0); }},
        {"ErrSource", Get, "", [](C& c) { c.result = V(c.e.ErrSource); }},
        {"ErrSource", Let, "t", [](C& c) { c.e.ErrSource = c.Text(0); }},
        {"qObj", Get, "", [](C& c) { c.result = V(c.e.qObj); }},
        {"qObj", Let | Set, "o", [](C& c) { c.e.qObj = c.Value(0).ToObject(); }},
        {"ShowUser", Method, "Tt", [](C& c) { c.e.ShowUser(c.Text(0), c.Text(1)); }},
        {"Posse", Let, "Tit", [](C& c) { c.e.Posse(c.Text(0), c.Int(1), c.Text(2)); }},
        {"EndLoans", Method, "T", [](C& c) { c.e.EndLoans(c.Text(0)); }},
        {"ClearLoans", Method, "T", [](C& c) { c.e.ClearLoans(c.Text(0)); }},
        {"LastError", Method, "VVV",
         [](C& c) {
             // The engine fills a 32 bit number. 70000 goes back as a Long and 5 as an Integer,
             // because narrowing the first would change it.
             std::int32_t number = 0;
             std::string description, source;
             c.e.LastError(number, description, source);
             const bool narrow = number >= std::numeric_limits<std::int16_t>::min() &&
                                 number <= std::numeric_limits<std::int16_t>::max();
             c.Value(0) = narrow ? Integer(number) : V(number);
             c.Value(1) = V(description);
             c.Value(2) = V(source);
         }},
        {"SaveQLibri", Method, "Tii|f",
         [](C& c) { c.e.SaveQLibri(c.Text(0), c.Int(1), c.Int(2), c.Flag(3)); }},
        {"SetPrenoD", Method, "T|ffl",
         [](C& c) { c.result = V(c.e.SetPrenoD(c.Text(0), c.Flag(1), c.Flag(2), c.Long(3))); }},
        {"GetFrm", Method, "t", [](C& c) { c.e.GetFrm(c.Text(0)); }},
        {"GetSale", Method, "T", [](C& c) { c.result = V(c.e.GetSale(c.Text(0))); }},
        {"GetColls", Method, "Ti", [](C& c) { c.result = V(c.e.GetColls(c.Text(0), c.Int(1))); }},
        {"ReadPGen", Method, "", [](C& c) { c.result = Integer(c.e.ReadPGen()); }},
        {"SearchQLibri", Method, "Tt",
         [](C& c) { c.result = Flag(c.e.SearchQLibri(c.Text(0), c.Text(1))); }},
        {"InitLoans", Method, "|t", [](C& c) { c.result = V(c.e.InitLoans(c.OptText(0))); }},
        {"ShortDispo", Method, "T|tt",
         [](C& c) { c.result = V(c.e.ShortDispo(c.Text(0), c.Text(1), c.Text(2))); }},
        {"ShutDown", Method, "", [](C& c) { c.self.ShutDown(); }},
        {"TestUteCod", Method, "T|tt",
         [](C& c) { c.result = V(c.e.TestUteCod(c.Text(0), c.OptText(1), c.OptText(2))); }},
        {"TestDispo", Method, "T", [](C& c) { c.result = V(c.e.TestDispo(c.Text(0))); }},
        {"TestPausa", Method, "T", [](C& c) { c.result = V(c.e.TestPausa(c.Text(0))); }},
        {"TestCodBib", Method, "T", [](C& c) { c.result = V(c.e.TestCodBib(c.Text(0))); }},
        {"TestColl", Method, "TtT",
         [](C& c) {
             c.result = InContext(c, "TestColl", [&](kora::User& context) {
                 return context.TestColl(c.Text(1), c.Text(2));
             });
         }},
        {"TestInv", Method, "Tt",
         [](C& c) {
             c.result = InContext(c, "TestInv",
                                  [&](kora::User& context) { return context.TestInv(c.Text(1)); });
         }},
        {"PartsInv", Method, "", [](C& c) { c.result = V(c.e.PartsInv()); }},
        {"FormatInv", Method, "V",
         [](C& c) {
             // The parts come as one text each: an array of texts, or one text
             // with the parts separated by TAB.
             std::vector<std::string> parts;
             const V& buffer = c.Value(0);
             if (buffer.IsObject() || buffer.IsNull()) vb::Raise(13);
             std::string whole = buffer.ToString();
             std::size_t from = 0;
             // A, TAB, B gives two parts; empty text gives one empty part.
             while (true) {
                 const std::size_t tab = whole.find('\t', from);
                 parts.push_back(whole.substr(from, tab == std::string::npos ? tab : tab - from));
                 if (tab == std::string::npos) break;
                 from = tab + 1;
             }
             // The join below comes after this call, so that changes FormatInv makes to the parts
             // are sent back.
             V result(c.e.FormatInv(parts));
             std::string back;
             for (std::size_t i = 0; i < parts.size(); ++i)
                 back += (i ? "\t" : "") + parts[i];
             c.Value(0) = V(back);
             c.result = result;
         }},
        {"TestSegna", Method, "T|ttFt",
         [](C& c) {
             c.result = V(c.e.TestSegna(c.Text(0), c.Text(1), c.Text(2), c.Flag(3), c.Text(4)));
         }},
        {"TestDatiRic", Method, "T|t",
         [](C& c) { c.result = V(c.e.TestDatiRic(c.Text(0), c.OptText(1))); }},
        {"TestMaxNumRic", Method, "T|FI",
         [](C& c) { c.result = V(c.e.TestMaxNumRic(c.Text(0), c.Flag(1), c.Int(2))); }},
        {"UpDateTotals", Method, "Tttt|vvv",
         [](C& c) {
             // Omitted trailing arguments become Empty, 1 and 0.
             c.e.UpDateTotals(c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.ValueOr(4, V()),
                              c.ValueOr(5, V(1)), c.ValueOr(6, V(0)));
         }},
        {"VisNre", Method, "Ttt",
         [](C& c) { c.result = V(c.e.VisNre(c.Text(0), c.Text(1), c.Text(2))); }},
        {"CommitRequest", Method, "Ti",
         [](C& c) { c.result = V(c.e.CommitRequest(c.Text(0), c.Int(1))); }},
        {"MovOpera", Method, "Til|i",
         [](C& c) { c.result = V(c.e.MovOpera(c.Text(0), c.Int(1), c.Long(2), c.Int(3))); }},
        {"StpScheda", Method, "T", [](C& c) { c.result = Flag(c.e.StpScheda(c.Text(0))); }},
        {"ReadMovim", Method, "Tl",
         [](C& c) { c.result = V(c.e.ReadMovim(c.Text(0), c.Long(1))); }},
        {"SetPrenoA", Method, "Tl|iv",
         [](C& c) {
             c.result =
                 V(c.e.SetPrenoA(c.Text(0), c.Long(1), c.Int(2), c.ValueOr(3, V::Nothing())));
         }},
        {"CtrlPreno", Method, "T", [](C& c) { c.e.CtrlPreno(c.Text(0)); }},
        {"Sollecita", Method, "Tl|tiv",
         [](C& c) {
             c.result =
                 V(c.e.Sollecita(c.Text(0), c.Long(1), c.Text(2), c.Int(3), c.ValueOr(4, V())));
         }},
        {"PrintSche", Method, "Tl|ti",
         [](C& c) { c.result = V(c.e.PrintSche(c.Text(0), c.Long(1), c.Text(2), c.Int(3))); }},
        {"OpenDatabase", Method, "|vvv",
         [](C& c) {
             // A slot of kind v accepts objects and arrays, so the name is tested here. An omitted
             // one is Missing and passes.
             if (c.Value(0).IsObject() || c.Value(0).IsArray()) vb::Raise(13);
             c.self.OpenDatabase(c.Value(0), c.Value(1), c.Value(2));
         }},
        {"OpenUser", Method, "", [](C& c) { c.e.OpenUser(); }},
        {"OpenMovim", Method, "", [](C& c) { c.e.OpenMovim(); }},
        {"OpenTables", Method, "", [](C& c) { c.e.OpenTables(); }},
        {"GestBuffer", Get, "T", [](C& c) { c.result = V(c.e.GestBuffer(c.Text(0))); }},
        {"GestBuffer", Let, "Tt", [](C& c) { c.e.GestBuffer(c.Text(0), c.Text(1)); }},
        {"LoanOption", Get, "T", [](C& c) { c.result = V(c.e.LoanOption(c.Text(0))); }},
        {"LoanOption", Let, "Tt", [](C& c) { c.e.LoanOption(c.Text(0), c.Text(1)); }},
        {"DatiRic", Get, "T", [](C& c) { c.result = V(c.e.DatiRic(c.Text(0))); }},
        {"DatiRic", Let, "Tt", [](C& c) { c.e.DatiRic(c.Text(0), c.Text(1)); }},
        {"Vars", Get, "Tt", [](C& c) { c.result = c.e.Vars(c.Text(0), c.Text(1)); }},
        {"Vars", Let, "Ttv", [](C& c) { c.e.Vars(c.Text(0), c.Text(1), c.Value(2)); }},
        {"PosseBuf", Method, "Ti", [](C& c) { c.e.PosseBuf(c.Text(0), c.Int(1)); }},
        {"LoanExecute", Method, "Tti",
         [](C& c) {
             // The desk windows call the current engine, so this object has to be living and
             // current before the engine starts its work.
             c.self.Revive();
             MakeCurrent(c.self);
             c.result = Integer(c.e.LoanExecute(c.Text(0), c.Text(1), c.Int(2)));
         }},
        {"LoanShow", Method, "T|tt",
         [](C& c) {
             c.self.Revive();
             MakeCurrent(c.self);
             c.result = Integer(c.e.LoanShow(c.Text(0), c.OptText(1), c.OptText(2)));
         }},
        {"LoanClose", Method, "t", [](C& c) { c.e.LoanClose(c.Text(0)); }},
        {"NumPartsInv", Method, "", [](C& c) { c.result = Integer(c.e.NumPartsInv()); }},
        {"Test", Method, "", [](C& c) { c.e.Test(); }},
    };
    return members;
}

} // namespace kora::lendwork
