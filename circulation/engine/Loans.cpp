/*
 * Offers the loan engine to clients through text handles, each naming a User context held in
 * m_contexts. Nearly every call passes through OnContext, which opens the database and makes the
 * context if needed, runs the work on it, and saves and raises a failure under the call's own
 * name. The database, record sets and parameters are shared by the whole process and counted in
 * g_sharedUsers, so ShutDown releases them only when no connected object is left. RunDesk shows a
 * modal window on a handle's context and drops both when it ends.
 */
#include "circulation/engine/Loans.h"

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanQueries.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/PatronPasswords.h"
#include "circulation/engine/ShelfGuide.h"
#include "common/DatabaseLog.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/PasswordHash.h"
#include "common/Passwords.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/definition/DbOpen.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Not owned here: GetFrm points it at a window held in m_deskWindows.
DeskWindow* g_loanFrm = nullptr;
// The Loans objects that work on the engine's shared state (its database,
// sets and parameters): it is released with the last of them, so one
// object's shutdown never pulls it from under the others.
int g_sharedUsers = 0;
// True while the database in LoanDb() is one the engine opened itself.
bool g_engineOpenedDb = false;

[[noreturn]] void Fail(const std::string& message) {
    vb::Raise(ErrGeneral, {}, message);
}

// A client may open the sets before it opens the database.
DbObj& OpenedDb() {
    if (!LoanDb()) Fail("Db non inizializzato");
    return *LoanDb();
}

} // namespace

Loans::Loans() {
    m_serviceId = std::to_string(UniqueTick());
    LoanFormId() = m_serviceId;
    // The main program has to set its own mode before the first Loans is made; otherwise the
    // engine takes its host for an outside client.
    if (LoanHostMode() == 0) LoanHostMode() = HostOutside;
    ++m_useCount;
    SetCurrentLoans(this);
    InstallLoanMessages();
    InstallBuiltInLoanQueries();
}

Loans::~Loans() {
    if (--m_useCount <= 0) ShutDown();
    // Only the object made last clears the pointer. When an older one goes, the newer stays
    // current.
    if (CurrentLoans() == this) SetCurrentLoans(nullptr);
}

// Called before OpenDatabase, this spares it a path, since it opens a file only when LoanDb() is
// empty. The database is not marked here as opened by the engine, and ShutDown closes only one so
// marked.
void Loans::ShareDatabase(const DbObjRef& db) {
    LoanDb() = db;
}

// Handles differ only by their letters, not by case. Every lookup in m_contexts and m_deskWindows
// must go through this key, or "Desk1" and "DESK1" would become two entries.
std::string Loans::Key(const std::string& handle) {
    return vb::UCase(handle);
}

bool Loans::HasContext(const std::string& handle) const {
    return m_contexts.count(Key(handle)) != 0;
}

// The reference stays good while other contexts are added, because the map holds pointers. It ends
// when EndLoans or ShutDown drops the context.
User& Loans::Context(const std::string& handle) {
    auto it = m_contexts.find(Key(handle));
    if (it == m_contexts.end()) Fail("Contesto di prestito sconosciuto");
    return *it->second;
}

template <class F>
auto Loans::OnContext(const char* errorName, std::string& handle, F&& work, bool clearError) {
    try {
        if (clearError) ErrClear();
        // The handle is written back before the work runs. A client that passes an empty one gets
        // its new name, and work that calls another method with the same handle reaches the same
        // context.
        handle = InitLoans(handle);
        return work(Context(handle));
    } catch (...) {
        ErrSaveCurrent(errorName);
        ErrRaise();
        throw;
    }
}

// ---- Contexts -------------------------------------------------------------------

std::string Loans::InitLoans(const std::optional<std::string>& id) {
    try {
        ErrClear();
        std::string key = id.value_or(std::string());
        // No path is given here, so this succeeds only if a database is already in LoanDb(), put
        // there by ShareDatabase or by another object's opening. Otherwise OpenDatabase fails with
        // "Nome non indicato."
        if (!m_connected) OpenDatabase();
        // A client may name its own contexts: a text not known yet makes a
        // new context under that very text. The contexts live in the
        // client's own process, so a handle guards nothing.
        if (key.empty() || !HasContext(key)) {
            // Checked before the context is made, so a refusal leaves nothing in the map.
            RequireLoanSets();
            auto context = std::make_unique<User>();
            // A tick a client already took as its own name is passed over.
            if (key.empty()) {
                key = context->ID;
                while (HasContext(key))
                    key = std::to_string(UniqueTick());
            }
            // The context keeps the client's spelling while the map uses the upper-cased key:
            // "Desk1" is stored under "DESK1".
            context->ID = key;
            m_contexts.emplace(Key(key), std::move(context));
        }
        return key;
    } catch (...) {
        ErrSaveCurrent("InitLoans");
        ErrRaise();
        throw;
    }
}

// An empty or unknown handle is not an error and is left as it stands. A known one is cleared, so
// passing it again starts a new context. A desk window under the same handle is not closed here.
void Loans::EndLoans(std::string& handle) {
    ErrClear();
    if (handle.empty() || !HasContext(handle)) return;
    m_contexts.erase(Key(handle));
    handle.clear();
}

void Loans::ClearLoans(std::string& handle) {
    OnContext("ClearLoans", handle, [](User& user) { user.ClearLoans(); });
}

// Does not go through OnContext, which would begin by clearing the error it is asked for. A client
// should read it before making another call.
void Loans::LastError(std::int32_t& number, std::string& description, std::string& source) const {
    number = ErrState().SavedNumber;
    description = ErrState().Description;
    source = ErrState().Source;
}

// ---- Parameters and sets ---------------------------------------------------------

std::int16_t Loans::ReadPGen() {
    if (!LoanDb()) {
        try {
            // Raised and caught on the spot so that the error is saved under this method's name,
            // as with the other calls.
            Fail("Db non inizializzato");
        } catch (...) {
            ErrSaveCurrent("ReadPGen");
            ErrRaise();
        }
    }
    ReadLibraryParameters(*LoanDb());
    return 0;
}

// The path and the exclusive flag count only when no database is there yet; with one in LoanDb()
// both are ignored. The call can be repeated: the parameters and rules are read again each time,
// but the sets are opened only by an object not yet connected.
void Loans::OpenDatabase(const std::optional<std::string>& nome, bool onlyParms, bool exclusive) {
    try {
        ErrClear();
        if (!LoanDb()) {
            m_ownDb = true;
            const std::string path = nome.value_or(std::string());
            if (path.empty()) Fail("Nome non indicato.");
            auto db = std::make_shared<DbObj>();
            db->OpenDataBase(path, exclusive);
            LoanDb() = db;
            // Set only after the file has opened, so ShutDown never tries to close a database that
            // failed to open.
            g_engineOpenedDb = true;
        }
        // Must come before OpenTables, which looks at the parameters to decide what to open.
        ReadPGen();
        ReadLoanRules(*LoanDb());
        // After an opening with onlyParms the object counts as connected, so a later full call
        // does not open the sets. OpenUser, OpenMovim and OpenTables must then be called by hand.
        if (!onlyParms && !m_connected) {
            OpenUser();
            OpenMovim();
            OpenTables();
            // The inventory set is required, because ReadInvParts takes the parts from its table's
            // index.
            if (!LoanSet("INV").IsOpen()) Fail("Tabella di controllo inventari mancante");
            ReadInvParts();
            // A station that stopped on a failure leaves its temporary
            // queries in the shared database.
            IgnoreErrors([&] { RemoveStaleTemporaryQueries(*LoanDb()); });
        } else if (onlyParms && !m_connected) {
            m_onlyParms = true;
        }
        // Counted once per object and only when everything above has worked. ShutDown relies on
        // the pair of flag and count to take off exactly what was added.
        if (!m_connected) ++g_sharedUsers;
        m_connected = true;
    } catch (...) {
        ErrSaveCurrent("OpenDataBase");
        const std::string line =
            std::to_string(ErrState().SavedNumber) + ": " + ErrState().Description;
        // Undoes a partial opening. With other objects still connected, the shared sets and
        // database stay. If this object was already connected, its contexts and windows go as
        // well.
        ShutDown();
        WriteLog(line, true);
        ErrRaise();
        throw;
    }
}

// One of the three calls that complete an opening made with the parameters alone. InitLoans
// refuses new contexts on such an object until the INV set is open.
void Loans::OpenUser() {
    try {
        OpenLoanSet(OpenedDb(), "USERS", "CODICE");
    } catch (...) {
        ErrSaveCurrent("OpenUser");
        ErrRaise();
    }
}

void Loans::OpenMovim() {
    try {
        OpenLoanSet(OpenedDb(), "MOVIM", "CODICE UTENTE");
    } catch (...) {
        ErrSaveCurrent("OpenMovim");
        ErrRaise();
    }
}

void Loans::OpenTables() {
    try {
        DbObj& db = OpenedDb();
        const LoanParmsRecord& p = LoanParms();
        OpenLoanSet(db, "COLL", "SEGNATURA");
        OpenLoanSet(db, "MSG", "CODICE");
        OpenLoanSet(db, "INV", "INVENTARIO");
        OpenLoanSet(db, "BIB", "CODICE");
        OpenLoanSet(db, "TIP", "CODICE");
        // The parameters must have been read by now: P_GENINV decides whether INVG is opened at
        // all, and TIPO_GEST chooses between SEGNATURA and INVENTARIO for BOOK.
        if (p.P_GENINV) OpenLoanSet(db, "INVG", "INVENTARIO");
        OpenLoanSet(db, "BOOK", p.TIPO_GEST ? "SEGNATURA" : "INVENTARIO");
        OpenLoanSet(db, "COUNTERS", "CODBIB");
        OpenLoanSet(db, "LOANSSTAT", "");
        // Opened by hand after the parameters alone: the inventory's parts
        // come with its set.
        if (!m_partsRead && LoanSet("INV").IsOpen()) ReadInvParts();
    } catch (...) {
        ErrSaveCurrent("OpenTables");
        ErrRaise();
    }
}

// Does nothing until the COLL set is open with a mask and a database is present, so it has to be
// called after OpenTables. ShutDown releases the binding if it still belongs to that mask.
void Loans::BindLoanGuide() {
    CirculationSet& coll = LoanSet("COLL");
    if (coll.IsOpen() && coll.Mask && LoanDb()) BindSegnaHook()(*LoanDb(), coll.Handle, *coll.Mask);
}

// The parts of an inventory number are the fields of the INVENTARIO index, in index order.
// PartsInv describes them and FormatInv expects its values in that same order, so a change to the
// index changes both.
void Loans::ReadInvParts() {
    CirculationSet& inv = LoanSet("INV");
    dao::IndexPtr index = LoanDb()->WorkDb()->TableDefs(inv.Table)->Indexes("INVENTARIO");
    m_invPartNames.clear();
    for (int i = 0; i < index->Fields().Count(); ++i)
        m_invPartNames.push_back(index->Fields(i)->Name());
    m_partsRead = true;
}

// Only an object opened with the parameters alone is refused; a full opening has already made sure
// of the INV set.
void Loans::RequireLoanSets() const {
    if (m_onlyParms && !LoanSet("INV").IsOpen())
        Fail("Archivi dei prestiti non aperti: il database \xE8 aperto con i soli parametri "
             "(OnlyParms); aprirli con OpenUser, OpenMovim e OpenTables");
}

std::int16_t Loans::NumPartsInv() const {
    // Traps nothing, as before: the run-time error, with a text that says why.
    if (!m_partsRead) {
        const std::string why = m_onlyParms
                                    ? "il database \xE8 aperto con i soli parametri (OnlyParms); "
                                      "aprire gli archivi con OpenTables"
                                : m_connected ? "archivi dei prestiti non aperti"
                                              : "database non aperto (OpenDatabase)";
        // Raised without ErrSaveCurrent, so LastError does not learn of it from here. 9 is the
        // Visual Basic run-time error for a subscript out of range.
        vb::Raise(9, "NumPartsInv", "Parti dell'inventario non lette: " + why);
    }
    return static_cast<std::int16_t>(m_invPartNames.size());
}

// Answers one line per part, ended by CR LF, with label, default, length and type parted by tabs.
// Before the parts have been read the answer is the empty text, where NumPartsInv would raise an
// error.
std::string Loans::PartsInv() {
    try {
        ErrClear();
        std::string text;
        CirculationSet& inv = LoanSet("INV");
        for (const std::string& name : m_invPartNames) {
            MaskField* m = MaskFieldOf(inv, name);
            // A field of the index without a counterpart in the set's mask cannot be described, so
            // the whole call fails rather than skip a part.
            if (!m) vb::Raise(5);
            text += m->FieldLabel + "\t" + m->Default() + "\t" + std::to_string(m->FieldLen) +
                    "\t" + std::to_string(m->FldType) + "\r\n";
        }
        return text;
    } catch (...) {
        ErrSaveCurrent("PartsInv");
        ErrRaise();
        throw;
    }
}

// Takes one value per part, as many as NumPartsInv answers, checks each against its own mask,
// joins them and checks the whole against INVMASK. The first value that fails ends the call with
// an error that names the part.
std::string Loans::FormatInv(std::vector<std::string>& bufInv) {
    try {
        ErrClear();
        if (!m_partsRead || bufInv.size() != m_invPartNames.size()) Fail("Errore nei parametri");
        CirculationSet& inv = LoanSet("INV");
        std::string result;
        for (std::size_t i = 0; i < m_invPartNames.size(); ++i) {
            MaskField* m = MaskFieldOf(inv, m_invPartNames[i]);
            if (!m) vb::Raise(5);
            // A part that its own mask rejects is an error, never an empty number.
            if (m->FieldFormat > 0 && ApplyMask(bufInv[i], m->MaskFormat) != 0)
                vb::Raise(ErrFieldFormat, {}, "Inventario: " + m->FieldLabel + " non valido");
            result += FitLeft(bufInv[i], m->FieldLen);
        }
        // Trimmed once, on the joined number: blanks at the two ends go, while those between parts
        // keep the later parts in their columns.
        result = vb::Trim(vb::UCase(result));
        // Keeps the number as it was composed, for the error text and to notice a mask that turns
        // a filled number into an empty one. A number that was empty from the start is not refused
        // by that second test.
        const std::string composed = result;
        if (ApplyMask(result, "INVMASK") != 0 || (result.empty() && !composed.empty()))
            vb::Raise(ErrFieldFormat, {}, "Inventario " + composed + " non valido");
        return result;
    } catch (...) {
        ErrSaveCurrent("FormatInv");
        ErrRaise();
        throw;
    }
}

// Can run more than once, and on an object that never connected. Windows and contexts go first
// because they work on the shared sets, and the steps that may fail are wrapped so that the rest
// still runs.
void Loans::ShutDown() {
    ErrLockGuard quiet;
    // Dropped before the windows are destroyed, so it never points at one that is gone. It is
    // shared, so a window chosen through another object is forgotten too.
    g_loanFrm = nullptr;
    IgnoreErrors(
        [&] { WriteLog("LOAN SHUTDOWN : FORMS OPEN=" + std::to_string(m_deskWindows.size())); });
    m_deskWindows.clear();
    m_contexts.clear();
    // Only a connected object was counted, and the flag is cleared with the count, so a second
    // call takes nothing off again.
    if (m_connected) {
        m_connected = false;
        --g_sharedUsers;
    }
    // With two connected objects the first shutdown brings the count from 2 to 1 and the shared
    // state stays; the second brings it to 0 and releases it.
    if (g_sharedUsers <= 0) {
        g_sharedUsers = 0;
        IgnoreErrors([&] {
            // Only a binding that is still the engine's is released.
            CirculationSet& coll = LoanSet("COLL");
            // Must run before CloseLoanSets, because it needs the mask of the COLL set.
            if (coll.Mask && SegnaBoundToHook()(*coll.Mask)) ReleaseSegnaHook()();
        });
        ParmTesCollection().Clear();
        ParmSaleCollection().Clear();
        CloseLoanSets();
        // A database that came through ShareDatabase belongs to whoever shared it: it is neither
        // shut down nor taken out of LoanDb().
        if (g_engineOpenedDb && LoanDb()) {
            IgnoreErrors([&] { LoanDb()->ShutDown(); });
            LoanDb().reset();
        }
        g_engineOpenedDb = false;
    }
    m_ownDb = false;
    m_onlyParms = false;
    qObj.reset();
    vb::Err().Clear();
}

int Loans::SharedUsers() {
    return g_sharedUsers;
}

// ---- Work on a context ------------------------------------------------------------

std::string Loans::TestUteCod(std::string& handle, const std::optional<std::string>& cod,
                              const std::optional<std::string>& password) {
    return OnContext("TestUteCod", handle, [&](User& user) {
        // Without a code the context's present user is checked again.
        if (cod) user.Vars("UTECOD", vb::Variant(*cod));
        return user.TestUteCod(password);
    });
}

void Loans::ShowUser(std::string& handle, const std::string& cod) {
    OnContext("ShowUser", handle, [&](User& user) { user.ShowUser(cod); });
}

std::string Loans::GestBuffer(std::string& handle) {
    // The Get and Let prefixes in the error names tell a failed read from a failed write, since
    // both overloads share one method name.
    return OnContext("GetGestBuffer", handle, [](User& user) { return user.GestBuffer; });
}

void Loans::GestBuffer(std::string& handle, const std::string& value) {
    OnContext("LetGestBuffer", handle, [&](User& user) { user.GestBuffer = value; });
}

std::string Loans::LoanOption(std::string& handle) {
    return OnContext("GetLoanOption", handle, [](User& user) { return user.LoanOption; });
}

void Loans::LoanOption(std::string& handle, const std::string& value) {
    OnContext("LetLoanOption", handle, [&](User& user) {
        // CONSIMME follows the option: -1, the Visual Basic True, for LOAN2 and 0 for any other.
        // Setting user.LoanOption directly would leave the two out of step, which is why VisNre
        // sets both.
        user.Vars("CONSIMME", vb::Variant(value == "LOAN2" ? -1 : 0));
        user.LoanOption = value;
    });
}

// Chooses the current line of the buffer, counted from 1: with "A\r\nB" in it, 2 chooses B. Zero
// empties both the buffer and the choice; a negative number empties the choice alone.
void Loans::PosseBuf(std::string& handle, std::int16_t num) {
    OnContext("SetPosseBuf", handle, [&](User& user) {
        if (num != 0) {
            user.PosseBuf(num > 0 ? TokenAt(user.GestBuffer, "\r\n", num) : std::string());
        } else {
            user.GestBuffer.clear();
            user.PosseBuf(std::string());
        }
    });
}

void Loans::Posse(std::string& handle, std::int16_t num, const std::string& value) {
    OnContext("LetPosse", handle, [&](User& user) {
        user.GestBuffer = value;
        // Enters OnContext a second time with the handle the outer call has already filled in, so
        // it works on the same context. With num 0 the value stored just above is cleared again.
        PosseBuf(handle, num);
    });
}

namespace {

// Puts the TitP text before the title once: "Alpha" and "Beta" give "<<Alpha>> Beta". Because it
// looks for the mark first, reading and writing the data again does not add it twice.
void TitleRule(User& user) {
    if (!user.TitP.empty() && !ContainsText(user.Tit, "<<" + user.TitP + ">>"))
        user.Tit = "<<" + user.TitP + ">> " + user.Tit;
}

} // namespace

// Reading changes the context: defaults are filled in and the title may gain its prefix before the
// text is built. The first line holds the tagged fields and the next the answer of AnniSer(1), the
// layout the writing overload takes apart.
std::string Loans::DatiRic(std::string& handle) {
    return OnContext("GetDatiRic", handle, [&](User& user) {
        user.SetDefaults();
        TitleRule(user);
        const std::string line =
            "#COD#" + user.Cod + "#TIPO#" + user.tipo + "#DATA#" + user.Data + "#BID#" + user.Bid +
            "#NAT#" + user.Natura + "#TIT#" + user.Tit + "#AUT#" + user.Aut + "#ANNO#" + user.Anno +
            "#EDIT#" + user.Edit + "#DEW#" + user.Dew + "#TITP#" + user.TitP + "#COLL#" +
            user.Coll() + "#BIB#" + user.CodBib() + "#INV#" + user.Inv() + "#CONSERV#" +
            user.Conserv + "#PROVEN#" + user.Proven + "#ALLEGATO#" + user.Allegato + "#GIORNI#" +
            std::to_string(user.Giorni) + "#NOTE#" + user.Note;
        return line + "\r\n" + user.AnniSer(1) + "\r\n";
    });
}

void Loans::DatiRic(std::string& handle, const std::string& value) {
    OnContext("LetDatiRic", handle, [&](User& user) {
        // Without a CR LF the whole value is the tagged line, and SerInfo gets an empty text.
        const auto cut = value.find("\r\n");
        const std::string line = value.substr(0, cut);
        const std::string rest = cut == std::string::npos ? std::string() : value.substr(cut + 2);
        // A field whose tag is absent is overwritten too, so the client must send the full line
        // and not just what changed. The BIB tag that the reading overload writes is not read
        // here.
        user.Vars("UTECOD", vb::Variant(GetParam(line, "COD")));
        user.tipo = GetParam(line, "TIPO");
        user.Data = GetParam(line, "DATA");
        user.Bid = GetParam(line, "BID");
        const std::string nature = vb::UCase(GetParam(line, "NAT"));
        // Anything other than S, M or SM, an absent tag included, counts as M.
        user.Natura = nature == "S" || nature == "M" || nature == "SM" ? nature : "M";
        user.Tit = GetParam(line, "TIT");
        user.Aut = GetParam(line, "AUT");
        user.Anno = GetParam(line, "ANNO");
        user.Edit = GetParam(line, "EDIT");
        user.Dew = GetParam(line, "DEW");
        user.TitP = GetParam(line, "TITP");
        user.Coll(GetParam(line, "COLL"));
        user.Vars("INV", vb::Variant(GetParam(line, "INV")));
        user.Conserv = GetParam(line, "CONSERV");
        user.Proven = GetParam(line, "PROVEN");
        user.Allegato = GetParam(line, "ALLEGATO");
        // An absent tag means 0 days, but a tag whose text is not a number raises error 13, the
        // type mismatch. The fields assigned above keep their new values in that case.
        if (line.find("#GIORNI#") == std::string::npos) {
            user.Giorni = 0;
        } else {
            const std::string days = GetParam(line, "GIORNI");
            if (!vb::IsNumeric(vb::Variant(days))) vb::Raise(13);
            user.Giorni = vb::CInt(vb::Variant(days));
        }
        user.Note = GetParam(line, "NOTE");
        TitleRule(user);
        user.SerInfo(rest);
    });
}

vb::Variant Loans::Vars(std::string& handle, const std::string& varName) {
    // Names are upper-cased here, so clients may write them in any letter case.
    return OnContext("GetVars", handle, [&](User& user) { return user.Vars(vb::UCase(varName)); });
}

void Loans::Vars(std::string& handle, const std::string& varName, const vb::Variant& value) {
    OnContext("LetVars", handle, [&](User& user) { user.Vars(vb::UCase(varName), value); });
}

// ---- Movements ------------------------------------------------------------------------

std::string Loans::CommitRequest(std::string& handle, std::int16_t tipoAction) {
    return OnContext("CommitRequest", handle,
                     [&](User& user) { return user.CommitRequest(tipoAction); });
}

void Loans::SaveQLibri(std::string& handle, std::int16_t totals, std::int16_t upDateFlag,
                       bool isInternal) {
    OnContext("SaveQLibri", handle, [&](User& user) {
        // The client's flags are numbers in which anything but 0 means true, so both 1 and -1
        // work.
        user.SaveQLibri(totals != 0, upDateFlag != 0, vb::Variant(), isInternal);
    });
}

void Loans::UpDateTotals(std::string& handle, const std::string& bib, const std::string& cod,
                         const std::string& tipo, const vb::Variant& datePre,
                         const vb::Variant& totPre, const vb::Variant& totSoll) {
    OnContext("UpDateTotals", handle,
              [&](User& user) { user.UpDateTotals(bib, cod, tipo, datePre, totPre, totSoll); });
}

std::string Loans::MovOpera(std::string& handle, std::int16_t tipoAction, std::int32_t unk,
                            std::int16_t permissive) {
    return OnContext("MovOpera", handle,
                     [&](User& user) { return user.MovOpera(tipoAction, unk, permissive); });
}

std::string Loans::Sollecita(std::string& handle, std::int32_t unk, const std::string& mySet,
                             std::int16_t myAction, const vb::Variant& var) {
    return OnContext("Sollecita", handle,
                     [&](User& user) { return user.Sollecita(unk, mySet, myAction, var); });
}

// ---- Checks, movements, slips and notices -----------------------------------

std::string Loans::TestDatiRic(std::string& handle, const std::optional<std::string>& bufInfo) {
    // Given data replaces the context's own before the check. This first call may also create the
    // context and fill the handle, which the second then reuses.
    if (bufInfo) DatiRic(handle, *bufInfo);
    return OnContext("TestDatiRic", handle, [](User& user) { return user.TestDatiRic(); });
}

std::string Loans::TestMaxNumRic(std::string& handle, bool& prenoObb, std::int16_t& permissive) {
    return OnContext("TestMaxNumRic", handle,
                     [&](User& user) { return user.TestMaxNumRic(prenoObb, 0, permissive); });
}

std::string Loans::ReadMovim(std::string& handle, std::int32_t unk) {
    return OnContext("ReadMovim", handle, [&](User& user) { return user.ReadMovim(unk); });
}

std::string Loans::TestPausa(std::string& handle) {
    return OnContext("TestPausa", handle, [](User& user) { return user.TestPausa(); });
}

std::string Loans::GetSale(std::string& handle) {
    return OnContext("GetSale", handle, [](User& user) { return user.GetSale(); });
}

std::string Loans::GetColls(std::string& handle, std::int16_t index) {
    return OnContext("GetColls", handle, [&](User& user) { return user.GetColls(index); });
}

std::string Loans::TestCodBib(std::string& handle, const std::string& c) {
    return OnContext("TestCodBib", handle, [&](User& user) { return user.TestCodBib(c); });
}

bool Loans::SearchQLibri(std::string& handle, const std::string& gesKey) {
    return OnContext("SearchQLibri", handle, [&](User& user) { return user.SearchQLibri(gesKey); });
}

std::string Loans::TestDispo(std::string& handle) {
    return OnContext("TestDispo", handle, [](User& user) { return user.TestDispo(); });
}

std::string Loans::ShortDispo(std::string& handle, const std::string& bid,
                              const std::string& gesKey) {
    return OnContext("ShortDispo", handle,
                     [&](User& user) { return user.ShortDispo(bid, gesKey); });
}

std::string Loans::TestSegna(std::string& handle, const std::string& coll, const std::string& inv,
                             bool& noRigid, const std::string& collBib) {
    return OnContext("TestSegna", handle, [&](User& user) {
        return user.TestSegna(coll, inv, noRigid, false, false, collBib);
    });
}

bool Loans::StpScheda(std::string& handle) {
    return OnContext("StpScheda", handle, [](User& user) { return user.StpScheda(); });
}

std::string Loans::SetPrenoD(std::string& handle, bool immediate, bool noFind, std::int32_t unk) {
    return OnContext("SetPrenoD", handle,
                     [&](User& user) { return user.SetPrenoD(immediate, noFind, unk); });
}

void Loans::CtrlPreno(std::string& handle) {
    OnContext("CtrlPreno", handle, [](User& user) { user.CtrlPreno(); });
}

std::string Loans::SetPrenoA(std::string& handle, std::int32_t unk, std::int16_t myAction,
                             const vb::Variant& var) {
    return OnContext("SetPrenoA", handle,
                     [&](User& user) { return user.SetPrenoA(unk, myAction, var); });
}

std::string Loans::PrintSche(std::string& handle, std::int32_t unk, const std::string& mySet,
                             std::int16_t myAction) {
    return OnContext("PrintSche", handle,
                     [&](User& user) { return user.PrintSche(unk, mySet, myAction); });
}

std::string Loans::VisNre(std::string& handle, const std::string& bid,
                          const std::string& posseBuf) {
    return OnContext("VisNre", handle, [&](User& user) {
        // These settings outlast the call: the context keeps the new Bid and stays on LOAN0 with
        // CONSIMME at 0.
        user.Bid = bid;
        user.Vars("CONSIMME", vb::Variant(0));
        user.LoanOption = "LOAN0";
        return user.VisNre(posseBuf);
    });
}

// ---- Desk windows ------------------------------------------------------------------

DeskWindow* Loans::LoanFrm() {
    return g_loanFrm;
}

void Loans::GetFrm(const std::string& handle) {
    auto it = m_deskWindows.find(Key(handle));
    // An empty or unknown handle clears the choice instead of keeping the previous window.
    g_loanFrm = handle.empty() || it == m_deskWindows.end() ? nullptr : it->second.get();
}

// Drops this object's hold on the window only; the context under the same handle lives on until
// EndLoans.
void Loans::LoanClose(const std::string& handle) {
    ErrClear();
    if (handle.empty()) return;
    const int pointer = BeginWait(std::nullopt, true);
    m_deskWindows.erase(Key(handle));
    EndWait(pointer);
}

std::int16_t Loans::RunDesk(const char* errorName, std::string& handle, DeskRequest request,
                            bool passwordChange) {
    std::int16_t answer = -1;
    std::shared_ptr<DeskWindow> window;
    // Guards the cleanup below. When a handle is refused because its window is showing, this stays
    // false, so the running window and its context are not torn down by the second caller.
    bool started = false;
    bool failed = false;
    try {
        BeginWait();
        // A handle whose window is still showing belongs to its caller: a
        // second run is refused and changes nothing.
        if (!handle.empty() && m_deskWindows.count(Key(handle)))
            Fail(std::string("Errore interno: ") + errorName);
        // The password change runs without a desk window, so it works even where none is
        // installed.
        if (!passwordChange && !DeskWindowHook().IsInstalled())
            Fail("Banco prestiti non disponibile");
        handle = InitLoans(handle);
        started = true;
        if (passwordChange) {
            answer = Change_UserPassword() ? -1 : 0;
        } else {
            window = DeskWindowHook()();
            // Entered in the map before it is shown, so GetFrm can find the window while it runs
            // and a second run on the handle is refused. The local pointer keeps it alive even if
            // the entry is erased meanwhile.
            m_deskWindows[Key(handle)] = window;
            request.Handle = handle;
            window->ShowModal(request);
            answer = 0;
        }
    } catch (...) {
        ErrSaveCurrent(errorName);
        failed = true;
    }
    EndWait();
    // Runs after success and failure alike. The context goes even if it existed before the call,
    // and the client's handle comes back empty.
    if (started) {
        ErrLockGuard quiet;
        IgnoreErrors([&] {
            if (window) window->CloseForce();
        });
        window.reset();
        LoanClose(handle);
        EndLoans(handle);
    }
    // What the window itself saved while it ran is its own business.
    if (failed) ErrRaise();
    // 0 after a window has run. A password change answers -1 when it was made and 0 when it was
    // not.
    return answer;
}

std::int16_t Loans::LoanExecute(std::string& handle, const std::string& infoBuf,
                                std::int16_t posseOcc) {
    ErrClear();
    DeskRequest request;
    request.InfoBuf = infoBuf;
    request.PosseOcc = posseOcc;
    request.LoanOption = "LOAN0";
    return RunDesk("LoanExecute", handle, request, false);
}

std::int16_t Loans::LoanShow(std::string& handle, const std::optional<std::string>& loanOption,
                             const std::optional<std::string>& loanCaption) {
    ErrClear();
    const std::string option = loanOption.value_or(std::string());
    if (option.empty()) {
        // Refused before anything is touched: an existing context stays.
        try {
            Fail("Missing LoanOption");
        } catch (...) {
            ErrSaveCurrent("LoanShow");
            ErrRaise();
        }
    }
    DeskRequest request;
    request.LoanOption = option;
    request.MyCaption = loanCaption.value_or(std::string());
    // An absent or empty caption is replaced by the option's own.
    if (request.MyCaption.empty()) request.MyCaption = LoanOptionCaption(option);
    // LOAN15 runs the password change in place of a desk window, so its caption is never used.
    return RunDesk("LoanShow", handle, request, option == "LOAN15");
}

void Loans::Test() {
    // An outside program has no operator to read the box.
    if (LoanHostMode() == HostOutside) return;
    ShowMessage(std::string("TEST") + (qObj ? "False" : "True"));
}

} // namespace kora
