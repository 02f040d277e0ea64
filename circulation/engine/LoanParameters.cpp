/*
 * Loads the loan settings from the database INI and tables into one process-wide record and two
 * keyed collections, which the accessors hand out by reference. ReadLibraryParameters has to run
 * first, because ReadLoanRules tests the library code it stores. Both write straight into the
 * shared objects, so a load that fails halfway leaves the values read so far in place. On failure
 * they save the error, extend its description and raise it again.
 */
#include "circulation/engine/LoanParameters.h"

#include "circulation/engine/SettingSecret.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/SwitchStrings.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

// ---- ParmTes, ParmSale -----------------------------------------------------

std::int16_t ParmTes::SALE(int index) {
    // Error 9 is Visual Basic's "subscript out of range".
    if (index < 1) vb::Raise(9);
    if (static_cast<std::size_t>(index) > m_sale.size())
        m_sale.resize(static_cast<std::size_t>(index), 0);
    return m_sale[static_cast<std::size_t>(index - 1)];
}

void ParmTes::SALE(int index, std::int16_t value) {
    if (index < 1) vb::Raise(9);
    // Entries past index are dropped, so a list has to be filled in ascending order, as ReadRooms
    // does. Writing position 1 after position 3 would leave a single element.
    m_sale.resize(static_cast<std::size_t>(index), 0);
    m_sale[static_cast<std::size_t>(index - 1)] = value;
}

namespace {

int HourSlot(const std::string& var) {
    if (var == "ORAIN") return 0;
    if (var == "ORAFI") return 1;
    if (var == "ORAIN_P") return 2;
    if (var == "ORAFI_P") return 3;
    // An unknown name, or one in lower case, gives -1: ParSet then reads empty text or ignores the
    // write.
    return -1;
}

} // namespace

std::string ParmSale::ParSet(int weekday, const std::string& var) const {
    const int slot = HourSlot(var);
    // The weekday is checked even when the name is unknown, so a bad day raises in either case.
    if (weekday < 1 || weekday > 7) vb::Raise(9);
    return slot < 0 ? std::string() : m_hours[weekday - 1][slot];
}

void ParmSale::ParSet(int weekday, const std::string& var, const std::string& value) {
    const int slot = HourSlot(var);
    if (weekday < 1 || weekday > 7) vb::Raise(9);
    if (slot >= 0) m_hours[weekday - 1][slot] = value;
}

template <class T>
void ParmCollection<T>::Add(const std::shared_ptr<T>& item, const std::string& key) {
    // The test comes before either container is touched, so a refused duplicate leaves the map and
    // the load order in step.
    if (m_items.count(key)) vb::Raise(457, "Collection", vb::ErrorText(457) + " (" + key + ")");
    m_items[key] = item;
    m_order.push_back(item);
}

template <class T> std::shared_ptr<T> ParmCollection<T>::Item(const std::string& key) const {
    auto found = Find(key);
    if (!found) vb::Raise(5);
    return found;
}

// The bodies of Add and Item are in this source file, so each element type needs its instantiation
// here or other sources fail to link.
template class ParmCollection<ParmTes>;
template class ParmCollection<ParmSale>;

LoanParmsRecord& LoanParms() {
    // Never destroyed: a service held until the process exits reaches it
    // in its own shutdown, after the function statics are gone.
    static LoanParmsRecord& record = *new LoanParmsRecord();
    return record;
}

ParmCollection<ParmTes>& ParmTesCollection() {
    static ParmCollection<ParmTes>& items = *new ParmCollection<ParmTes>();
    return items;
}

ParmCollection<ParmSale>& ParmSaleCollection() {
    static ParmCollection<ParmSale>& items = *new ParmCollection<ParmSale>();
    return items;
}

// ---- Loading ---------------------------------------------------------------

namespace {

// Null-safe reads: a missing column gives the empty text or 0.
std::string Text(const dao::RecordsetPtr& rs, const char* field) {
    // Only trailing spaces go; leading ones are kept.
    return vb::RTrim(RsFieldValue(rs, field).ToString());
}
bool Flag(const dao::RecordsetPtr& rs, const char* field) {
    return IsYes(Text(rs, field));
}
std::int16_t Int(const dao::RecordsetPtr& rs, const char* field) {
    vb::Variant v = RsFieldValue(rs, field);
    // Empty, null and blank values count as 0 before any conversion; text that is not blank still
    // goes through CInt, which can raise.
    if (v.IsEmpty() || v.IsNull()) return 0;
    if (v.IsString()) {
        const std::string t = vb::Trim(v.ToString());
        if (t.empty()) return 0;
        return vb::CInt(vb::Variant(t));
    }
    return v.ToInt();
}
// Table texts mark line breaks with '|': "A|B" becomes two lines.
std::string Lines(const std::string& text) {
    return vb::Replace(text, "|", "\r\n");
}
// The templates live in the database's folder: a name from the table that
// would lead out of it (absolute, a drive, "..") is refused.
std::string Template(const std::string& name) {
    // No name stays no name. Otherwise the bare database folder would look like a configured
    // template.
    if (name.empty()) return {};
    bool outside = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
    // Backslashes are turned into slashes first so that both forms are split. "sub\..\x" is
    // refused for its middle part, while a name like "a..b" passes because only a whole part equal
    // to ".." counts.
    for (const std::string& part : vb::Split(vb::Replace(name, "\\", "/"), "/"))
        if (vb::Trim(part) == "..") outside = true;
    if (outside) vb::Raise(ErrGeneral, {}, "Percorso di modello non ammesso: " + name);
    // No separator is added, so the name is joined directly to whatever DbFolder ends with.
    return DbFolder() + name;
}

// Holds the tables a load opens, closing them whatever happens.
struct OpenTables {
    // Points at the caller's variables rather than copying them, so a recordset opened after the
    // holder was built is closed too. The variables must be declared before the holder, to outlive
    // it.
    std::vector<dao::RecordsetPtr*> sets;
    ~OpenTables() {
        for (dao::RecordsetPtr* rs : sets)
            CloseRs(*rs);
    }
};

// A piece of SALA that is not a whole number fails the load as the runtime's
// conversion did.
std::int16_t RoomNumber(const std::string& piece) {
    const std::string t = vb::Trim(piece);
    if (t.empty() || !vb::IsNumeric(vb::Variant(t))) vb::Raise(13);
    return vb::CInt(vb::Variant(t));
}

// Flattens the areas and their rooms into one list numbered from 1. If the separators were ';' and
// ',', "1,2;5" would give SALE 1, 2, 5 and NUMSALE 3. An empty area is skipped, but an empty piece
// inside an area raises 13. With no rooms NUMSALE is 0 although the card's list still holds its
// initial zero, so NUMSALE is the count to rely on.
void ReadRooms(ParmTes& card, const std::string& sala) {
    const DbOptionsRecord& options = DbOptions();
    int count = 0;
    if (!sala.empty()) {
        for (const std::string& area : vb::Split(sala, options.AreaSep)) {
            if (area.empty()) continue;
            for (const std::string& piece : vb::Split(area, options.FieldSep))
                card.SALE(++count, RoomNumber(piece));
        }
    }
    card.NUMSALE = static_cast<std::int16_t>(count);
}

} // namespace

void ReadLibraryParameters(DbObj& db) {
    ErrClear();
    LoanParmsRecord& p = LoanParms();
    dao::RecordsetPtr rs;
    try {
        const IniProfile& ini = DbIni();
        p.IniIdBib = ReadIni("LOANPARMS", "IDBIB", "", ini);
        p.NAVOREGISTRY = ReadIni("LOANPARMS", "NAVOREGISTRY", "", ini);
        p.NAVOUSER = ReadIni("LOANPARMS", "NAVOUSER", "", ini);
        // Kept enciphered in the file; a plain value an administrator wrote is
        // still taken.
        const std::string navo = ReadIni("LOANPARMS", "NAVOPASSWORD", "", ini);
        p.NAVOPASSWORD = DecipherSetting(navo);
        if (!navo.empty() && !IsEncipheredSetting(navo)) {
            // A value written in clear by hand does not stay so.
            ErrLockGuard quiet;
            // A failed write is ignored: the value is already in the record, so an INI file that
            // can't be written does not stop the load.
            IgnoreErrors([&] {
                WriteIni("LOANPARMS", "NAVOPASSWORD", vb::Variant(EncipherSetting(navo)), ini);
            });
        }
        p.NAVODB = ReadIni("LOANPARMS", "NAVODB", "", ini);

        // The table type is needed because DAO allows SetIndex and Seek only on table recordsets.
        rs = Open_Recordset(db.WorkDb(), "Q_PARBIB", dao::dbOpenTable, true);
        if (RsIsEmpty(rs)) vb::Raise(ErrGeneral, {}, "Q_PARBIB vuoto");
        // The INI key chooses the library's row; without it the first row of the table is used.
        if (!p.IniIdBib.empty()) {
            rs->SetIndex("Biblioteca");
            rs->Seek("=", {vb::Variant(p.IniIdBib)});
            if (rs->NoMatch()) vb::Raise(ErrGeneral, {}, "Codice " + p.IniIdBib + " non presente");
        } else {
            rs->MoveFirst();
        }
        p.SIGBIB = vb::UCase(Text(rs, "SIGBIB"));
        p.IDBIB = vb::UCase(Text(rs, "IDBIB"));
        p.CODBIB = vb::UCase(Text(rs, "CODBIB"));
        // This fallback must come before the test on CODBIBALT. With IDBIB blank, CODBIB "AB" and
        // CODBIBALT "ab", IDBIB becomes "AB" and the alternative code is then cleared as a repeat.
        if (p.IDBIB.empty()) p.IDBIB = p.CODBIB;
        p.CODBIBALT = vb::UCase(Text(rs, "CODBIBALT"));
        if (p.CODBIBALT == p.IDBIB) p.CODBIBALT.clear();
        p.NOMEBIB = Text(rs, "NOMEBIB");
        p.LETTURA = Flag(rs, "LETTURA");
        p.PRESTITO = Flag(rs, "PRESTITO");
        p.CITTA = Text(rs, "CITTA");
        p.FSCHEDA = Template(Text(rs, "FSCHEDA"));
        p.FTESSERA = Template(Text(rs, "FTESSERA"));
        p.FETICHE = Template(Text(rs, "FETICHE"));
        p.FSCHEDA2 = Template(Text(rs, "FSCHEDA2"));
        p.FSCHEDA3 = Template(Text(rs, "FSCHEDA3"));
        p.FSOLLE1STP = Template(Text(rs, "FSOLLE1STP"));
        p.FSOLLE2STP = Template(Text(rs, "FSOLLE2STP"));
        p.LOGIN = Flag(rs, "LOGIN");
        // -1 is Visual Basic's True.
        DbOptions().Login = p.LOGIN ? -1 : 0;
        // The library codes are also kept outside this record, so they are copied only after the
        // adjustments above.
        LibCode() = p.CODBIB;
        LibCodeAlt() = p.CODBIBALT;
        CloseRs(rs);
    } catch (...) {
        // The error is saved before the recordset is closed, so that the clean-up works on an
        // error already recorded.
        ErrSaveCurrent("ReadPGen");
        ErrState().Description += "\r\nImpossibile inizializzare il prestito";
        CloseRs(rs);
        ErrRaise();
    }
}

void ReadLoanRules(DbObj& db) {
    LoanParmsRecord& p = LoanParms();
    dao::RecordsetPtr pre, tes, sal, ora;
    OpenTables holder{{&pre, &tes, &sal, &ora}};
    // Names the table being read, for the description of a failure. It has to be updated whenever
    // the load moves on to another table.
    std::string reading;
    try {
        reading = "Q_PARPRE";
        pre = Open_Recordset(db.WorkDb(), "Q_PARPRE", dao::dbOpenTable, true);
        if (!RsIsEmpty(pre)) pre->MoveFirst();
        // An empty Q_PARPRE is not an error: the three readers below then give empty text, false
        // and 0 for every column.
        const bool any = !pre->Eof();
        auto text = [&](const char* f) { return any ? Text(pre, f) : std::string(); };
        auto flag = [&](const char* f) { return any && Flag(pre, f); };
        auto number = [&](const char* f) -> std::int16_t { return any ? Int(pre, f) : 0; };
        p.POSS_OBB = flag("POSS_OBB");
        p.COLL_OBB = flag("COLL_OBB");
        p.GIOPRE = number("GIOPRE");
        p.RIC_X_ANNO = flag("RIC_X_ANNO");
        p.SESABATO = flag("SESABATO");
        p.TIPO_GEST = flag("TIPO_GEST");
        p.TIPO_PREN = flag("TIPO_PREN");
        p.INILET = text("INILET");
        p.FINELET = text("FINELET");
        p.MESSLET = text("MESSLET");
        p.NEXTLET = text("NEXTLET");
        p.INIPRE = text("INIPRE");
        p.FINEPRE = text("FINEPRE");
        p.MESSPRE = text("MESSPRE");
        p.NEXTPRE = text("NEXTPRE");
        p.MESTXTPRE = text("MESTXTPRE");
        p.MESSELSALA = Lines(text("MESSELSALA"));
        p.MESSELCOLL = Lines(text("MESSELCOLL"));
        p.MESRICCOLL = Lines(text("MESRICCOLL"));
        p.MESASKCOLL = Lines(text("MESASKCOLL"));
        p.TIPO_MULT = flag("TIPO_MULT");
        const std::string scaf = text("TIPO_SCAF");
        // "M" gives 1, "S" gives 2 and anything else, blank included, gives 0.
        p.TIPO_SCAF = scaf == "M" ? 1 : scaf == "S" ? 2 : 0;
        p.GIOSOL = number("GIOSOL");
        p.GIOPRS = number("GIOPRS");
        p.GIODEP = number("GIODEP");
        p.ORERIDISP = number("ORERIDISP");
        p.MAXPRENO = number("MAXPRENO");
        p.P_MOVDEP = flag("P_MOVDEP");
        p.P_MOVLET = flag("P_MOVLET");
        p.P_INSSCA = flag("P_INSSCA");
        p.P_GESUTE = flag("P_GESUTE");
        p.P_NOBID = flag("P_NOBID");
        p.P_FLLEVPR = text("P_FLLEVPR");
        p.P_GGLEVPR = number("P_GGLEVPR");
        p.P_STPRIC = flag("P_STPRIC");
        p.P_GGLEVRES = number("P_GGLEVRES");
        p.P_STPPRENOT = flag("P_STPPRENOT");
        p.P_ASKINV = flag("P_ASKINV");
        p.P_GENINV = flag("P_GENINV");
        p.P_UNIQUECOLL = flag("P_UNIQUECOLL");
        p.P_SHOWGUIDE = flag("P_SHOWGUIDE");
        p.P_ASKINVMON = flag("P_ASKINVMON");
        p.P_ASKINVSER = flag("P_ASKINVSER");
        if (p.TIPO_MULT) {
            std::string general = vb::UCase(db.General());
            // The leading slash lets a switch that opens the text be found as well: "MULTICOLL=AB"
            // becomes "/MULTICOLL=AB". The text is upper-cased first, so the code comes out in
            // capitals.
            if (general.empty() || general[0] != '/') general = "/" + general;
            p.MultiCollCode = GetSwitch(general, "/MULTICOLL=").Text;
            if (p.MultiCollCode.empty() && vb::UCase(DbOptions().Person) == "DURAN")
                p.MultiCollCode = "DU";
            // Multi-collection handling is on only when a code was found, so TIPO_MULT alone is
            // not enough.
            p.MultiColl = !p.MultiCollCode.empty();
        }
        CloseRs(pre);
        // CODBIB comes from ReadLibraryParameters, which is why that load must come first.
        if (p.POSS_OBB && p.CODBIB.empty())
            vb::Raise(ErrGeneral, {},
                      "ERRORE DI CONFIGURAZIONE: (MANCA IL CODICE DELLA BIBLIOTECA)");

        reading = "Q_PARTES";
        ParmCollection<ParmTes>& cards = ParmTesCollection();
        // The old cards go before the table is opened, so a failed reload leaves the collection
        // empty or partly filled. Cards still held through a shared_ptr elsewhere stay alive.
        cards.Clear();
        tes = Open_Recordset(db.WorkDb(), "Q_PARTES", dao::dbOpenTable, true);
        std::int16_t row = 0;
        if (!RsIsEmpty(tes)) {
            for (tes->MoveFirst(); !tes->Eof(); tes->MoveNext()) {
                auto card = std::make_shared<ParmTes>();
                // Index is the position in load order from 1, separate from the card number that
                // serves as the key.
                card->Index = ++row;
                card->TESSERA = Int(tes, "TESSERA");
                card->DESCRIZ = Text(tes, "DESCRIZ");
                card->AUTORIZ_L = Text(tes, "AUTORIZ_L");
                card->AUTORIZ_P = Text(tes, "AUTORIZ_P");
                card->PERSONALE = Text(tes, "PERSONALE");
                card->RICLET = Int(tes, "RICLET");
                card->PRELET = Int(tes, "PRELET");
                card->RICPRE = Int(tes, "RICPRE");
                card->PREPRE = Int(tes, "PREPRE");
                card->MAXANNI = 3;
                card->GIOPRE = Int(tes, "GIOPRE");
                card->ANNOLET = Int(tes, "ANNOLET");
                card->ANNOPRE = Int(tes, "ANNOPRE");
                ReadRooms(*card, Text(tes, "SALA"));
                // A repeated card number raises 457 and ends the load. A blank TESSERA reads as 0,
                // so two blank rows collide on the key "0".
                cards.Add(card, std::to_string(card->TESSERA));
            }
        }
        CloseRs(tes);

        reading = "Q_PARSAL";
        ParmCollection<ParmSale>& rooms = ParmSaleCollection();
        rooms.Clear();
        sal = Open_Recordset(db.WorkDb(), "Q_PARSAL", dao::dbOpenTable, true);
        ora = Open_Recordset(db.WorkDb(), "Q_ORASAL", dao::dbOpenTable, true);
        const bool hours = !RsIsEmpty(ora);
        if (hours) {
            dao::TableDefPtr tdf = db.WorkDb()->TableDefs("Q_ORASAL");
            std::string link;
            // The index is found by its first field, not by a fixed name, and the search stops at
            // the first match. Without one the Seek for each room's hours can't work, so the load
            // fails.
            for (int i = 0; i < tdf->Indexes().Count() && link.empty(); ++i) {
                dao::IndexPtr index = tdf->Indexes(i);
                if (index->Fields().Count() > 0 && vb::UCase(index->Fields(0)->Name()) == "UNKLNK")
                    link = index->Name();
            }
            if (link.empty())
                vb::Raise(ErrGeneral, {}, "Indice legame tabella orari sale mancante");
            ora->SetIndex(link);
        }
        // Rooms get their own numbering from 1.
        row = 0;
        if (!RsIsEmpty(sal)) {
            for (sal->MoveFirst(); !sal->Eof(); sal->MoveNext()) {
                auto room = std::make_shared<ParmSale>();
                room->Index = ++row;
                room->Sala = Int(sal, "SALA");
                room->DESCRIZ = Text(sal, "DESCRIZ");
                room->SALACONS = Text(sal, "SALACONS");
                room->LPTLET = Text(sal, "LPTLET");
                room->LPTPRE = Text(sal, "LPTPRE");
                room->ORAPREIN = Text(sal, "ORAPREIN");
                room->ORAPREFI = Text(sal, "ORAPREFI");
                room->MESSLET = Text(sal, "MESSLET");
                room->MESSPRE = Text(sal, "MESSPRE");
                room->MESPLET = Text(sal, "MESPLET");
                room->MESPPRE = Text(sal, "MESPPRE");
                room->CHIUSA_DAL = Text(sal, "CHIUSA_DAL");
                room->CHIUSA_AL = Text(sal, "CHIUSA_AL");
                room->CHIUSA_MES = Text(sal, "CHIUSA_MES");
                if (hours) {
                    // Both tables are named while the hours are read, since a failure here can
                    // come from either.
                    reading = "Q_PARSAL\r\nQ_ORASAL";
                    const std::int32_t unk = sal->Value("UNK").ToLong();
                    ora->Seek("=", {vb::Variant(unk)});
                    if (!ora->NoMatch()) {
                        // Seek stops at the first row of the room; inactive rows are then passed
                        // over in index order.
                        while (!ora->Eof() && !Flag(ora, "ATTIVO"))
                            ora->MoveNext();
                        // The walk may have run on into another room's rows, so the link is
                        // compared again. If room 7 has only an inactive row and the next active
                        // one belongs to room 8, the comparison 8 with 7 fails and room 7 keeps
                        // empty hours.
                        if (!ora->Eof() && ora->Value("UNKLNK").ToLong() == unk && unk > 0) {
                            for (int d = 1; d <= 7; ++d) {
                                const std::string n = std::to_string(d);
                                // The columns carry the day as a suffix, from ORAIN_1 to
                                // ORAFI_P_7, matching ParSet's weekdays 1 to 7.
                                room->ParSet(d, "ORAIN", Text(ora, ("ORAIN_" + n).c_str()));
                                room->ParSet(d, "ORAFI", Text(ora, ("ORAFI_" + n).c_str()));
                                room->ParSet(d, "ORAIN_P", Text(ora, ("ORAIN_P_" + n).c_str()));
                                room->ParSet(d, "ORAFI_P", Text(ora, ("ORAFI_P_" + n).c_str()));
                            }
                        }
                    }
                    reading = "Q_PARSAL";
                }
                // As with the cards, a repeated room number raises 457 and ends the load.
                rooms.Add(room, std::to_string(room->Sala));
            }
        }
        // Cleared so that the two configuration errors below are reported without a table name.
        reading.clear();
        // At least one card type and one room are required, unlike the general rules, which may be
        // missing.
        if (cards.Count() == 0) vb::Raise(ErrGeneral, {}, "CONFIGURARE I PARAMETRI TESSERE");
        if (rooms.Count() == 0) vb::Raise(ErrGeneral, {}, "CONFIGURARE I PARAMETRI SALE");
    } catch (...) {
        // The caller saves the error under its own name.
        ErrSaveCurrent();
        // The table name goes on a line of its own under the original description. The recordsets
        // still open are closed by holder as the raised error leaves the function.
        if (!reading.empty()) ErrState().Description += "\r\n" + reading;
        ErrRaise();
    }
}

} // namespace kora
