/*
 * Checks the copy named by a shelf mark, an inventory number or both, and gathers what a loan or
 * request must know of it. The copy is first looked up in the inventory; where that does not
 * settle the shelf mark, the range guide is asked and its range supplies the missing data. The
 * circulation code found this way then leads to the status text and the loan rules, and a full
 * check ends with availability. An action other than OK tells the caller to stop or to ask for
 * something. Much of the outcome also stays in User members, which are reset at the start.
 */
#include "circulation/engine/Availability.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/ItemChecks.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanMessages.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "circulation/engine/ShelfGuide.h"
#include "circulation/engine/User.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include <cctype>
#include <cstdint>

namespace kora {

namespace {

const char* const NotVerifiable = "Disponibilit\xE0 non verificabile";

// A null or empty field reads as an empty text, so callers need one test only.
std::string SetText(const CirculationSet& set, const char* field) {
    const vb::Variant v = MaskValue(set, field);
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

// Accepts the forms a yes can take in the sets, -1 being the Visual Basic True; an empty field
// counts as no.
bool SetFlag(const CirculationSet& set, const char* field) {
    const std::string v = vb::UCase(SetText(set, field));
    return v == "S" || v == "-1" || v == "TRUE" || v == "1";
}

// A shelf mark "A.12-15" names volumes 12 to 15 of A.12: the digits before
// the "-" (back to a non-digit) and after it. The shelf mark keeps the text
// before the "-".
bool VolumeRange(std::string& coll, std::int16_t& from, std::int16_t& to) {
    // The bounds leave a character on each side of the dash, so the tests beside it stay inside
    // the text. In "A.12-15" the dash is at 4, start goes back to 2 and end runs to 7, giving 12,
    // 15 and "A.12". Text after the second number is dropped. Without a match the arguments stay
    // as they were.
    for (std::size_t dash = 1; dash + 1 < coll.size(); ++dash) {
        if (coll[dash] != '-' || !std::isdigit(static_cast<unsigned char>(coll[dash - 1])) ||
            !std::isdigit(static_cast<unsigned char>(coll[dash + 1])))
            continue;
        std::size_t start = dash;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(coll[start - 1])))
            --start;
        std::size_t end = dash + 1;
        while (end < coll.size() && std::isdigit(static_cast<unsigned char>(coll[end])))
            ++end;
        const double first = vb::Val(coll.substr(start, dash - start));
        const double last = vb::Val(coll.substr(dash + 1, end - dash - 1));
        // Volume numbers are Integers: longer digit runs are no range.
        if (first > INT16_MAX || last > INT16_MAX) continue;
        from = static_cast<std::int16_t>(first);
        to = static_cast<std::int16_t>(last);
        coll = coll.substr(0, dash);
        return true;
    }
    return false;
}

} // namespace

// Without either argument the members' own shelf mark and inventory number are checked. noRigid
// works both ways: true on entry it silences the question about a wrong shelf mark, and it comes
// back true when the inventory supplied the shelf mark. shortCheck ends after the status, leaving
// out loan rules and availability; noSegna leaves out the guide.
std::string User::TestSegna(const std::optional<std::string>& segnaArg,
                            const std::optional<std::string>& nreArg, bool& noRigid,
                            bool shortCheck, bool noSegna, const std::string& collBib) {
    std::string action = "OK", message, status, messa, dispoMessage, dispoAction;
    try {
        const LoanParmsRecord& p = LoanParms();
        const bool delivering = IsConseGet();
        const bool catalogued = (!segnaArg && !nreArg) || InCatalogo();
        std::string owner;
        if (!catalogued) {
            owner = collBib;
            // Emptied so that the inventory row or the range can supply it; if neither does, "A"
            // is set at the end.
            m_period.clear();
        }
        m_collAperta = false;
        m_volDa = m_volA = 0;
        m_collOld.clear();
        m_segnaFlag = false;
        m_askInv = m_askNat = m_askSerie = false;
        // An empty Control means that no code is known yet; both the search on fewer key parts and
        // the use of the range's data depend on it.
        Control.clear();
        if (IsRequest() || delivering) {
            Sala.clear();
            m_natSegna.clear();
            Coll(segnaArg.value_or(m_coll));
            Inv(nreArg.value_or(m_inv));
        }
        std::string coll = vb::Trim(m_coll), inv = m_inv, copyBib;
        CirculationSet& invSet = LoanSet("INV");

        // Takes room, nature and circulation code of the inventory row found.
        auto takeRow = [&](bool withSubject) {
            Sala = SetText(invSet, "IN_SALA");
            m_natSegna = SetText(invSet, "IN_NATURA");
            Control = SetText(invSet, "IN_CONTROL");
            if (withSubject) {
                Materiale = SetText(invSet, "IN_MATERIA");
                DispoDal = MaskValue(invSet, "IN_DISPODAL");
            }
            if (MaskFieldOf(invSet, "IN_PERIOD")) {
                // A row without a period leaves the one already known.
                const std::string period = SetText(invSet, "IN_PERIOD");
                if (!period.empty()) m_period = period;
            }
            copyBib = SetText(invSet, "IN_IDBIB");
            // The library of the row replaces the one given by the caller, but an empty one does
            // not erase it.
            if (p.TIPO_MULT && (owner.empty() || !copyBib.empty())) owner = copyBib;
        };
        // The same on fewer key parts of the inventory, while no code is known.
        auto fewerParts = [&] {
            // TestInv returns false when the row is found, hence the negation before loading it.
            if (Control.empty() && !inv.empty() && !TestInv(inv)) {
                LoadRecord(invSet);
                takeRow(true);
            }
        };

        enum class Step { Status, Nature };
        // Status goes on to the circulation code; Nature skips it, for the cases where something
        // must be asked first or there is nothing to look up.
        Step next = Step::Status;
        const std::string prefix = p.MultiColl ? p.MultiCollCode : std::string();
        std::string collection;

        // With neither shelf mark nor inventory number, a request or a delivery must ask or stop;
        // other operations go on with the action still OK.
        if (coll.empty() && inv.empty()) {
            if (IsRequest()) {
                if (catalogued) {
                    action = "STOP";
                    message = "Informazioni gestionali non disponibili: eseguire richiesta per "
                              "opera non in catalogo";
                } else {
                    action = "ASKSEGNA";
                    message = "Specificare la collocazione";
                }
            } else if (delivering) {
                action = "ASKINV";
                message = "Specificare l'inventario";
            }
            next = Step::Nature;
        } else {
            if (!prefix.empty()) {
                // The part before "$." is the collection: "AB$.C.12" gives collection "AB" and
                // shelf mark "C.12". It is put back only for the guide.
                const auto mark = coll.find("$.");
                if (mark != std::string::npos) {
                    collection = coll.substr(0, mark);
                    coll = coll.substr(mark + 2);
                }
            }
            // Records how the row was found: 0 not at all, 1 by shelf mark, 2 by inventory number.
            // The second search runs only if the first found nothing.
            int source = 0;
            if (prefix.empty() && inv.empty()) {
                std::string found;
                if (!TestColl(coll, found)) {
                    inv = found;
                    // Material and availability date are not taken on this path, so those members
                    // keep their values.
                    takeRow(false);
                    source = 1;
                }
            }
            if (source == 0 && !inv.empty() && !TestInv(inv, true)) {
                LoadRecord(invSet);
                takeRow(true);
                source = 2;
            }
            bool shelfMark = source == 0;
            if (source == 1) noRigid = true;
            if (source == 2) {
                const std::string rowColl = SetText(invSet, "IN_COLL");
                // A row without a shelf mark leaves the typed one, which still has to go through
                // the guide. Otherwise the inventory's shelf mark replaces what was typed.
                if (rowColl.empty()) {
                    shelfMark = true;
                } else {
                    coll = rowColl;
                    noRigid = true;
                }
            }
            if (!shelfMark) {
                fewerParts();
            } else {
                // Set only when there is a shelf mark to verify. An empty one either asks for it,
                // where COLL_OBB requires it, or goes on to the status without the guide.
                bool guide = false;
                if (catalogued) {
                    if (coll.empty() && p.COLL_OBB && (IsRequest() || delivering)) {
                        action = "ASKSEGNA";
                        message = "Quest'opera \xE8 presente nell'archivio elettronico senza "
                                  "collocazione: richiederla immettendo la collocazione come opera "
                                  "non in catalogo senza specificare l'inventario";
                        next = Step::Nature;
                    } else {
                        guide = !coll.empty();
                    }
                } else if (coll.empty()) {
                    if (delivering && p.COLL_OBB) {
                        action = "ASKSEGNA";
                        message = "Per consegnare specificare la collocazione";
                        next = Step::Nature;
                    } else if (IsRequest() && p.COLL_OBB) {
                        action = "ASKSEGNA";
                        MaskField* keyField = MaskFieldOf(LoanSet("MOVIM"), "M_CHIAVE");
                        // A Bid made up of asterisks over the full length of M_CHIAVE gets the
                        // longer message, and the inventory number is dropped; with a length of 10
                        // that means ten asterisks.
                        const bool stars =
                            keyField && keyField->FieldLen > 0 &&
                            Bid == std::string(static_cast<std::size_t>(keyField->FieldLen), '*');
                        if (stars) {
                            message = "Quest'opera \xE8 presente nell'archivio elettronico senza "
                                      "collocazione: richiederla immettendo la collocazione come "
                                      "opera non in catalogo senza specificare l'inventario";
                            inv.clear();
                        } else {
                            message = "Specificare la collocazione";
                        }
                        next = Step::Nature;
                    }
                } else {
                    const std::string bib = TestCodBib();
                    // The first token is the action; anything but OK is passed on with its
                    // message, and the guide is not asked.
                    if (TokenAt(bib, "#", 1) != "OK") {
                        action = TokenAt(bib, "#", 1);
                        message = GetParam(bib, "MSG");
                        next = Step::Nature;
                    } else {
                        guide = true;
                    }
                }
                if (guide) {
                    // Works on a copy, so cutting "A.12-15" to "A.12" for the guide leaves the
                    // shelf mark itself whole, while the volume numbers go to the members.
                    std::string checked = coll;
                    if (vb::UCase(DbOptions().Person) == "SALVENTIA")
                        VolumeRange(checked, m_volDa, m_volA);
                    if (!noSegna) {
                        std::string normal = NormalizeSegnaHook()(checked);
                        if (!prefix.empty()) {
                            std::string own = collection;
                            // Without a typed collection, the start of the library code is used,
                            // cut to the prefix's length. Only a collection other than the prefix
                            // is written out: with prefix "AB", "CD" gives "CD$.C.12" and "AB"
                            // leaves "C.12".
                            if (own.empty())
                                own = vb::Left(owner.empty() ? CodBib() : owner,
                                               static_cast<long>(prefix.size()));
                            if (!SameTextTrimmed(own, prefix)) normal = own + "$." + normal;
                        }
                        // Binding must come before the verification, since the verdict and the
                        // range row read below both come from the set bound at that moment.
                        if (Loans* service = CurrentLoans()) service->BindLoanGuide();
                        std::string verified = normal;
                        const int verdict = VerifySegnaHook()(verified);
                        CirculationSet& range = LoanSet("COLL");
                        if (verdict == 1 || verdict == 4) {
                            m_collAperta = SetFlag(range, "APERTA");
                            // This bit later keeps the inventory number from being asked for, even
                            // if the range also has ASKINV.
                            if (SetFlag(range, "NOINV")) MovFlags |= 1;
                            m_askInv = SetFlag(range, "ASKINV");
                            m_askNat = SetFlag(range, "ASKNAT");
                            m_askSerie = SetFlag(range, "ASKSERIE");
                            // The inventory row comes first: the range gives room, nature and code
                            // only when no code was found there.
                            if (Control.empty()) {
                                Sala = SetText(range, "SALA");
                                if (!catalogued) m_natSegna = SetText(range, "NATURA");
                                Control = SetText(range, "CONTROL");
                                if (m_period.empty() && MaskFieldOf(range, "PERIOD"))
                                    m_period = SetText(range, "PERIOD");
                            }
                            if (p.TIPO_MULT && owner.empty()) owner = SetText(range, "IDBIB");
                            // The shelf mark has moved: the old one is kept for the notice and the
                            // new one takes its place without the "$." part, as the rest of the
                            // method works without it.
                            if (verdict == 4) {
                                m_collOld = coll;
                                const auto mark = verified.find("$.");
                                coll = mark == std::string::npos ? verified
                                                                 : verified.substr(mark + 2);
                                m_segnaFlag = true;
                            }
                        } else if ((verdict == 2 || verdict == 3) && !noRigid && !catalogued) {
                            std::string question =
                                "COLLOCAZIONE " + coll + (verdict == 2 ? " INCOMPLETA" : " ERRATA");
                            // The operator can let an incomplete or wrong shelf mark pass; a true
                            // answer sends back to the shelf mark. Verdict 0 asks nothing.
                            if (AskIgnore(question)) {
                                action = "ASKSEGNA";
                                next = Step::Nature;
                            }
                        }
                    }
                }
                // Last attempt to find a code, made only if neither the inventory nor the range
                // gave one.
                if (next == Step::Status) fewerParts();
            }
        }

        if (next == Step::Status) {
            // copyBib is empty when no row was taken, so a known owner then counts as different
            // and the library is checked again.
            const bool otherOwner = !owner.empty() && !SameTextTrimmed(owner, copyBib);
            std::string code = Control;
            if (!owner.empty()) BibItem = owner;
            if (catalogued || otherOwner) {
                const std::string bib = TestCodBib();
                if (TokenAt(bib, "#", 1) != "OK") {
                    action = TokenAt(bib, "#", 1);
                    message = GetParam(bib, "MSG");
                    status = NotVerifiable;
                }
            }
            if (action == "OK") {
                // A true result is a failure. The test gets a copy, and Control takes it over only
                // once the test has passed.
                if (TestControl(code)) {
                    action = "STOP";
                    status = NotVerifiable;
                    message = "Errore interno";
                } else {
                    Control = code;
                    CirculationSet& msg = LoanSet("MSG");
                    status = SetText(msg, "MS_DESCR");
                    if (status.empty()) status = "OPERA RICHIEDIBILE";
                    // The extra message is left out in HostMain mode.
                    if (LoanHostMode() != HostMain) messa = SetText(msg, "MS_MESSA");
                    SetDefaults();
                    if (!shortCheck) {
                        const vb::Variant days = MaskValue(msg, "MS_MAXPRE");
                        // A null or empty limit becomes 0.
                        m_maxPre = static_cast<std::int16_t>(
                            days.IsNull() || days.IsEmpty() ? 0 : vb::Val(days.ToString()));
                        // Sets without the MS_PAGA field have no fee data at all, so fee, fine and
                        // fine type fall back to empty or 0 together.
                        const bool fees = MaskFieldOf(msg, "MS_PAGA") != nullptr;
                        Paga = fees ? SetText(msg, "MS_PAGA") : std::string();
                        const double multa = fees ? vb::Val(SetText(msg, "MS_MULTA")) : 0;
                        LocationRules(vb::UCase(SetText(msg, "MS_STAMPA")) == "S", Paga, multa,
                                      fees ? SetText(msg, "MS_TIPOMUL") : std::string(), Materiale);
                        // The room and the card type must both be known to the parameters; the
                        // room is tested first, so its message wins when both are missing.
                        if (!ParmSaleCollection().Find(Sala)) {
                            action = "STOP";
                            message = "Sala " + Sala +
                                      " non valida: impossibile evadere la richiesta per "
                                      "problemi tecnici";
                        } else if (!ParmTesCollection().Find(UteTessera)) {
                            action = "STOP";
                            message = "Tessera " + UteTessera +
                                      " non valida: impossibile evadere la richiesta per "
                                      "problemi tecnici";
                        }
                    }
                }
            }
        }

        // What the later checks read of the copy.
        Coll(coll);
        Inv(inv);
        if (!owner.empty()) BibItem = owner;
        // These two lines depend on their order. With Natura empty and "M" from the copy, both end
        // as "M"; with Natura already "S" on a catalogued work, the copy's "M" gives way to "S".
        if (Natura.empty()) Natura = m_natSegna;
        if (MovUnk > 0 || catalogued) m_natSegna = Natura;

        if (action == "OK" && !shortCheck) {
            const bool askable = IsRequest() || delivering;
            // Asks for the inventory number only when the range and the parameters both want it
            // and the range has not excluded it. The operator may go on without it, but a missing
            // series below always stops.
            if (inv.empty() && !catalogued && !(MovFlags & 1) && p.P_ASKINV && m_askInv &&
                askable) {
                std::string question =
                    "Per questa collocazione \xE8 necessario indicare il numero di inventario";
                if (AskIgnore(question)) {
                    action = "ASKINV";
                    message = "Per questa collocazione \xE8 necessario indicare il numero di "
                              "inventario";
                }
            } else if (!inv.empty() && !catalogued && InvSeriesPart(inv).empty() && m_askSerie &&
                       p.P_ASKINV && askable) {
                action = "ASKSERIE";
                message = "Per questo inventario \xE8 necessario indicare la serie inventariale";
            }
            if (action == "OK") {
                // True when nothing pins down one copy of an uncatalogued work. An inventory
                // number does so unless TIPO_GEST is set, and a shelf mark does so if P_UNIQUECOLL
                // is set and the range is not open. With "A.12" alone and an open range the flag
                // is true.
                m_dispoFlag = !catalogued && !((!inv.empty() && !p.TIPO_GEST) ||
                                               (!coll.empty() && p.P_UNIQUECOLL && !m_collAperta));
                const std::string dispo = ShortDispo();
                dispoAction = TokenAt(dispo, "#", 1);
                dispoMessage = GetParam(dispo, "MSG");
                if (IsRequest()) {
                    const bool monograph = Natura == "M";
                    // For other natures the copy's own verdict does not count, so entry starts
                    // from OK and only the status tests can change it. The DISPO text is still
                    // returned.
                    if (!monograph) dispoAction = "OK";
                    DispoEntry entry;
                    entry.Action = dispoAction;
                    TestStatus(8, -2, entry, true);
                    if (entry.Action == "PRENOTA" || entry.Action == "SERCHIUSO" ||
                        entry.Action == "PRENOOBB")
                        TestStatus(9, -2, entry, true);
                    // Read after both tests, so it reflects the second one too when that has run.
                    const std::string verdict = entry.Action;
                    std::string joined = dispoMessage;
                    if (!entry.Messages.empty()) joined += "\r\n" + entry.Messages;
                    if (verdict == "STOP") {
                        action = "STOP";
                        // The copy's availability text is shown only where it bears on the
                        // decision; for an identified copy of another nature the messages of the
                        // status tests stand alone.
                        message = monograph || m_dispoFlag ? joined : entry.Messages;
                    } else if (verdict != "OK") {
                        // Verdicts such as PRENOTA leave the action at OK and show only in the
                        // message. The line on compulsory reservation is left out when several
                        // libraries are managed and the current one is not the one in the
                        // parameters.
                        if (monograph) {
                            message = joined;
                            if (verdict == "PRENOTA" &&
                                !(p.TIPO_MULT && !SameTextTrimmed(CodBib(), p.IDBIB)))
                                message += "\r\nPrenotazione obbligatoria";
                        }
                        if (m_scafFlag) messa.clear();
                    } else if (m_dispoFlag) {
                        // Nothing identifies the copy: the shelf mark's open
                        // movements let the operator judge.
                        const std::string movements = VisStatus(Coll());
                        if (!movements.empty()) {
                            action = "ASKCONFIRM";
                            message = movements;
                        } else {
                            message = dispoMessage;
                        }
                    }
                    if (action == "OK" && !message.empty() && !messa.empty()) {
                        // Joined after a blank line and then cleared, or the result would carry
                        // the same text under both MSG and MESSA. With no other message it stays
                        // under MESSA.
                        message += "\r\n\r\n" + messa;
                        messa.clear();
                    }
                }
            }
        }

        // Anything but OK goes out in capitals and without the extra message. The notice of a
        // changed shelf mark is added only to an OK result, so it cannot hide a question or a
        // refusal.
        if (action != "OK") {
            message = vb::UCase(message);
            messa.clear();
        } else if (m_segnaFlag) {
            if (!message.empty()) message += "\r\n";
            message += "LA COLLOCAZIONE " + m_collOld + " E' CAMBIATA IN " + coll;
        }
        if (m_period.empty()) m_period = "A";
    } catch (...) {
        ErrSaveCurrent("TestSegna");
        ErrRaise();
        throw;
    }
    // The fields are found by tag, so a renamed tag breaks its readers. Flags go out as "-1" or
    // "0", and shelf mark and inventory number come from the members set above, not from the local
    // copies.
    return action + "#NATURA#" + m_natSegna + "#RINVIO#" + m_collOld + "#PERIOD#" + m_period +
           "#SALA#" + Sala + "##APERTA#" + (m_collAperta ? "-1" : "0") + "##CONTROL#" + Control +
           "##STATUS#" + status + "##ASKNAT#" + (m_askNat ? "-1" : "0") + "##MESSA#" + messa +
           "##COLL#" + m_coll + "#INV#" + m_inv + "##MSG#" + message + "#BIB#" + CodBib() +
           "#DISPO#" + dispoMessage + "#MYDISPO#" + dispoAction + "#";
}

} // namespace kora
