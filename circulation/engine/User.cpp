/*
 * Keeps the state of one loan context consistent while clients fill it piece by piece, directly or
 * through variables addressed by name. Shelf mark, inventory number and holdings line all feed the
 * item's library in BibItem, and the loan parameters decide which of them may set it; CodBib then
 * chooses between that library, the requested one and the default. Clearing a loan ends by filling
 * in defaults and keeps the patron, whose identification is dropped only when a different code is
 * set. The circulation sets must be open before a context is created.
 */
#include "circulation/engine/User.h"

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/PasswordHash.h"
#include "circulation/engine/PatronCode.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextUtilities.h"
#include "data/definition/DbOptions.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Upper-cased so that the comparisons with capital literals below do not depend on how the option
// was typed.
std::string SiteProfile() {
    return vb::UCase(DbOptions().Person);
}

std::string Field(const std::string& line, int n) {
    return vb::Trim(TokenAt(line, "\t", n));
}

// Null and Empty count as 0 here, so a client can reset a numeric or flag variable by assigning
// either.
std::int16_t AsInt(const vb::Variant& value) {
    if (value.IsEmpty() || value.IsNull()) return 0;
    return vb::CInt(value);
}

bool AsFlag(const vb::Variant& value) {
    return AsInt(value) != 0;
}

} // namespace

// Creation fails with an error when the inventory set is not open, because LoadInvKeyFields
// raises. The serial lists start with one blank entry, the same state SerInfo("") leaves.
User::User() {
    ID = std::to_string(UniqueTick());
    m_serAnno = m_serVolume = m_serGiorno = {std::string()};
    m_serUnk = {0};
    LoadInvKeyFields();
}

void User::LoadInvKeyFields() {
    m_invKeyFields.clear();
    CirculationSet& inv = LoanSet("INV");
    DbObjRef db = LoanDb();
    if (!inv.IsOpen() || !db || !db->WorkDb())
        vb::Raise(ErrGeneral, {}, "Tabella di controllo inventari non aperta");
    // The names are kept in the order of the index, which is the order a Seek on it expects its
    // key values in.
    dao::IndexPtr index = db->WorkDb()->TableDefs(inv.Table)->Indexes("INVENTARIO");
    for (int i = 0; i < index->Fields().Count(); ++i)
        m_invKeyFields.push_back(index->Fields(i)->Name());
}

// Resets the request or movement and leaves Cod and the patron's identification alone, so several
// loans can follow for one patron. A new member that belongs to a single loan needs its reset
// here, or its value carries over to the next one.
void User::ClearLoans() {
    m_movStato.clear();
    MovUnk = 0;
    m_movBook = vb::Variant::Null();
    tipo.clear();
    Bid.clear();
    Coll("");
    Inv("");
    Natura.clear();
    Tit.clear();
    Aut.clear();
    Anno.clear();
    Dew.clear();
    TitP.clear();
    Edit.clear();
    Note.clear();
    Data.clear();
    Ora.clear();
    DataRes.clear();
    SerInfo("");
    Conserv.clear();
    Proven.clear();
    Allegato.clear();
    CreatorName.clear();
    m_movPreno = m_preno = m_serChiuso = m_isConse = m_isRinno = m_consImme = m_updateScheda =
        m_allegato = m_qLibriFound = m_dispoFlag = m_scafFlag = m_collAperta = m_segnaFlag =
            m_stampaSlip = false;
    InPosse = false;
    m_newInv = m_volDa = m_volA = m_contaRic = m_contaPre = m_maxPre = 0;
    MovFlags = 0;
    // Must come after Coll("") and Inv(""), since both can put the default library in BibItem.
    // Left empty, it lets CodBib fall through to IDBIB.
    BibItem.clear();
    BibCon.clear();
    BibReq.clear();
    BibTest.clear();
    m_dataFmt.clear();
    ReqNatura.clear();
    m_collHead.clear();
    Sala.clear();
    m_period.clear();
    Control.clear();
    m_collNuova.clear();
    PosseStato.clear();
    m_numRic = 0;
    m_serAnno = m_serVolume = m_serGiorno = {std::string()};
    m_serUnk = {0};
    Giorni = 0;
    m_numVol = 0;
    // What the registration of requests keeps.
    m_serChiusoData.clear();
    m_paga.clear();
    m_tipoMul.clear();
    m_materia.clear();
    m_slipVolume.clear();
    m_multa = 0;
    m_locationSet = false;
    MovLastUpdate = vb::Variant();
    // Comes last because SetDefaults fills only empty fields; run earlier, its values would be
    // wiped by the clearing above.
    SetDefaults();
}

// Values already present are kept, so calling it again is harmless to a request in preparation.
// Only m_dataFmt is recomputed each time, to follow Data.
void User::SetDefaults() {
    if (Sala.empty()) Sala = "1";
    if (Conserv.empty()) Conserv = "1";
    // The origin depends on InCatalogo, so Bid and InPosse must already be settled. Outside the
    // catalogue it is the mask's default for M_PROVEN, and it stays empty when the movement set
    // lacks that field.
    if (Proven.empty()) {
        if (InCatalogo()) {
            Proven = "NAVO";
        } else if (MaskField* m = MaskFieldOf(LoanSet("MOVIM"), "M_PROVEN")) {
            Proven = m->Default();
        }
    }
    if (ReqNatura.empty()) ReqNatura = "M";
    if (Data.empty()) Data = FormatDate(TodayText());
    m_dataFmt = FormatDate(Data);
    if (UteTessera.empty()) UteTessera = "1";
}

// A provisional record has an id made of asterisks over the full width of M_CHIAVE: with a width
// of 10, ten asterisks match and nine do not. The length test keeps an empty Bid from matching
// when the field is missing.
bool User::InProvvisorio() const {
    MaskField* m = MaskFieldOf(LoanSet("MOVIM"), "M_CHIAVE");
    const int length = m ? m->FieldLen : 0;
    return length > 0 && Bid == std::string(static_cast<std::size_t>(length), '*');
}

bool User::InCatalogo() const {
    return (!Bid.empty() && !InProvvisorio()) || InPosse;
}

// Under TIPO_GEST the first word of the shelf mark is the library: "AB 12 C" sets BibItem to "AB",
// and a blank mark sets the default. Otherwise BibItem is left as it was.
void User::Coll(const std::string& value) {
    m_coll = value;
    if (LoanParms().TIPO_GEST) {
        std::string word = TokenAt(vb::Trim(value), " ", 1);
        BibItem = word.empty() ? LoanParms().IDBIB : word;
    }
}

void User::Inv(const std::string& value) {
    m_inv = value;
    const LoanParmsRecord& p = LoanParms();
    // In these cases the library comes from the shelf mark, the record or the holdings line, so
    // only the number is stored.
    if (p.TIPO_GEST || InCatalogo()) return;
    if (!value.empty()) {
        // The number's prefix, as long as the default code, names the library: with IDBIB "AB",
        // "CD000123" gives "CD". An empty number returns to the default but leaves BibReq
        // unchanged.
        BibItem = vb::Left(value, vb::Len(p.IDBIB));
        if (p.TIPO_MULT && SiteProfile() != "SALVENTIA") BibReq = BibItem;
    } else {
        BibItem = p.IDBIB;
    }
}

void User::PosseBuf(const std::string& line) {
    m_posseLine = line;
    // Set before the fields are read because Inv tests it through InCatalogo; with it true, the
    // Inv call below cannot replace the library taken from the line. An empty line only ends the
    // holdings state and leaves the other fields as they were.
    InPosse = !line.empty();
    if (line.empty()) return;
    const LoanParmsRecord& p = LoanParms();
    Control.clear();
    BibItem = Field(line, 1);
    Coll(Field(line, 2));
    m_inv = vb::UCase(Field(line, 3));
    ApplyMask(m_inv, "INVMASK");
    // An alternative library code is rewritten to the main one in both places: with "XYZ" standing
    // for "AB", "XYZ00123" becomes "AB00123". The mask is applied again because the two codes may
    // differ in length.
    if (!p.CODBIBALT.empty() && SameTextTrimmed(BibItem, p.CODBIBALT)) {
        m_inv = p.CODBIB + vb::Mid(m_inv, vb::Len(p.CODBIBALT) + 1);
        BibItem = p.CODBIB;
        ApplyMask(m_inv, "INVMASK");
    }
    Conserv = Field(line, 6);
    ReqNatura = Natura;
    // An empty inventory number is found from the collocation by the item
    // checks, which are not part of this context yet.
    Inv(m_inv);
    PosseStato = DbOptions().NoStatus ? std::string() : Field(line, 5);
}

// Under TIPO_MULT the requested library wins until a holdings line is chosen: BibReq "AB" with
// BibItem "CD" answers "AB", and "CD" once InPosse is true. The profile named here keeps BibReq
// even then.
std::string User::CodBib() const {
    const LoanParmsRecord& p = LoanParms();
    if (!BibReq.empty() && p.TIPO_MULT &&
        (SiteProfile() == "SALVENTIA" || BibItem.empty() || !InPosse))
        return BibReq;
    if (!BibItem.empty()) return BibItem;
    return p.IDBIB;
}

// The TIP table's description takes precedence; a closed table or an unknown code falls back to
// the built-in name.
std::string User::TipoMov(const std::string& tip) const {
    CirculationSet& set = LoanSet("TIP");
    if (set.IsOpen() && SeekLoanSet(set, vb::Variant(tip)))
        return Capitalize(vb::RTrim(MaskValue(set, "T_DESCR").ToString()));
    return Capitalize(MovementStatusName(tip));
}

void User::SerInfo(const std::string& text) {
    m_serAnno.clear();
    m_serVolume.clear();
    m_serGiorno.clear();
    int read = 0;
    for (const std::string& line : vb::Split(text, "\r\n")) {
        // Counts the lines read, not those kept, so a line without a year uses up one of the three
        // places. The three lists grow together and never end up empty, which lets AnniSer check
        // one size for all.
        if (++read > 3) break;
        if (TokenAt(line, "\t", 1).empty()) continue;
        m_serAnno.push_back(TokenAt(line, "\t", 1));
        m_serVolume.push_back(TokenAt(line, "\t", 2));
        m_serGiorno.push_back(TokenAt(line, "\t", 3));
    }
    if (m_serAnno.empty()) m_serAnno = m_serVolume = m_serGiorno = {std::string()};
}

// The index starts at 1. A position out of range and a blank entry both give "", and other entries
// come back in the tabbed form SerInfo reads.
std::string User::AnniSer(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > m_serAnno.size()) return {};
    const auto i = static_cast<std::size_t>(index - 1);
    if (m_serAnno[i].empty() && m_serVolume[i].empty() && m_serGiorno[i].empty()) return {};
    return m_serAnno[i] + "\t" + m_serVolume[i] + "\t" + m_serGiorno[i];
}

// ---- Named variables ---------------------------------------------------------

vb::Variant User::Vars(const std::string& varName) {
    // Only the part before the comma selects the variable; COLLPREFIX and COLLBIB read an entry
    // number after it. A name not handled below answers "" and raises no error.
    const std::string name = TokenAt(varName, ",", 1);
    const LoanParmsRecord& p = LoanParms();
    if (name == "NOINV") {
        // Bit 1 of the movement's flags settles the answer. Without it, the result is false only
        // for nature "M" or "S" with its own ask parameter on, so other natures also give true.
        if (MovFlags & 1) return vb::Variant(true);
        return vb::Variant(!((Natura == "M" && p.P_ASKINVMON) || (Natura == "S" && p.P_ASKINVSER)));
    }
    if (name == "NEWINV") return vb::Variant(m_newInv);
    if (name == "GIODEP") return vb::Variant(p.GIODEP);
    if (name == "GIOPRE") {
        // A nonzero m_maxPre replaces the computed limit. Otherwise the card's days are added to
        // the general ones, 5 and 2 giving 7, and a card type that is not configured raises an
        // error instead of using the general value alone.
        if (m_maxPre != 0) return vb::Variant(m_maxPre);
        if (!UteTessera.empty()) {
            auto card = ParmTesCollection().Find(UteTessera);
            if (!card) vb::Raise(ErrGeneral, {}, "Tipo tessera " + UteTessera + " non configurato");
            return vb::Variant(static_cast<std::int16_t>(card->GIOPRE + p.GIOPRE));
        }
        return vb::Variant(p.GIOPRE);
    }
    if (name == "TOTLET" || name == "TOTPRE") {
        CirculationSet& counters = LoanSet("COUNTERS");
        DbObjRef db = LoanDb();
        if (counters.Table.empty() || !db) return vb::Variant(0);
        // The sum is limited to the current year when the counters have an ANNO field; otherwise
        // it covers the whole table. The variable's name doubles as the column name.
        const std::string year = MaskFieldOf(counters, "ANNO")
                                     ? "ANNO = " + std::to_string(vb::Year(vb::Today()))
                                     : std::string();
        // The sum through the engine's own read-only query.
        const std::string sql = "SELECT SUM(" + name + ") AS TOTALE FROM " + counters.Table +
                                (year.empty() ? std::string() : " WHERE " + year);
        dao::RecordsetPtr rs = db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        const vb::Variant total = rs->Eof() ? vb::Variant() : rs->Value("TOTALE");
        rs->Close();
        // SUM over no rows yields Null in SQL, which is reported as 0.
        return vb::Variant(
            static_cast<std::int32_t>(total.IsNull() || total.IsEmpty() ? 0 : total.ToLong()));
    }
    if (name == "UTECOD") return vb::Variant(Cod);
    if (name == "UTENOME") return vb::Variant(UteNome);
    if (name == "UTEATTE") return vb::Variant(UteAtte);
    // The password stays inside the engine: clients compare through
    // TestUteCod with the typed text.
    if (name == "UTEPASS") return vb::Variant(std::string());
    if (name == "UTETOTPRE") return vb::Variant(UteTotPre);
    if (name == "UTETOTLET") return vb::Variant(UteTotLet);
    if (name == "GIORNI") return vb::Variant(Giorni);
    // Must agree with the three lines SerInfo accepts.
    if (name == "MAXANNI") return vb::Variant(static_cast<std::int16_t>(3));
    if (name == "COLL") return vb::Variant(m_coll);
    if (name == "INV") return vb::Variant(m_inv);
    if (name == "SALADES") {
        auto room = ParmSaleCollection().Find(Sala);
        if (!room) vb::Raise(ErrGeneral, {}, "Sala " + Sala + " non configurata");
        return vb::Variant(room->DESCRIZ);
    }
    if (name == "CONSERV") return vb::Variant(Conserv);
    if (name == "DCONSERV") {
        MaskField* m = MaskFieldOf(LoanSet("MOVIM"), "M_CONSERV");
        return vb::Variant(m && LoanDb() ? LoanDb()->GetDisplay(*m, vb::Variant(Conserv))
                                         : Conserv);
    }
    if (name == "INFOCONSERV") {
        MaskField* m = MaskFieldOf(LoanSet("MOVIM"), "M_CONSERV");
        return vb::Variant(m ? m->Table + "\t" + m->TableIndex + "\t" + m->TableField
                             : std::string("\t\t"));
    }
    if (name == "INCATALOGO") return vb::Variant(InCatalogo());
    if (name == "INPROVVISORIO") return vb::Variant(InProvvisorio());
    if (name == "UPDATESCHEDA") return vb::Variant(m_updateScheda);
    if (name == "ALLEGATO") return vb::Variant(m_allegato);
    if (name == "CONSIMME") return vb::Variant(m_consImme);
    // The answer is also true while CONSIMME is set, so writing false to ISCONSE alone may not
    // make it read false.
    if (name == "ISCONSE") return vb::Variant(IsConseGet());
    if (name == "ISREQUEST") return vb::Variant(IsRequest());
    if (name == "ISPRENO") return vb::Variant(IsPreno());
    if (name == "ISPRENOALTRA") return vb::Variant(IsPreno() && !SameTextTrimmed(BibCon, p.CODBIB));
    if (name == "ISRINNO") return vb::Variant(m_isRinno);
    if (name == "UTEMISSING") return vb::Variant(UteMissing);
    if (name == "COLLPREFIX" || name == "COLLBIB") {
        const std::vector<std::string>& list = name == "COLLPREFIX" ? m_collPrefix : m_collBib;
        // Entries are numbered from 1: "COLLPREFIX,2" gives the second. A missing number reads as
        // 0 and answers "".
        const long n = static_cast<long>(vb::Val(TokenAt(varName, ",", 2)));
        if (n < 1 || static_cast<std::size_t>(n) > list.size()) return vb::Variant(std::string());
        return vb::Variant(list[static_cast<std::size_t>(n - 1)]);
    }
    if (name == "DATARES") return vb::Variant(FormatDate(DataRes));
    if (name == "PERIOD") return vb::Variant(m_period.empty() ? std::string("A") : m_period);
    return vb::Variant(std::string());
}

// Patron code, shelf mark and inventory go through their setters because other members depend on
// them; the rest are plain assignments. Names not listed, including ones that can only be read,
// are ignored without an error.
void User::Vars(const std::string& varName, const vb::Variant& value) {
    if (varName == "NEWINV")
        m_newInv = AsInt(value);
    else if (varName == "UTECOD")
        SetCod(value.ToString());
    else if (varName == "GIORNI")
        Giorni = AsInt(value);
    else if (varName == "COLL")
        Coll(value.ToString());
    else if (varName == "INV")
        Inv(value.ToString());
    else if (varName == "CONSERV")
        Conserv = value.ToString();
    else if (varName == "UPDATESCHEDA")
        m_updateScheda = AsFlag(value);
    else if (varName == "ALLEGATO")
        m_allegato = AsFlag(value);
    else if (varName == "CONSIMME")
        m_consImme = AsFlag(value);
    else if (varName == "ISCONSE")
        m_isConse = AsFlag(value);
    else if (varName == "ISRINNO")
        m_isRinno = AsFlag(value);
    else if (varName == "CODBIB")
        BibItem = value.ToString();
}

// A different patron code makes the previous patron's identification and
// suspension stale: they are dropped so no check can read them for the new one.
void User::SetCod(const std::string& code) {
    // The comparison ignores surrounding blanks, so the same code with different padding keeps the
    // identification already read.
    if (!SameTextTrimmed(code, Cod)) ForgetPatron();
    Cod = code;
}

// Returns the patron fields to those of an unknown patron but leaves Cod to SetCod. A new field
// read at identification has to be reset here too, or the next patron would inherit it.
void User::ForgetPatron() {
    UteMissing = false;
    UteNome = "UTENTE SCONOSCIUTO";
    UteAutoriz = "Z";
    m_utePass.clear();
    UteTessera = "1";
    UteDatIni = UteDatSca = UteSospFine = vb::Variant();
    UteGioSosp = 0;
    UteSospeso = false;
    UteAtte.clear();
    UteTotLet = UteTotPre = 0;
    UteMateria.clear();
    UteMatDtIni = UteMatDtEnd = vb::Variant();
}

} // namespace kora
