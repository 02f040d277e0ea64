// Patron identification: the form of a card code, the patron's data, the
// password, the card's dates, a lost card, the card type and a suspension.

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/PatronCode.h"
#include "circulation/engine/User.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/PasswordHash.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/ColumnSource.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOpen.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/SystemFields.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

std::string DateText(const vb::Variant& date) {
    return date.IsEmpty() ? std::string() : date.ToString();
}

double Today() {
    return vb::DatePartOnly(vb::Now());
}

// Empty and Null both give an empty Variant, which callers test with IsEmpty. A date value loses
// its time of day, so it compares with Today by whole days; other values are read from their
// trimmed text.
vb::Variant DateOf(const vb::Variant& value) {
    if (value.IsEmpty() || value.IsNull()) return vb::Variant();
    if (value.IsDate()) return vb::Variant(vb::Date{vb::DatePartOnly(value.ToDate())});
    return DateOrEmpty(vb::Trim(value.ToString()));
}

// Trailing blanks are dropped, so a field filled only with blanks counts as empty in the tests
// below.
std::string Text(const vb::Variant& value) {
    return value.IsEmpty() || value.IsNull() ? std::string() : vb::RTrim(value.ToString());
}

// A code as it may appear in a message: control characters are not shown.
std::string Shown(const std::string& code) {
    return PrintableText(code);
}

} // namespace

// Brings a typed code to the form in which it is stored and refuses one that does not come out at
// the full length. No table is searched here: an OK says nothing about whether the patron exists.
std::string TestUteInput(const std::string& code, const std::optional<std::string>& maskFormat) {
    ErrClear();
    std::string action = "OK", message, result;
    try {
        if (code.empty()) {
            message = "Immettere il codice";
            action = "STOP";
        } else {
            std::string format = maskFormat.value_or(std::string());
            // The loan set's mask is looked up only when the caller gave none. TestUte passes its
            // own format, even an empty one, and so does not depend on the loan sets.
            if (!maskFormat && DbOptions().LoanOn) {
                if (MaskField* m = MaskFieldOf(LoanSet("USERS"), "U_CODICE"))
                    format = m->MaskFormat;
            }
            const int length = DbOptions().PatronCodeLen;
            // The text is cut before it is trimmed, so leading blanks use up places: with a length
            // of 6, "  AB1234" is cut to "  AB12" and leaves "AB12".
            result = vb::UCase(vb::Trim(vb::Left(code, length)));
            bool control = false;
            // The whole typed text is searched, including what lies beyond the cut. The emptied
            // result then fails the length test below, which supplies the message.
            for (unsigned char c : code)
                if (c < 32 || c == 127) control = true;
            if (control) {
                // The order decides which mask counts: a UteMask other than "#" wins over the
                // field's format, and with neither the code stays as trimmed.
                result.clear();
            } else if (DbOptions().UteMask != "#") {
                ApplyMask(result, "UTEMASK");
            } else if (!format.empty()) {
                ApplyMask(result, format);
            }
            // Tested after the masks, since they may change the length. With a length of 8, a code
            // that is still "AB12" at this point is refused.
            if (vb::Len(result) != length) {
                message = "Codice " + Shown(code) + " errato";
                action = "STOP";
            }
        }
    } catch (...) {
        // The error is only saved here; ErrRaise at the end raises it, after the common exit has
        // run. ErrClear at the start keeps an older saved error from coming up there.
        ErrSaveCurrent("TestUteInput");
        action = "STOP";
    }
    if (action != "OK") {
        message = vb::UCase(message);
        result.clear();
    }
    std::string answer = action + "#MSG#" + message + "#COD#" + result + "#";
    ErrRaise();
    return answer;
}

bool User::HasPassword() const {
    return !vb::RTrim(m_utePass).empty();
}

bool User::PasswordMatches(const std::string& typed) const {
    // A patron without a password passes only with a blank entry. The free function called below
    // refuses every entry in that case, so this test has to come first.
    if (!HasPassword()) return vb::RTrim(typed).empty();
    // The kora:: prefix is needed: without it the name would find this member function.
    return kora::PasswordMatches(m_utePass, typed);
}

// Loads the patron named by Cod into the members and decides whether the card may be used. The
// steps are the code's form, the seek in the USERS set, the password when one is given, then
// TestDatiUte. Action, message and the patron's main data go back as one tagged text, and
// UteMissing stays set for TestUteMissing.
std::string User::TestUteCod(const std::optional<std::string>& password) {
    std::string action = "OK", message;
    std::int16_t maxAnni = 3;
    try {
        ForgetPatron();
        std::string input = TestUteInput(Cod);
        action = GetParam(input, "ACTION");
        message = GetParam(input, "MSG");
        Cod = GetParam(input, "COD");
        if (action == "OK") {
            CirculationSet& users = LoanSet("USERS");
            if (!users.IsOpen()) vb::Raise(ErrGeneral, {}, "Archivio utenti non aperto");
            if (!SeekLoanSet(users, vb::Variant(Cod))) {
                action = "UTEMISSING";
                // With MovUnk above zero a patron who is not found brings no message, and for one
                // who is found the password and card checks further down are skipped.
                if (MovUnk <= 0) message = "La tessera " + Cod + " non esiste in archivio";
            } else {
                Cod = Text(MaskValue(users, "U_CODICE"));
                UteNome = vb::Left(Text(MaskValue(users, "U_NOME")), 30);
                UteAutoriz = Text(MaskValue(users, "U_AUTORIZ"));
                m_utePass = Text(MaskValue(users, "U_PASS"));
                UteTessera = Text(MaskValue(users, "U_TESSERA"));
                UteDatIni = DateOf(MaskValue(users, "U_DATINI"));
                UteDatSca = DateOf(MaskValue(users, "U_DATSCA"));
                UteSospFine = DateOf(MaskValue(users, "U_DATSOSP"));
                vb::Variant days = MaskValue(users, "U_GIOSOSP");
                UteGioSosp = days.IsEmpty() || days.IsNull() ? 0 : vb::CInt(days);
                // The stored date is the start of the suspension and becomes its end: 10 March
                // with 15 days gives 25 March. The test below must run on this sum.
                if (!UteSospFine.IsEmpty())
                    UteSospFine = vb::Variant(vb::Date{UteSospFine.ToDate() + UteGioSosp});
                // A date with zero days means a suspension without end. Otherwise the last day
                // still counts: an end of 25 March suspends on the 25th and no longer on the 26th.
                UteSospeso = (UteGioSosp == 0 && !UteSospFine.IsEmpty()) ||
                             (!UteSospFine.IsEmpty() && UteSospFine.ToDate() >= Today());
                UteAtte = Text(MaskValue(users, "U_ATTENZIONE"));
                UteTotLet = MaskValue(users, "U_TOTLET").IsNull()
                                ? 0
                                : MaskValue(users, "U_TOTLET").ToLong();
                UteTotPre = MaskValue(users, "U_TOTPRE").IsNull()
                                ? 0
                                : MaskValue(users, "U_TOTPRE").ToLong();
                if (!UteTessera.empty()) {
                    // A card type that is filled in but not configured is an error, not a refusal.
                    // An empty type passes here and is reported by TestDatiUte.
                    auto card = ParmTesCollection().Find(UteTessera);
                    if (!card)
                        vb::Raise(ErrGeneral, {},
                                  "Tipo tessera " + UteTessera + " non configurato");
                    // A zero MAXANNI counts as not set and gives 3, the same value as for a patron
                    // without a card type.
                    maxAnni = card->MAXANNI ? card->MAXANNI : 3;
                }
                // The subject and its two dates are read only when the set's mask has the subject
                // field; otherwise these members are not assigned here.
                if (MaskFieldOf(users, "U_MATERIA")) {
                    UteMateria = Text(MaskValue(users, "U_MATERIA"));
                    UteMatDtIni = DateOf(MaskValue(users, "U_MATDTINI"));
                    UteMatDtEnd = DateOf(MaskValue(users, "U_MATDTEND"));
                }
                if (MovUnk <= 0) {
                    // No password given is no check at all: the caller asks
                    // for it where it wants one (the self-service desk).
                    const bool passed = !password || PasswordMatches(*password);
                    if (!passed) message = "Password errata";
                    if (passed) {
                        std::string checks = TestDatiUte();
                        action = GetParam(checks, "ACTION");
                        message = GetParam(checks, "MSG");
                        // A suspension leaves the action at OK and only replaces the message, so
                        // the caller must look at the message or at UteSospeso to notice it.
                        if (action == "OK" && UteSospeso) {
                            message = UteGioSosp <= 0
                                          ? "Tessera " + Cod + " sospesa dal prestito"
                                          : "Tessera " + Cod + " sospesa dal prestito fino al " +
                                                DateText(UteSospFine);
                        }
                    } else {
                        action = "STOP";
                    }
                }
            }
        }
        SetDefaults();
        if (action != "OK") message = vb::UCase(message);
        // Set after all checks, because TestDatiUte also answers UTEMISSING for a lost card. A
        // patron who is in the table can therefore count as missing.
        UteMissing = action == "UTEMISSING";
    } catch (...) {
        ErrSaveCurrent("TestUteCod");
        ErrRaise();
    }
    return action + "#MAXANNI#" + std::to_string(maxAnni) + "#UTENOME#" + UteNome + "#MSG#" +
           message + "#COD#" + Cod + "#UTEATTE#" + UteAtte + "#";
}

// Tests the card on the members TestUteCod has just loaded, so it must run after them. A lost card
// ends the matter at once; the other findings are gathered first and then put to the operator one
// by one.
std::string User::TestDatiUte() {
    std::string action = "OK", message;
    try {
        if (UteAutoriz == "S") {
            message = "La tessera " + Cod + " risulta smarrita";
            action = "UTEMISSING";
            if (LoanHostMode() == HostOutside)
                WriteLog("Tentativo di accesso con tessera smarrita " + Cod, true);
        } else {
            const double today = Today();
            // The slots fix the order of the questions. The first two exclude each other, so at
            // most three can be filled.
            std::string checks[4];
            if (UteDatIni.IsEmpty())
                checks[0] = "Data validit\xE0 tessera " + Cod + " mancante";
            else if (UteDatIni.ToDate() > today)
                checks[1] = "Tessera " + Cod + " valida solo dal " + DateText(UteDatIni);
            // The expiry day itself is still valid: a card that ends on 31 December is refused
            // from 1 January. A card without an expiry date passes.
            if (!UteDatSca.IsEmpty() && UteDatSca.ToDate() < today)
                checks[2] = "Tessera " + Cod + " scaduta dal " + DateText(UteDatSca);
            if (UteTessera.empty()) checks[3] = "Tessera " + Cod + ": tipo utente mancante";
            for (std::string& check : checks) {
                if (check.empty()) continue;
                message = check;
                // In the HostOutside mode nobody is asked: the first finding refuses the card.
                if (LoanHostMode() == HostOutside) {
                    action = "STOP";
                    break;
                }
                // A true answer stops; false goes on to the next finding. When all are ignored the
                // action stays OK and the message is that of the last one.
                const bool stop = AskIgnore(message);
                if (stop) {
                    action = "STOP";
                    break;
                }
            }
        }
        if (action != "OK") message = vb::UCase(message);
    } catch (...) {
        ErrSaveCurrent("TestDatiUte");
        ErrRaise();
    }
    return action + "#MSG#" + message + "#";
}

std::string User::TestUteMissing(std::int16_t tipoAction) const {
    // These four action types go ahead even when the patron is missing or the card is lost.
    if (tipoAction == 2 || tipoAction == 3 || tipoAction == 10 || tipoAction == 15)
        return "OK#MSG##";
    if (UteMissing) {
        // UteMissing covers both cases, so the authorisation letter is needed to tell a lost card
        // from an unknown patron.
        const std::string message = UteAutoriz == "S"
                                        ? "La tessera " + Cod + " risulta smarrita"
                                        : std::string("L'utente non risulta in archivio");
        return "STOP#MSG#" + message + "#";
    }
    return "OK#MSG##";
}

void User::ShowUser(const std::string& uteCod) {
    try {
        if (uteCod.empty()) return;
        SetInfoLine(0, "");
        CirculationSet& users = LoanSet("USERS");
        SetInfoLine(1, "Codice    : " + uteCod);
        if (!users.IsOpen() || !SeekLoanSet(users, vb::Variant(uteCod))) {
            SetInfoLine(2, "Nominativo: UTENTE SCONOSCIUTO");
            return;
        }
        const std::string sex = Text(MaskValue(users, "U_SESSO"));
        std::string born = sex == "M" ? " nato il " : sex == "F" ? " nata il " : "";
        SetInfoLine(2, "Nominativo: " + Text(MaskValue(users, "U_NOME")) + born +
                           Text(MaskValue(users, "U_DATNAS")));
        SetInfoLine(3, "Telefono  : " + Text(MaskValue(users, "U_TELEFONO")));
        SetInfoLine(4, "Indirizzo : " + Text(MaskValue(users, "U_INDRES")));
        SetInfoLine(5, "Citt\xE0     : " + Text(MaskValue(users, "U_CITRES")));
        SetInfoLine(6, "Autorizz. : " + Text(MaskValue(users, "U_AUTORIZ")));
        std::string card = Text(MaskValue(users, "U_TESSERA"));
        MaskField* cardField = MaskFieldOf(users, "U_TESSERA");
        // The field's lookup table comes first, then the configured card types; when neither knows
        // the type, its bare code is shown.
        if (cardField && !cardField->Table.empty() && LoanDb())
            card = LoanDb()->GetDisplay(*cardField);
        else if (auto type = ParmTesCollection().Find(card))
            card = type->DESCRIZ;
        SetInfoLine(7, "Tessera   : " + card);
    } catch (...) {
        ErrSaveCurrent("ShowUser");
        ErrRaise();
    }
}

// ---- Identification on the catalogue's own patron table ---------------------

namespace {

// Owns the open table and its field masks for one lookup; the destructor releases both on every
// way out, including an error.
struct PatronRow {
    dao::RecordsetPtr rs;
    MaskCollection mask;
    ~PatronRow() {
        CloseRs(rs);
        mask.Clear();
    }
};

// Opens the patron table on its code index; false when it is empty.
bool OpenPatrons(DbDefinition& db, PatronRow& row) {
    if (db.UsersName().empty()) vb::Raise(ErrGeneral, {}, "Archivio utenti mancante");
    row.rs = Open_Recordset(db.WorkDb(), db.UsersName(), dao::dbOpenTable, true);
    // An empty table returns before masks and index are set, so a caller that gets false must not
    // seek in the row.
    if (RsIsEmpty(row.rs)) return false;
    dao::TableDefPtr tdf = db.WorkDb()->TableDefs(db.UsersName());
    ColumnSource columns = ColumnSource::FromTableDef(*tdf);
    db.MFieldInit(GetDbProperty(tdf, "MaskFields"), "", row.mask, &columns);
    row.rs->SetIndex(Indexes("UTECOD"));
    return true;
}

} // namespace

std::string StoredPatronPassword(DbDefinition& db, const std::string& code) {
    PatronRow row;
    // An empty table, an unknown code and a blank field all give an empty text; the caller cannot
    // tell them apart.
    if (!OpenPatrons(db, row)) return {};
    row.rs->Seek("=", {vb::Variant(code)});
    if (row.rs->NoMatch()) return {};
    return Text(RsFieldValue(row.rs, Fields("UTEPASS")));
}

// Does for the catalogue's table what TestUteCod does for the loan sets, but keeps nothing in
// members and asks the operator nothing: each finding refuses the card. A missing card type and a
// suspension are not tested here.
std::string TestUte(const std::string& code) {
    ErrClear();
    std::string action = "OK", message, result, name;
    // Staff only when the card type says so, with loans on or off.
    std::string personale = "N";
    try {
        DbDefinition* db = FirstDbObj();
        if (!db || !db->WorkDb() || !db->WorkDb()->IsOpen())
            vb::Raise(ErrGeneral, {}, "Db non inizializzato");
        PatronRow row;
        if (!OpenPatrons(*db, row)) {
            action = "EMPTY";
            message = "Archivio utenti vuoto";
        } else {
            std::string format;
            if (MaskFieldRef* m = row.mask.Find(Fields("UTECOD")); m && *m)
                format = (*m)->MaskFormat;
            // The mask comes from the patron table's own code field, so the code is shaped as this
            // table expects it before the seek.
            std::string input = TestUteInput(code, format);
            action = GetParam(input, "ACTION");
            result = GetParam(input, "COD");
            message = GetParam(input, "MSG");
            if (action != "STOP") {
                row.rs->Seek("=", {vb::Variant(result)});
                if (row.rs->NoMatch()) {
                    message = "Il codice " + result + " non risulta in archivio";
                    action = "STOP";
                } else {
                    result = Text(RsFieldValue(row.rs, Fields("UTECOD")));
                    name = Text(RsFieldValue(row.rs, Fields("UTENOME")));
                    const std::string card = Text(RsFieldValue(row.rs, "U_TESSERA"));
                    // The staff flag is looked up only when the Q_PARTES table exists; without it
                    // the answer stays "N".
                    if (db->WorkDb()->TableDefs().Find("Q_PARTES")) {
                        vb::Variant staff = db->OneValue("Q_PARTES", "PERSONALE", "TESSERA", card);
                        if (IsYes(Text(staff))) personale = "S";
                    }
                    const vb::Variant from = DateOf(RsFieldValue(row.rs, "U_DATINI"));
                    const vb::Variant to = DateOf(RsFieldValue(row.rs, "U_DATSCA"));
                    // The first test that applies gives the message: lost, no start date, not yet
                    // valid, expired. A card valid from 1 March to 31 March passes on both of
                    // those days.
                    if (Text(RsFieldValue(row.rs, "U_AUTORIZ")) == "S") {
                        message = "La tessera " + result + " risulta smarrita";
                        WriteLog("Tentativo di accesso con tessera smarrita " + result, true);
                        action = "STOP";
                    } else if (from.IsEmpty()) {
                        message = "Data validit\xE0 tessera " + result + " mancante";
                        action = "STOP";
                    } else if (from.ToDate() > Today()) {
                        message = "Tessera " + result + " valida solo dal " + DateText(from);
                        action = "STOP";
                    } else if (!to.IsEmpty() && to.ToDate() < Today()) {
                        message = "Tessera " + result + " scaduta dal " + DateText(to);
                        action = "STOP";
                    }
                }
            }
        }
    } catch (...) {
        ErrSaveCurrent("TestUte");
        action = "STOP";
    }
    if (action != "OK") {
        message = vb::UCase(message);
        // A refusal clears the code but not the name or the staff flag, which may already be
        // filled, so callers must go by the action.
        result.clear();
    }
    std::string answer = action + "#NOME#" + name + "#MSG#" + message + "#COD#" + result +
                         "#PASSWORD##PERSONALE#" + personale + "#";
    // Raises the error saved above, if there was one; the answer is returned only when there was
    // none.
    ErrRaise();
    return answer;
}

} // namespace kora
