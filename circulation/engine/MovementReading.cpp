/*
 * Loads one movement into the User context and tells the caller how to go on. ReadMovim finds the
 * row by its number, copies its values into the members, builds the status text and picks an
 * action from the flag, the item and the loan parameters. LoadRecord has to run before the first
 * MaskValue, because Text and DueDate read the loaded mask, not the recordset. LabelTexts gets its
 * copy only once the four members behind it are set.
 */
#include "circulation/engine/MovementReading.h"

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

std::array<std::string, 4>& LabelTexts() {
    // One array shared by the whole program; a caller that changes it through the reference
    // changes it for the others.
    static std::array<std::string, 4> texts;
    return texts;
}

namespace {

// The text comes back untrimmed, so flag, notice level and period are trimmed where they are read.
std::string Text(const CirculationSet& set, const std::string& field) {
    const vb::Variant v = MaskValue(set, field);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

std::string DayText(double day) {
    return NormDate(vb::Variant(vb::Date{std::floor(day)}));
}

// Return date of the loaded row: fixed, else delivery or request plus days.
std::optional<double> DueDate(const CirculationSet& set) {
    if (auto res = FieldDate(MaskValue(set, "M_DATARES"))) return res;
    const vb::Variant days = MaskValue(set, "M_GIORNI");
    // No day count means zero days: delivered on day 100, the item is due on day 130 with M_GIORNI
    // 30 and on day 100 with none.
    const long n = days.IsNull() || days.IsEmpty() ? 0 : days.ToLong();
    if (auto con = FieldDate(MaskValue(set, "M_DATACON"))) return std::floor(*con) + n;
    if (auto data = FieldDate(MaskValue(set, "M_DATA"))) return std::floor(*data) + n;
    return std::nullopt;
}

} // namespace

std::string User::ReadMovim(std::int32_t unk) {
    std::string action = "OK", status, testUte = "0";
    try {
        // Cleared first, so a failed read does not leave the previous movement's status behind.
        m_movStato.clear();
        if (unk < 1) vb::Raise(ErrGeneral, {}, "Errore nei parametri: Unk=0");
        CirculationSet& set = LoanSet("MOVIM");
        DbObjRef db = LoanDb();
        if (!set.IsOpen() || !db) vb::Raise(ErrGeneral, {}, "Tabella dei movimenti non aperta");
        db->Order(set.Handle, "PRIMARY");
        // RsSeek answers true when no row matches; it searches the index chosen by Order, so that
        // call comes first.
        if (db->RsSeek(set.Handle, {std::to_string(unk)}, "="))
            vb::Raise(ErrGeneral, {}, "Record non trovato");
        MovLastUpdate = set.Rs->Value("DATELASTUPDATE");
        LoadRecord(set);
        MovUnk = unk;
        m_movBook = db->BookMark(set.Handle);

        const std::string flag = vb::Trim(Text(set, "M_FLAG"));
        m_movPreno = !flag.empty() && ContainsText("78", flag);

        // The row's own bits decide the reminder mark, not the context's.
        std::int32_t rowFlags = 0;
        const bool hasFlags = MaskFieldOf(set, "M_FLAGS") != nullptr;
        // Type 10 is DAO's text type: such a column holds the bits as letters, another type as a
        // number.
        const bool textFlags = hasFlags && set.Rs->Fields("M_FLAGS")->Type() == 10;
        if (hasFlags) {
            const vb::Variant v = MaskValue(set, "M_FLAGS");
            if (!v.IsNull() && !v.IsEmpty())
                rowFlags = textFlags ? LettersToFlags(v.ToString()) : v.ToLong();
        }
        const std::string solle = vb::Trim(Text(set, "M_SOLLE"));
        // Bit 128 alone marks a reminder; bit 64 cancels the one implied by a numeric level. Level
        // 2 counts as reminded with flags 0, not with 64, and again with 192. Level "A" has Val 0
        // and implies none.
        const bool reminded =
            (rowFlags & 128) || (vb::Val(solle) > 0 && !(rowFlags & 64) && !(rowFlags & 128));

        const std::optional<double> due = DueDate(set);
        status = Capitalize(TipoMov(flag));
        if (flag == circ::InLettura || flag == circ::InPrestito || flag == circ::InDeposito) {
            // An item due today is not late yet, and one without a due date never is.
            const bool late = due && std::floor(*due) < std::floor(vb::Today());
            status += std::string(": ") + (late ? "non restituito dal " : "restituire il ") +
                      (due ? DayText(*due) : std::string());
            if (reminded) status += " (utente sollecitato)";
        } else if (flag == circ::PrenotatoLettura || flag == circ::PrenotatoPrestito) {
            if (vb::UCase(solle) == "A") status += " (utente avvisato)";
        }
        m_movStato = status;

        // Leaves one element in each list, which the writes to index 0 further down rely on.
        m_serAnno = m_serVolume = m_serGiorno = {std::string()};
        m_serUnk = {unk};
        Inv(Text(set, "M_NINVENT"));
        Bid = Text(set, "M_CHIAVE");
        Aut = Text(set, "M_AUT");
        Tit = Text(set, "M_TIT");
        Edit = Text(set, "M_EDI");
        Dew = Text(set, "M_DEWEY");
        Proven = Text(set, "M_PROVEN");
        Coll(Text(set, "M_SEGNAT"));
        Anno = Text(set, "M_ANNO");
        Natura = Text(set, "M_NATURA");
        Conserv = Text(set, "M_CONSERV");
        BibItem = BibReq = Text(set, "M_BIB");
        BibCon = Text(set, "M_BIBCON");
        Data = NormDate(MaskValue(set, "M_DATA"));
        Ora = NormDate(MaskValue(set, "M_ORA"));
        m_dataFmt = Data;
        TitP = Text(set, "M_TITP");
        m_serAnno[0] = Anno;
        m_serVolume[0] = Text(set, "M_VOLUME");
        Sala = Text(set, "M_SALA");
        tipo = flag;
        const vb::Variant days = MaskValue(set, "M_GIORNI");
        Giorni = days.IsNull() || days.IsEmpty() ? 0 : days.ToInt();
        const vb::Variant numRic = MaskValue(set, "M_NUMRIC");
        m_numRic = numRic.IsNull() || numRic.IsEmpty() ? 0 : numRic.ToLong();

        // Without the column, MovFlags keeps the value it had, and the tests of bits 1 and 2 below
        // then use that one; Note, Allegato and Materiale are guarded alike.
        if (hasFlags) MovFlags = rowFlags;
        if (MaskFieldOf(set, "M_NOTE")) Note = Text(set, "M_NOTE");
        if (MaskFieldOf(set, "M_ALLEGATO")) Allegato = Text(set, "M_ALLEGATO");
        if (MaskFieldOf(set, "M_DAY")) m_serGiorno[0] = Text(set, "M_DAY");
        m_period = MaskFieldOf(set, "M_PERIOD") ? vb::Trim(Text(set, "M_PERIOD")) : std::string();
        if (MaskFieldOf(set, "M_MATERIALE")) Materiale = Text(set, "M_MATERIALE");

        CreatorName = MaskFieldOf(set, "M_COMPUTER") ? Text(set, "M_COMPUTER") : std::string();
        if (CreatorName.empty()) {
            const vb::Variant creator = set.Rs->Value("IDCREATOR");
            if (!creator.IsNull() && !creator.IsEmpty()) CreatorName = creator.ToString();
        }

        DataRes = due ? DayText(*due) : std::string();
        if (m_period.empty()) m_period = "A";
        LabelTexts() = {Aut, Tit, Coll(), Dew};

        m_allegato = (MovFlags & 2) != 0;
        VolText.clear();
        if (Natura == "S") {
            // In a serial with a period other than "A" the note takes the place of the volume.
            // With period "A", year 1998 and volume 12 give "1998 12"; Trim drops the space if
            // either is empty.
            if (m_period != "A") m_serVolume[0] = Note;
            const std::string issue = m_period == "A"
                                          ? m_serAnno[0]
                                          : PeriodLabel(m_period, m_serGiorno[0], m_serAnno[0]);
            VolText = vb::Trim(issue + " " + m_serVolume[0]);
        }

        const std::string patron = Text(set, "M_CODICE");
        if (!SameTextTrimmed(patron, Cod)) {
            SetCod(patron);
            testUte = "-1";
        }

        const LoanParmsRecord& p = LoanParms();
        // Val is 0 for an empty or non-numeric flag too, so a row without a usable code stops like
        // a closed one.
        if (flag == circ::Riconsegnato || flag == circ::Annullato || vb::Val(flag) == 0) {
            action = "STOP";
        } else if (flag == circ::RichiestoLettura || flag == circ::RichiestoPrestito ||
                   flag == circ::PrenotatoLettura || flag == circ::PrenotatoPrestito) {
            m_isConse = true;
            const bool known = InCatalogo() || InProvvisorio();
            // With TIPO_GEST set only the collocation can be asked for, and the action stays OK if
            // it is filled and the item known. Without it, a known item with an inventory number
            // passes; otherwise bit 1 of MovFlags holds back the inventory question.
            if ((!Inv().empty() && known) || p.TIPO_GEST) {
                if (p.TIPO_GEST && !(!Coll().empty() && known)) action = "ASKSEGNA";
            } else if (!(MovFlags & 1) &&
                       ((Natura == "M" && p.P_ASKINVMON) || (Natura == "S" && p.P_ASKINVSER))) {
                action = "ASKINV";
            }
        }
        // Only the returned text goes to capitals; m_movStato keeps the form stored above.
        if (action != "OK") status = vb::UCase(status);
    } catch (...) {
        // Members assigned before the error keep the new row's values.
        ErrSaveCurrent("ReadMovim");
        ErrRaise();
        throw;
    }
    return action + "#MSG#" + status + "#TESTUTE#" + testUte;
}

} // namespace kora
