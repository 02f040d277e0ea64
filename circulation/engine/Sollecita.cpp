// Reminders of loans not returned in time: one letter per patron and
// level, and the reminder registered in each movement row.

#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanCodes.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/MovementRows.h"
#include "circulation/engine/ReminderLetter.h"
#include "circulation/engine/User.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/StringUtilities.h"
#include "common/WorkProgress.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace kora {

namespace {

// Null and Empty both become "" here, so callers compare and concatenate fields without testing
// for them; the trim also makes a field of blanks count as empty.
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::Trim(v.ToString());
}

std::string DateText(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : NormDate(v);
}

// The description of the copy's material, "" when the circulation tables
// have no material table or the copy or its material is not found.
std::string MaterialOf(User& user, dao::Database& db, const std::string& inventory) {
    const std::string table = Tables("MATERIAL");
    if (table.empty() || inventory.empty() || !LoanSet("INV").IsOpen()) return {};
    if (user.TestInv(inventory, true)) return {};
    LoadRecord(LoanSet("INV"));
    const std::string material = Text(MaskValue(LoanSet("INV"), "IN_MATERIA"));
    if (material.empty()) return {};
    dao::RecordsetPtr rs = db.OpenRecordset(table, dao::dbOpenTable);
    rs->SetIndex("CODICE");
    rs->Seek("=", {vb::Variant(material)});
    const std::string description = rs->NoMatch() ? std::string() : Text(rs->Value("MA_DESCR"));
    rs->Close();
    return description;
}

// One movement as a reminder sees it.
struct Reminded {
    // Indexes 0 to 24 are the rows of the information window. Load fills them by fixed position
    // and Block picks 2 to 11, 19 and 20 by number, so moving a line in Load also changes the
    // printed letter.
    std::array<std::string, 25> lines;
    std::string name, address, cap, town;
    bool knownPatron = false;
    // Load sets 1 or 2. Sollecita uses level - 1 as an index into a two-element array, so a third
    // value would need a larger array there.
    int level = 1;
};

// Loads the movement and its patron; the information lines are written.
Reminded Load(User& user, dao::Database& db, dao::RecordsetPtr& rs, std::int32_t unk) {
    // Besides filling the result, this leaves rs on the movement's row, and Register depends on
    // that position. It also puts the number and flags in the user context and rewrites the
    // information lines, so each call replaces what the window text showed before.
    if (unk < 1) vb::Raise(32000, {}, "Errore nei parametri: Unk=0");
    rs->SetIndex("PRIMARY");
    rs->Seek("=", {vb::Variant(unk)});
    if (rs->NoMatch()) vb::Raise(32000, {}, "Record non trovato");
    user.MovUnk = unk;
    const std::int32_t flags = LettersToFlags(Text(rs->Value("M_FLAGS")));
    user.MovFlags = flags;
    Reminded r;
    auto& l = r.lines;
    l[1] = "La seguente opera risulta non restituita:";
    l[3] = "Autore    : " + Text(rs->Value("M_AUT"));
    l[4] = "Titolo    : " + Text(rs->Value("M_TIT"));
    // For nature "S" the year line also takes the day and the volume when they are present: year
    // 1998, day 12 and volume 4 give "1998-12 / 4", while a missing day gives "1998 / 4".
    if (Text(rs->Value("M_NATURA")) == "S") {
        l[5] = "Anno/Vol. : " + Text(rs->Value("M_ANNO"));
        const std::string day = Text(rs->Value("M_DAY"));
        if (!day.empty()) l[5] += "-" + day;
        const std::string volume = Text(rs->Value("M_VOLUME"));
        if (!volume.empty()) l[5] += " / " + volume;
    } else {
        l[5] = "Anno      : " + Text(rs->Value("M_ANNO"));
    }
    l[6] = "Inventario: " + Text(rs->Value("M_NINVENT"));
    l[7] = "Collocaz. : " + Text(rs->Value("M_SEGNAT"));
    const std::string material = MaterialOf(user, db, Text(rs->Value("M_NINVENT")));
    if (!material.empty()) l[8] = "Materiale : " + material;
    l[9] = "Consegnato: " + DateText(rs->Value("M_DATACON"));
    l[10] = "Scadenza  : " + DateText(rs->Value("M_DATARES"));
    const std::string code = Text(rs->Value("M_CODICE"));
    l[12] = "Cod.Utente: " + code;
    CirculationSet& users = LoanSet("USERS");
    // A closed patron set and a code that is not found are treated alike: the letter is still
    // produced, with the code as the name and empty address fields.
    r.knownPatron = users.IsOpen() && SeekLoanSet(users, vb::Variant(code));
    if (r.knownPatron) {
        const std::string first = Text(MaskValue(users, "U_FNOME"));
        const std::string last = Text(MaskValue(users, "U_COGNOME"));
        const std::string sex = Text(MaskValue(users, "U_SESSO"));
        // First and last name are joined when both exist and the sex is blank, "M" or "F". Other
        // sex values, or a missing half, fall back to the single field U_NOME.
        r.name = !first.empty() && !last.empty() && (sex.empty() || sex == "M" || sex == "F")
                     ? first + " " + last
                     : Text(MaskValue(users, "U_NOME"));
        r.name = vb::Replace(r.name, "*", "");
        // The domicile street decides for all three address fields, so a letter never mixes the
        // domicile street with the residence town. A domicile with no postal code therefore prints
        // none instead of borrowing the other one.
        const bool domicile = !Text(MaskValue(users, "U_INDDOM")).empty();
        r.address = Text(MaskValue(users, domicile ? "U_INDDOM" : "U_INDRES"));
        r.cap = Text(MaskValue(users, domicile ? "U_CAPDOM" : "U_CAPRES"));
        r.town = Text(MaskValue(users, domicile ? "U_CITDOM" : "U_CITRES"));
        l[13] = "Nominativo: " + r.name;
        l[14] = "Telefono  : " + Text(MaskValue(users, "U_TELEFONO"));
        l[15] = "Indirizzo : " + r.address;
        l[16] = "Cap       : " + r.cap;
        l[17] = "Citt\xE0     : " + r.town;
    } else {
        r.name = code;
        l[13] = "Nominativo: l'utente non risulta";
        l[14] = "Telefono  : ";
    }
    // M_SOLLE is read as text and vb::Val turns a blank into 0, so a movement never reminded
    // starts from zero.
    const long count = static_cast<long>(vb::Val(Text(rs->Value("M_SOLLE"))));
    const std::string last = DateText(rs->Value("M_DATASOLL"));
    if (count == 1 || (flags & 128))
        l[19] = "SOLLECITATO UNA VOLTA IL " + last;
    else if (count > 1)
        l[19] = "SOLLECITATO " + std::to_string(count) + " VOLTE: L'ULTIMA IL " + last;
    l[20] = std::string(57, '-');
    l[21] = "PREMERE:      <F2>  se si sollecita subito l'utente";
    l[22] = "              <F5>  stampa lettera senza registrare";
    l[23] = "              <F6>  stampa lettera e registra sollecitato";
    l[24] = "              <ESC> se non si sollecita subito";
    // The empty lines are written too, so text left by a previously loaded movement does not
    // remain between the new lines.
    for (std::int16_t n = 0; n < 25; ++n)
        SetInfoLine(n, l[static_cast<std::size_t>(n)]);
    // Bit 64 holds the movement at level 1 even after earlier reminders: count 3 with the bit set
    // gives 1, count 3 without it gives 2, and count 0 gives 1 either way.
    r.level = count >= 1 && !(flags & 64) ? 2 : 1;
    return r;
}

std::string Block(const Reminded& r, bool batch) {
    std::string text;
    for (std::size_t n = 2; n <= 11; ++n)
        text += "    " + r.lines[n] + "\r\n";
    if (batch) return text + "\r\n\r\n    " + r.lines[19] + "\r\n    " + r.lines[20];
    return text + "\r\n    " + r.lines[19];
}

// Fills one occurrence per call; a token repeated in the template stays as written, and a template
// without the token comes back unchanged.
std::string ReplaceFirst(std::string text, const std::string& token, const std::string& value) {
    const auto at = text.find(token);
    if (at != std::string::npos) text.replace(at, token.size(), value);
    return text;
}

void PrintLetter(const Reminded& patron, int level, const std::string& blocks) {
    const LoanParmsRecord& p = LoanParms();
    // The second-level template is optional: when its path is empty, level 2 letters use the
    // first-level text.
    const std::string path = level == 2 && !p.FSOLLE2STP.empty() ? p.FSOLLE2STP : p.FSOLLE1STP;
    std::string letter = GetFile(path);
    letter = ReplaceFirst(letter, "$DATA$", FormatDate(TodayText()));
    letter = ReplaceFirst(letter, "$NOME$", patron.name);
    letter = ReplaceFirst(letter, "$INDI$", patron.address);
    letter = ReplaceFirst(letter, "$CAP$", patron.cap);
    letter = ReplaceFirst(letter, "$CITTA$", patron.town);
    // The blocks go in last because each replacement searches the whole letter. Filled earlier, a
    // title containing one of the other tokens could be altered in place of the template's own
    // token.
    letter = ReplaceFirst(letter, "$OPERA$", blocks);
    // An installed hook receives the finished letter and takes the printer's place, so no printer
    // needs to be configured in that case.
    if (ReminderLetterHook().IsInstalled()) {
        ReminderLetterHook()(letter, level);
        return;
    }
    ReminderPrinter* printer = ReminderPrinterHook()();
    if (!printer || !printer->Select()) vb::Raise(32000, {}, "Stampante non configurata");
    PrintReminderLetter(*printer, letter);
}

// Registers the reminder on the movement the record set is on.
std::string Register(dao::Database& db, RowWriter& row, const Reminded& r) {
    // The row must be the one Load has just read, since r.level and r.knownPatron describe it. The
    // caller opens the transaction, which lets the batch undo several of these calls together.
    dao::RecordsetPtr& rs = row.Rs();
    const long count = static_cast<long>(vb::Val(Text(rs->Value("M_SOLLE")))) + 1;
    std::int32_t flags = LettersToFlags(Text(rs->Value("M_FLAGS")));
    std::string message;
    if (r.level == 1) {
        message = "Primo sollecito effettuato";
    } else if (count == 2 || (flags & 128)) {
        message = "Secondo sollecito effettuato";
        const std::string users = LoanSet("USERS").Table;
        // The patron's total grows at the second reminder, not at the first or the third. A patron
        // who is not found skips this step, and the movement is registered all the same.
        if (r.knownPatron && !users.empty()) {
            dao::RecordsetPtr u = db.OpenRecordset(users, dao::dbOpenTable);
            u->SetIndex("CODICE");
            u->Seek("=", {rs->Value("M_CODICE")});
            if (!u->NoMatch()) {
                u->Edit();
                u->SetValue("U_TOTSOLL", vb::Variant(AsLong(u->Value("U_TOTSOLL")) + 1));
                u->Update();
            }
            u->Close();
        }
    } else {
        message = "Sollecito numero " + std::to_string(count) + " effettuato";
    }
    // Bit 64 lasts for one reminder and is traded for 128, which lasts for the next. Traced from
    // count 3 with bit 64: level 1, count 4 and bit 128; then level 2, count 5 and no bit; then
    // "Sollecito numero 6".
    if (flags & 64)
        flags = (flags & ~64) | 128;
    else
        flags &= ~128;
    // DAO keeps the changes in an edit buffer until Update, so the fields and the stamp must all
    // be set between these two calls.
    rs->Edit();
    row.Set("M_SOLLE", vb::Variant(std::to_string(count)));
    row.Set("M_DATASOLL", DateOf(vb::Today()));
    // The flags are written in the form the column has: letters for a text column, the number for
    // other types.
    if (rs->Fields("M_FLAGS")->Type() == dao::dbText)
        row.Set("M_FLAGS", vb::Variant(FlagsToLetters(flags)));
    else
        row.Set("M_FLAGS", vb::Variant(flags));
    StampRow(row, false);
    rs->Update();
    return message;
}

} // namespace

std::string User::Sollecita(std::int32_t unk, const std::string& mySet, std::int16_t myAction,
                            const vb::Variant& var) {
    DbObjRef dbObj = LoanDb();
    const std::string formId = LoanFormId();
    bool inTrans = false;
    std::string action = "OK", message;
    try {
        // Unknown actions are answered before the movement table is opened, in the same
        // "<action>#MSG#<text>#" form as a normal result.
        if (myAction != 6 && myAction != 7 && myAction != 8 && myAction != 12 && myAction != 13)
            return "OK#MSG##";
        auto area = dbObj ? dbObj->FormArea(formId) : nullptr;
        CirculationSet& movim = LoanSet("MOVIM");
        if (!area || !area->MyDb || movim.Table.empty())
            vb::Raise(ErrGeneral, {}, "Archivio movimenti non aperto");
        dao::Database& db = *area->MyDb;
        // One record set serves the whole call: Load positions it and Register edits the row it
        // stands on, so each Register must follow the Load of the same movement.
        RowWriter row(db.OpenRecordset(movim.Table, dao::dbOpenTable));

        long key = 0;
        if (myAction == 12) {
            // Loaded before the window opens so that the information lines already describe this
            // movement, and so that a bad number raises before anything is shown.
            Load(*this, db, row.Rs(), unk);
            const bool modeless = !var.IsEmpty() && !var.IsNull();
            const std::optional<std::string> wait = WaitForm() ? WaitCaption() : std::nullopt;
            if (wait) ShowWaitMessage();
            const int chosen = ReminderWindowHook()(1, var);
            // A modal window is closed by now: the wait message comes back.
            if (wait && !modeless) ShowWaitMessage(*wait);
            // Shown without waiting, or closed with no key: the owner comes
            // back with the key.
            if (modeless || chosen == 0) return {};
            // The operator chose in the modal window: acted on at once.
            key = chosen;
        } else if (myAction == 13) {
            ReminderWindowHook()(0, vb::Variant());
            // A missing key becomes 0, which matches no choice below and ends in STOP.
            key = var.IsEmpty() || var.IsNull() ? 0 : var.ToLong();
        }

        if (myAction == 12 || myAction == 13) {
            // Read again because the window may have stayed open for a while, and because action
            // 13 arrives as a separate call with its own record set.
            const Reminded r = Load(*this, db, row.Rs(), unk);
            // Here the letter comes before the registration: with key 117 a printing error raises
            // while no transaction is open, and the movement stays unregistered. The batch below
            // works in the opposite order.
            if (key == 116 || key == 117) PrintLetter(r, r.level, Block(r, false));
            if (key == 116) {
                // Printing alone changes nothing in the row, so the caller is told to offer the
                // same movement again.
                action = "DOAGAIN";
            } else if (key == 113 || key == 117) {
                dbObj->BeginTrans(formId);
                inTrans = true;
                message = Register(db, row, r);
                dbObj->CommitTrans(formId);
                inTrans = false;
            } else {
                action = "STOP";
            }
            return action + "#MSG#" + message + "#";
        }

        // The rows of the list (the selected ones, in selection order, when
        // there are any), patron by patron: a patron's movements make one
        // group even when the list is not in patron order.
        struct Entry {
            std::string code;
            std::int32_t unk;
        };
        std::vector<Entry> entries;
        dao::RecordsetPtr list = dbObj->GetRs(mySet);
        if (!list) vb::Raise(32000, {}, "Errore nei parametri: lista non aperta");
        auto take = [&] {
            entries.push_back({Text(list->Value("M_CODICE")),
                               static_cast<std::int32_t>(AsLong(list->Value("UNK")))});
        };
        const std::int32_t selected = dbObj->SelElements(mySet);
        if (selected > 0) {
            // Selected elements are numbered from 1. One without a bookmark is skipped, and if all
            // of them are, nothing is processed: the whole list is not used as a substitute.
            for (std::int32_t n = 1; n <= selected; ++n) {
                const vb::Variant bk = dbObj->SelectedBk(mySet, n);
                if (bk.IsNull() || bk.IsEmpty()) continue;
                list->SetBookmark(bk);
                take();
            }
        } else if (!(list->Bof() && list->Eof())) {
            for (list->MoveFirst(); !list->Eof(); list->MoveNext())
                take();
        }
        // The sort has to be stable to keep the list or selection order within a patron: B/10,
        // A/11, B/12 becomes A/11, B/10, B/12.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.code < b.code; });

        const bool print = myAction != 8, registers = myAction != 7;
        WorkShow(std::string("Solleciti"));
        std::size_t i = 0, done = 0;
        bool stopped = false;
        std::string committed;
        while (i < entries.size() && !stopped) {
            std::size_t end = i + 1;
            // When only registering, each movement is its own group with its own transaction, so
            // stopping undoes one movement at most. When printing, the group is the patron's whole
            // run of equal codes.
            if (myAction != 8)
                while (end < entries.size() && entries[end].code == entries[i].code)
                    ++end;
            // One text per level, so a patron can get two letters: movements with counts 0, 1 and
            // 2 and no flags put the first in blocks[0] and the other two in blocks[1]. Name and
            // address come from the group's first movement.
            std::string blocks[2];
            Reminded first;
            if (registers) {
                dbObj->BeginTrans(formId);
                inTrans = true;
            }
            for (std::size_t k = i; k < end; ++k) {
                // Block uses the state from before Register, so the letter tells of the earlier
                // reminders and not of the one being registered now.
                const Reminded r = Load(*this, db, row.Rs(), entries[k].unk);
                if (k == i) first = r;
                if (print) blocks[r.level - 1] += Block(r, true);
                if (registers) message = Register(db, row, r);
                WorkStatus(vb::Variant(static_cast<std::int32_t>(++done)));
                // Tested after each movement, the group's last one included, so a stop at that
                // point still undoes the group.
                if (WorkStopped() != 0) {
                    stopped = true;
                    break;
                }
            }
            if (stopped) {
                // The group the operator stopped in is neither registered
                // nor printed.
                if (inTrans) {
                    dbObj->RollBack(formId);
                    inTrans = false;
                }
                break;
            }
            // Letters go out once the group's reminders are stored.
            if (registers) {
                // inTrans is cleared only after the commit has succeeded; if the commit raises,
                // the handler still rolls back. A printing error after this point finds it false
                // and leaves the stored reminders in place.
                dbObj->CommitTrans(formId);
                inTrans = false;
                committed = message;
            }
            if (print) {
                if (!blocks[0].empty()) PrintLetter(first, 1, blocks[0]);
                if (!blocks[1].empty()) PrintLetter(first, 2, blocks[1]);
            }
            i = end;
        }
        WorkClose();
        if (stopped) action = "STOP";
        // The text is that of the last group committed, so after a stop it does not announce
        // reminders that were rolled back. It stays empty when action 7 only prints.
        return action + "#MSG#" + committed + "#";
    } catch (...) {
        // The error is saved first because closing the progress window or rolling back may fail in
        // turn, and the caller must receive the original one.
        ErrSaveCurrent("Sollecita");
        {
            ErrLockGuard quiet;
            IgnoreErrors([&] { WorkClose(); });
            if (inTrans && dbObj) IgnoreErrors([&] { dbObj->RollBack(formId); });
        }
        ErrRaise();
        throw;
    }
}

} // namespace kora
