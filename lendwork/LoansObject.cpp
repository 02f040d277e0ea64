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
#include <cstdint>
#include <limits>
#include <optional>

namespace kora::lendwork {

namespace {

std::vector<LoansObject*>& LivingList() {
    static std::vector<LoansObject*> objects;
    return objects;
}

// The arguments of one call, each by reference, checked as the typed
// parameters of the member would check them.
class Args {
public:
    Args(std::vector<vb::Variant*>& args, std::size_t required, std::size_t most) : m_args(args) {
        if (args.size() > most) com::RaiseAutomationError(com::ErrWrongArguments);
        for (std::size_t i = 0; i < required; ++i)
            if (i >= args.size() || args[i]->IsMissing())
                com::RaiseAutomationError(com::ErrWrongArguments);
    }
    bool Given(std::size_t i) const { return i < m_args.size() && !m_args[i]->IsMissing(); }
    vb::Variant& At(std::size_t i) { return *m_args[i]; }

    std::string Text(std::size_t i) {
        const vb::Variant& v = *m_args[i];
        if (v.IsObject() || v.IsArray() || v.IsError()) vb::Raise(13);
        if (v.IsNull()) vb::Raise(94);
        return v.ToString();
    }
    std::optional<std::string> OptText(std::size_t i) {
        if (!Given(i)) return std::nullopt;
        return Text(i);
    }
    std::int16_t Int(std::size_t i) {
        const vb::Variant& v = *m_args[i];
        if (v.IsObject() || v.IsArray() || v.IsError() || (v.IsString() && !v.IsNumeric()))
            vb::Raise(13);
        if (v.IsNull()) vb::Raise(94);
        return v.ToInt();
    }
    std::int32_t Long(std::size_t i) {
        const vb::Variant& v = *m_args[i];
        if (v.IsObject() || v.IsArray() || v.IsError() || (v.IsString() && !v.IsNumeric()))
            vb::Raise(13);
        if (v.IsNull()) vb::Raise(94);
        return v.ToLong();
    }
    bool OptBool(std::size_t i, bool fallback) {
        if (!Given(i)) return fallback;
        const vb::Variant& v = *m_args[i];
        if (v.IsObject() || v.IsArray()) vb::Raise(13);
        return v.ToBool();
    }
    vb::Variant OptValue(std::size_t i, const vb::Variant& fallback) {
        return Given(i) ? *m_args[i] : fallback;
    }
    // Writes a by-reference argument back to the caller.
    void Put(std::size_t i, vb::Variant value) {
        if (i < m_args.size()) *m_args[i] = std::move(value);
    }

private:
    std::vector<vb::Variant*>& m_args;
};

vb::Variant Integer(std::int32_t value) {
    return vb::Variant(static_cast<std::int16_t>(value));
}

vb::Variant Flag(bool value) {
    return Integer(value ? -1 : 0);
}

} // namespace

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
    LivingList().push_back(this);
    DefineMembers();
}

LoansObject::~LoansObject() {
    ShutDown();
    // The engine's own release runs its shutdown once more, which finds
    // nothing left and writes its line again.
    IgnoreErrors([&] { m_loans.reset(); });
}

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
    MakeCurrent(*this);
    ComponentState& state = State();
    state.ProfileName = ReadIni("USERS", "LENDWORK", "", DbIni());
    if (state.ProfileName.empty()) state.ProfileName = ReadIni("USERS", "DEFAULT", "", DbIni());
    state.GroupName = ReadIni("GROUPS", state.ProfileName, "", DbIni());
    if (state.GroupName.empty()) state.GroupName = ReadIni("GROUPS", "DEFAULT", "", DbIni());
    StationGroup() = state.GroupName;
}

void LoansObject::ShutDown() {
    const bool wasCurrent = CurrentLoans() == m_loans.get();
    IgnoreErrors([&] { m_loans->ShutDown(); });
    if (m_living) {
        m_living = false;
        auto& living = LivingList();
        living.erase(std::remove(living.begin(), living.end(), this), living.end());
    }
    ComponentState& state = State();
    // The desk windows go on calling an object that is still there.
    if (wasCurrent) {
        LoansObject* next = nullptr;
        for (LoansObject* other : LivingList())
            if (other->Engine().Connected()) next = other;
        if (next) {
            MakeCurrent(*next);
        } else {
            SetCurrentLoans(nullptr);
            state.CatalogueObject.reset();
        }
    }
    if (!LoanDb()) SetCurrentDbObj(nullptr);
    if (LivingList().empty()) {
        state.CatalogueObject.reset();
        IgnoreErrors([&] { PublishWaitObjectHook()(nullptr); });
        state.WaitObject.reset();
        StationGroup().clear();
    }
}

void LoansObject::DefineMembers() {
    using V = vb::Variant;
    using A = std::vector<vb::Variant*>;
    kora::Loans& e = *m_loans;

    Define("ErrNumber", com::PropertyGet, [&e](A& a) {
        Args args(a, 0, 0);
        return Integer(e.ErrNumber);
    });
    Define("ErrNumber", com::PropertyLet, [&e](A& a) {
        Args args(a, 1, 1);
        e.ErrNumber = args.Int(0);
        return V();
    });
    Define("ErrDescription", com::PropertyGet, [&e](A& a) {
        Args args(a, 0, 0);
        return V(e.ErrDescription);
    });
    Define("ErrDescription", com::PropertyLet, [&e](A& a) {
        Args args(a, 1, 1);
        e.ErrDescription = args.Text(0);
        return V();
    });
    Define("ErrSource", com::PropertyGet, [&e](A& a) {
        Args args(a, 0, 0);
        return V(e.ErrSource);
    });
    Define("ErrSource", com::PropertyLet, [&e](A& a) {
        Args args(a, 1, 1);
        e.ErrSource = args.Text(0);
        return V();
    });
    Define("qObj", com::PropertyGet, [&e](A& a) {
        Args args(a, 0, 0);
        return V(e.qObj);
    });
    Define("qObj", com::PropertyLet | com::PropertySet, [&e](A& a) {
        Args args(a, 1, 1);
        const V& value = args.At(0);
        if (!value.IsObject()) vb::Raise(13);
        e.qObj = value.ToObject();
        return V();
    });
    Define("ShowUser", com::Method, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        e.ShowUser(h, args.Text(1));
        args.Put(0, V(h));
        return V();
    });
    Define("Posse", com::PropertyLet, [&e](A& a) {
        Args args(a, 3, 3);
        std::string h = args.Text(0);
        e.Posse(h, args.Int(1), args.Text(2));
        args.Put(0, V(h));
        return V();
    });
    Define("EndLoans", com::Method, [&e](A& a) {
        Args args(a, 1, 1);
        std::string h = args.Text(0);
        e.EndLoans(h);
        args.Put(0, V(h));
        return V();
    });
    Define("ClearLoans", com::Method, [&e](A& a) {
        Args args(a, 1, 1);
        std::string h = args.Text(0);
        e.ClearLoans(h);
        args.Put(0, V(h));
        return V();
    });
    Define("LastError", com::Method, [&e](A& a) {
        Args args(a, 3, 3);
        std::int32_t number = 0;
        std::string description, source;
        e.LastError(number, description, source);
        const bool narrow = number >= std::numeric_limits<std::int16_t>::min() &&
                            number <= std::numeric_limits<std::int16_t>::max();
        args.Put(0, narrow ? Integer(number) : V(number));
        args.Put(1, V(description));
        args.Put(2, V(source));
        return V();
    });
    Define("SaveQLibri", com::Method, [&e](A& a) {
        Args args(a, 3, 4);
        std::string h = args.Text(0);
        e.SaveQLibri(h, args.Int(1), args.Int(2), args.OptBool(3, false));
        args.Put(0, V(h));
        return V();
    });
    Define("SetPrenoD", com::Method, [&e](A& a) {
        Args args(a, 1, 4);
        std::string h = args.Text(0);
        const bool immediate = args.OptBool(1, false);
        const bool noFind = args.OptBool(2, false);
        const std::int32_t unk = args.Given(3) ? args.Long(3) : 0;
        V result(e.SetPrenoD(h, immediate, noFind, unk));
        args.Put(0, V(h));
        return result;
    });
    Define("GetFrm", com::Method, [&e](A& a) {
        Args args(a, 1, 1);
        e.GetFrm(args.Text(0));
        return V();
    });
    Define("GetSale", com::Method, [&e](A& a) {
        Args args(a, 1, 1);
        std::string h = args.Text(0);
        V result(e.GetSale(h));
        args.Put(0, V(h));
        return result;
    });
    Define("GetColls", com::Method, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        V result(e.GetColls(h, args.Int(1)));
        args.Put(0, V(h));
        return result;
    });
    Define("ReadPGen", com::Method, [&e](A& a) {
        Args args(a, 0, 0);
        return Integer(e.ReadPGen());
    });
    Define("SearchQLibri", com::Method, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        V result = Flag(e.SearchQLibri(h, args.Text(1)));
        args.Put(0, V(h));
        return result;
    });
    Define("InitLoans", com::Method, [&e](A& a) {
        Args args(a, 0, 1);
        return V(e.InitLoans(args.OptText(0)));
    });
    Define("ShortDispo", com::Method, [&e](A& a) {
        Args args(a, 1, 3);
        std::string h = args.Text(0);
        V result(e.ShortDispo(h, args.OptText(1).value_or(""), args.OptText(2).value_or("")));
        args.Put(0, V(h));
        return result;
    });
    Define("ShutDown", com::Method, [this](A& a) {
        Args args(a, 0, 0);
        ShutDown();
        return V();
    });
    Define("TestUteCod", com::Method, [&e](A& a) {
        Args args(a, 1, 3);
        std::string h = args.Text(0);
        V result(e.TestUteCod(h, args.OptText(1), args.OptText(2)));
        args.Put(0, V(h));
        return result;
    });
    for (const char* name : {"TestDispo", "TestPausa", "TestCodBib"}) {
        const std::string member = name;
        Define(member, com::Method, [&e, member](A& a) {
            Args args(a, 1, 1);
            std::string h = args.Text(0);
            V result;
            if (member == "TestDispo")
                result = V(e.TestDispo(h));
            else if (member == "TestPausa")
                result = V(e.TestPausa(h));
            else
                result = V(e.TestCodBib(h));
            args.Put(0, V(h));
            return result;
        });
    }
    Define("TestColl", com::Method, [&e](A& a) {
        Args args(a, 3, 3);
        std::string h = args.Text(0);
        const std::string coll = args.Text(1);
        std::string inv = args.Text(2);
        V result;
        try {
            ErrClear();
            h = e.InitLoans(h);
            result = Flag(e.Context(h).TestColl(coll, inv));
        } catch (...) {
            ErrSaveCurrent("TestColl");
            ErrRaise();
            throw;
        }
        args.Put(0, V(h));
        args.Put(2, V(inv));
        return result;
    });
    Define("TestInv", com::Method, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        const std::string inv = args.Text(1);
        V result;
        try {
            ErrClear();
            h = e.InitLoans(h);
            result = Flag(e.Context(h).TestInv(inv));
        } catch (...) {
            ErrSaveCurrent("TestInv");
            ErrRaise();
            throw;
        }
        args.Put(0, V(h));
        return result;
    });
    Define("PartsInv", com::Method, [&e](A& a) {
        Args args(a, 0, 0);
        return V(e.PartsInv());
    });
    Define("FormatInv", com::Method, [&e](A& a) {
        Args args(a, 1, 1);
        // The parts come as one text each: an array of texts, or one text
        // with the parts separated by TAB.
        std::vector<std::string> parts;
        const V& buffer = args.At(0);
        if (buffer.IsObject() || buffer.IsNull()) vb::Raise(13);
        std::string whole = buffer.ToString();
        std::size_t from = 0;
        while (true) {
            const std::size_t tab = whole.find('\t', from);
            parts.push_back(whole.substr(from, tab == std::string::npos ? tab : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        V result(e.FormatInv(parts));
        std::string back;
        for (std::size_t i = 0; i < parts.size(); ++i)
            back += (i ? "\t" : "") + parts[i];
        args.Put(0, V(back));
        return result;
    });
    Define("TestSegna", com::Method, [&e](A& a) {
        Args args(a, 1, 5);
        std::string h = args.Text(0);
        bool noRigid = args.OptBool(3, false);
        V result(e.TestSegna(h, args.OptText(1).value_or(""), args.OptText(2).value_or(""), noRigid,
                             args.OptText(4).value_or("")));
        args.Put(0, V(h));
        if (args.Given(3)) args.Put(3, V(noRigid));
        return result;
    });
    Define("TestDatiRic", com::Method, [&e](A& a) {
        Args args(a, 1, 2);
        std::string h = args.Text(0);
        V result(e.TestDatiRic(h, args.OptText(1)));
        args.Put(0, V(h));
        return result;
    });
    Define("TestMaxNumRic", com::Method, [&e](A& a) {
        Args args(a, 1, 3);
        std::string h = args.Text(0);
        bool prenoObb = args.OptBool(1, false);
        std::int16_t permissive = args.Given(2) ? args.Int(2) : 0;
        V result(e.TestMaxNumRic(h, prenoObb, permissive));
        args.Put(0, V(h));
        if (args.Given(1)) args.Put(1, V(prenoObb));
        if (args.Given(2)) args.Put(2, V(permissive));
        return result;
    });
    Define("UpDateTotals", com::Method, [&e](A& a) {
        Args args(a, 4, 7);
        std::string h = args.Text(0);
        e.UpDateTotals(h, args.Text(1), args.Text(2), args.Text(3), args.OptValue(4, V()),
                       args.OptValue(5, V(1)), args.OptValue(6, V(0)));
        args.Put(0, V(h));
        return V();
    });
    Define("VisNre", com::Method, [&e](A& a) {
        Args args(a, 3, 3);
        std::string h = args.Text(0);
        V result(e.VisNre(h, args.Text(1), args.Text(2)));
        args.Put(0, V(h));
        return result;
    });
    Define("CommitRequest", com::Method, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        V result(e.CommitRequest(h, args.Int(1)));
        args.Put(0, V(h));
        return result;
    });
    Define("MovOpera", com::Method, [&e](A& a) {
        Args args(a, 3, 4);
        std::string h = args.Text(0);
        const std::int16_t action = args.Int(1);
        const std::int32_t unk = args.Long(2);
        const std::int16_t permissive = args.Given(3) ? args.Int(3) : 0;
        V result(e.MovOpera(h, action, unk, permissive));
        args.Put(0, V(h));
        return result;
    });
    Define("StpScheda", com::Method, [&e](A& a) {
        Args args(a, 1, 1);
        std::string h = args.Text(0);
        V result = Flag(e.StpScheda(h));
        args.Put(0, V(h));
        return result;
    });
    Define("ReadMovim", com::Method, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        V result(e.ReadMovim(h, args.Long(1)));
        args.Put(0, V(h));
        return result;
    });
    Define("SetPrenoA", com::Method, [&e](A& a) {
        Args args(a, 2, 4);
        std::string h = args.Text(0);
        const std::int32_t unk = args.Long(1);
        const std::int16_t action = args.Given(2) ? args.Int(2) : 0;
        V result(e.SetPrenoA(h, unk, action, args.OptValue(3, V::Nothing())));
        args.Put(0, V(h));
        return result;
    });
    Define("CtrlPreno", com::Method, [&e](A& a) {
        Args args(a, 1, 1);
        std::string h = args.Text(0);
        e.CtrlPreno(h);
        args.Put(0, V(h));
        return V();
    });
    Define("Sollecita", com::Method, [&e](A& a) {
        Args args(a, 2, 5);
        std::string h = args.Text(0);
        const std::int32_t unk = args.Long(1);
        const std::string set = args.OptText(2).value_or("");
        const std::int16_t action = args.Given(3) ? args.Int(3) : 0;
        V result(e.Sollecita(h, unk, set, action, args.OptValue(4, V())));
        args.Put(0, V(h));
        return result;
    });
    Define("PrintSche", com::Method, [&e](A& a) {
        Args args(a, 2, 4);
        std::string h = args.Text(0);
        const std::int32_t unk = args.Long(1);
        const std::string set = args.OptText(2).value_or("");
        const std::int16_t action = args.Given(3) ? args.Int(3) : 0;
        V result(e.PrintSche(h, unk, set, action));
        args.Put(0, V(h));
        return result;
    });
    Define("OpenDatabase", com::Method, [this](A& a) {
        Args args(a, 0, 3);
        const V nome = args.OptValue(0, V::Missing());
        if (nome.IsObject() || nome.IsArray()) vb::Raise(13);
        OpenDatabase(nome, args.OptValue(1, V::Missing()), args.OptValue(2, V::Missing()));
        return V();
    });
    Define("OpenUser", com::Method, [&e](A& a) {
        Args args(a, 0, 0);
        e.OpenUser();
        return V();
    });
    Define("OpenMovim", com::Method, [&e](A& a) {
        Args args(a, 0, 0);
        e.OpenMovim();
        return V();
    });
    Define("OpenTables", com::Method, [&e](A& a) {
        Args args(a, 0, 0);
        e.OpenTables();
        return V();
    });
    Define("GestBuffer", com::PropertyGet, [&e](A& a) {
        Args args(a, 1, 1);
        std::string h = args.Text(0);
        V result(e.GestBuffer(h));
        args.Put(0, V(h));
        return result;
    });
    Define("GestBuffer", com::PropertyLet, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        e.GestBuffer(h, args.Text(1));
        args.Put(0, V(h));
        return V();
    });
    Define("LoanOption", com::PropertyGet, [&e](A& a) {
        Args args(a, 1, 1);
        std::string h = args.Text(0);
        V result(e.LoanOption(h));
        args.Put(0, V(h));
        return result;
    });
    Define("LoanOption", com::PropertyLet, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        e.LoanOption(h, args.Text(1));
        args.Put(0, V(h));
        return V();
    });
    Define("DatiRic", com::PropertyGet, [&e](A& a) {
        Args args(a, 1, 1);
        std::string h = args.Text(0);
        V result(e.DatiRic(h));
        args.Put(0, V(h));
        return result;
    });
    Define("DatiRic", com::PropertyLet, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        e.DatiRic(h, args.Text(1));
        args.Put(0, V(h));
        return V();
    });
    Define("Vars", com::PropertyGet, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        V result = e.Vars(h, args.Text(1));
        args.Put(0, V(h));
        return result;
    });
    Define("Vars", com::PropertyLet, [&e](A& a) {
        Args args(a, 3, 3);
        std::string h = args.Text(0);
        e.Vars(h, args.Text(1), args.At(2));
        args.Put(0, V(h));
        return V();
    });
    Define("PosseBuf", com::Method, [&e](A& a) {
        Args args(a, 2, 2);
        std::string h = args.Text(0);
        e.PosseBuf(h, args.Int(1));
        args.Put(0, V(h));
        return V();
    });
    Define("LoanExecute", com::Method, [this, &e](A& a) {
        Args args(a, 3, 3);
        std::string h = args.Text(0);
        const std::string info = args.Text(1);
        const std::int16_t occ = args.Int(2);
        Revive();
        MakeCurrent(*this);
        V result = Integer(e.LoanExecute(h, info, occ));
        args.Put(0, V(h));
        return result;
    });
    Define("LoanShow", com::Method, [this, &e](A& a) {
        Args args(a, 1, 3);
        std::string h = args.Text(0);
        const std::optional<std::string> option = args.OptText(1);
        const std::optional<std::string> caption = args.OptText(2);
        Revive();
        MakeCurrent(*this);
        V result = Integer(e.LoanShow(h, option, caption));
        args.Put(0, V(h));
        return result;
    });
    Define("LoanClose", com::Method, [&e](A& a) {
        Args args(a, 1, 1);
        e.LoanClose(args.Text(0));
        return V();
    });
    Define("NumPartsInv", com::Method, [&e](A& a) {
        Args args(a, 0, 0);
        return Integer(e.NumPartsInv());
    });
    Define("Test", com::Method, [&e](A& a) {
        Args args(a, 0, 0);
        e.Test();
        return V();
    });
}

} // namespace kora::lendwork
