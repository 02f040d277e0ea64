/*
 * Builds the text of a request slip from the template for the movement loaded in a User and sends
 * it to a printer. PrintSche loads one movement or walks a set; for each, StpScheda gets the
 * output from SlipPort and the text from SlipText, which takes its values from SlipToken. Those
 * values and the choice of port come from the loaded context, so ReadMovim has to run before
 * StpScheda.
 */
#include "circulation/engine/RequestSlips.h"

#include "circulation/engine/CirculationCodes.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TemplateTokens.h"
#include "common/TextUtilities.h"
#include "common/WorkProgress.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "data/definition/SupportRoutines.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

Hook<void(const std::string& text, const std::string& output)>& SlipPrinterHook() {
    static Hook<void(const std::string&, const std::string&)> hook;
    return hook;
}

namespace {

[[noreturn]] void TemplateError() {
    vb::Raise(ErrGeneral, {}, "Errore file STP");
}

} // namespace

int ReplaceStpToken(std::string& text, int pos, int len, const std::string& value, int nameLen) {
    // One rule for slips and templates; pos counts from 1 here.
    if (pos < 1 || len < 0 || nameLen < 0) return 0;
    // The test above must precede these casts, since a negative int becomes a huge size_t.
    // Position 1 here is index 0 there; a refused call leaves the text alone and returns 0.
    return static_cast<int>(kora::ReplaceStpToken(text, static_cast<std::size_t>(pos - 1),
                                                  static_cast<std::size_t>(len), value,
                                                  static_cast<std::size_t>(nameLen)));
}

// The name is the two letters after $$ in the template. An unknown name, or a value that does not
// apply to this movement, gives empty text, so the token disappears from the slip without an
// error.
std::string User::SlipToken(const std::string& name) {
    const LoanParmsRecord& p = LoanParms();
    (void)p;
    const bool monograph = Natura == "M";
    if (name == "FF") return "\f";
    if (name == "CR") return "\r\n";
    if (name == "ES") return "\x1B";
    if (name == "CN") return CreatorName;
    if (name == "SC") return Vars("DCONSERV").ToString();
    if (name == "AU") return Aut;
    if (name == "TI") return Tit;
    if (name == "SE") return m_coll;
    if (name == "SR") return m_collNuova;
    if (name == "ED") return Edit;
    if (name == "AE") return monograph ? Anno : std::string();
    if (name == "NO") return monograph ? Note : std::string();
    if (name == "VL") return Natura == "S" ? VolText : std::string();
    if (name == "WB") return (MovFlags & 256) ? "RICHIESTA VIA WEB" : std::string();
    if (name == "TR") {
        if (tipo == circ::PrenotatoLettura || tipo == circ::PrenotatoPrestito)
            return "PRENOTAZIONE";
        if (tipo == circ::InDeposito) return "DEPOSITO";
        if (tipo == circ::RichiestoPrestito || tipo == circ::InPrestito) return "PRESTITO";
        if (tipo == circ::RichiestoLettura || tipo == circ::InLettura) return "LETTURA";
        return {};
    }
    if (name == "DR") return FormatDate(Data);
    if (name == "OR") return vb::Left(Ora, 5);
    if (name == "DP") return FormatDate(m_dataFmt);
    if (name == "DS")
        return tipo == circ::RichiestoPrestito || tipo == circ::InPrestito ? FormatDate(DataRes)
                                                                           : std::string();
    if (name == "UC") return Cod;
    if (name == "UN") return UteNome;
    if (name == "UT") return UteTessera;
    if (name == "SA") {
        auto room = ParmSaleCollection().Find(Sala);
        if (!room) return {};
        return room->SALACONS.empty() ? room->DESCRIZ : room->SALACONS;
    }
    if (name == "BC") {
        if (m_numRic <= 0) return {};
        // The N takes one place of the code length: with PatronCodeLen 10 the number is padded to
        // 9, the width NR uses.
        return "*N" + PadNumber(vb::Variant(m_numRic), DbOptions().PatronCodeLen - 1, "0") + "*";
    }
    if (name == "NR")
        return m_numRic > 0 ? "N" + PadNumber(vb::Variant(m_numRic), 9, "0") : std::string();
    if (name == "IN" || name == "NI") return m_inv;
    if (name == "AL") {
        if (Allegato.empty()) return {};
        return Allegato + (m_allegato ? " (CONSEGNATO)" : " (NON CONSEGNATO)");
    }
    return {};
}

// The order counts: comments go first, so marks inside them are never acted on; blocks next, so
// dropped ones need no values; tokens last. The file's line breaks are removed, and the template
// asks for one with $$CR$.
std::string User::SlipText(std::string text) {
    // Comments, then the file's own line breaks.
    for (auto open = text.find("/*"); open != std::string::npos; open = text.find("/*")) {
        const auto close = text.find("*/");
        if (close == std::string::npos) TemplateError();
        // A closing mark ahead of the first opening one is stray. It goes alone and the search
        // restarts, as the length computed below would otherwise underflow.
        if (close < open) {
            text.erase(close, 2);
            continue;
        }
        text.erase(open, close + 2 - open);
    }
    text = ReplaceAll(text, "\r\n", "");
    for (auto open = text.find("$$IF"); open != std::string::npos; open = text.find("$$IF")) {
        // Both marks are six characters long. For a loan, $$IFP$A$$ENP$$$IFL$B$$ENL$ becomes A.
        // The first matching end mark closes a block, so blocks of the same letter cannot be
        // nested.
        const std::string letter = text.substr(open + 4, 1);
        bool keep = false;
        if (letter == "P")
            keep = tipo == circ::RichiestoPrestito || tipo == circ::InPrestito ||
                   tipo == circ::PrenotatoPrestito;
        else if (letter == "L")
            keep = tipo == circ::RichiestoLettura || tipo == circ::InLettura ||
                   tipo == circ::PrenotatoLettura;
        else if (letter == "M")
            keep = Natura == "M";
        else if (letter == "S")
            keep = Natura == "S";
        else
            TemplateError();
        const auto close = text.find("$$EN" + letter + "$", open + 6);
        if (close == std::string::npos) TemplateError();
        if (keep) {
            // The end mark goes first; erasing the opening one would shift close by six.
            text.erase(close, 6);
            text.erase(open, 6);
        } else {
            text.erase(open, close + 6 - open);
        }
    }
    // Each search starts after the value put in, so a value holding "$$"
    // is never taken for a token.
    std::size_t from = 0;
    for (auto at = text.find("$$", from); at != std::string::npos; at = text.find("$$", from)) {
        // In ab$$TI$c, at is 2 and end is 6, so pos is 3 and len 5; a four-letter title moves from
        // to 6, onto the c. A token with no closing $ takes the rest of the text with it.
        const auto end = text.find('$', at + 2);
        const int pos = static_cast<int>(at) + 1;
        const int len = end == std::string::npos ? static_cast<int>(text.size() - at)
                                                 : static_cast<int>(end - at) + 1;
        const int put = ReplaceStpToken(text, pos, len, SlipToken(text.substr(at + 2, 2)));
        from = at + static_cast<std::size_t>(put);
    }
    return text;
}

std::string User::SlipPort(const std::optional<std::string>& pr) const {
    // A given port wins even when empty, which StpScheda takes as no output.
    if (pr) return *pr;
    // At the desk the operator's own printer; a patron's own request and the
    // request desk go to the printer of requests, else to the room's.
    if (!IsRequest() && LoanOption != "LOAN14") return TextPrinterPort();
    const std::string requests = RequestPrinterPort();
    if (!requests.empty()) return requests;
    auto room = ParmSaleCollection().Find(Sala);
    if (!room) return {};
    // The string serves as a set of one-character codes. Without the empty test a blank tipo would
    // count as reading, because find of an empty string answers 0.
    const bool reading = !tipo.empty() && std::string("17").find(tipo) != std::string::npos;
    return reading ? room->LPTLET : room->LPTPRE;
}

// The answer is true when nothing was printed here: there is no output, or the slip went to the
// other library's journal. False means the hook was called. A missing printer hook raises an error
// instead.
bool User::StpScheda(const std::optional<std::string>& pr) {
    try {
        const std::string output = SlipPort(pr);
        if (output.empty()) return true;
        const std::string slip = SlipText(GetFile(LoanParms().FSCHEDA));
        if (OtherBibRequest()) {
            // The library that serves the request prints it from its journal.
            LoanDb()->LogDb_Print(LoanFormId(), slip, output, CodBib(), true);
            return true;
        }
        if (!SlipPrinterHook().IsInstalled())
            vb::Raise(ErrGeneral, {}, "Stampa della scheda non disponibile");
        SlipPrinterHook()(slip, output);
    } catch (...) {
        ErrSaveCurrent("StpScheda");
        ErrRaise();
        throw;
    }
    return false;
}

// A nonzero unk prints that movement, 0 the whole of mySet. The first slip not printed ends the
// run with STOP#MSG#Impossibile stampare#; a halt through WorkStopped leaves the answer at
// OK#MSG##.
std::string User::PrintSche(std::int32_t unk, const std::string& mySet, std::int16_t myAction) {
    std::string action = "OK", message;
    try {
        auto printOne = [&](std::int32_t movement) {
            MovUnk = movement;
            ReadMovim(MovUnk);
            const bool notPrinted = myAction == 10 ? StpScheda(TextPrinterPort()) : StpScheda();
            if (notPrinted) {
                action = "STOP";
                message = "Impossibile stampare";
            }
            return !notPrinted;
        };
        if (unk != 0) {
            printOne(unk);
        } else {
            DbObjRef db = LoanDb();
            WorkShow();
            std::int32_t count = 0;
            bool end = db->TbEmpty(mySet);
            db->MoveFirst(mySet);
            while (!end && WorkStopped() == 0) {
                if (!printOne(db->FieldValue(mySet, "UNK").ToLong())) break;
                WorkStatus(vb::Variant(++count));
                end = db->MoveNext(mySet);
            }
        }
    } catch (...) {
        ErrSaveCurrent("PrintSche");
        ErrRaise();
        throw;
    }
    return action + "#MSG#" + message + "#";
}

} // namespace kora
