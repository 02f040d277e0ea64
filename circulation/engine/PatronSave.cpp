/*
 * Works in three steps around a record save: values are checked and changed before the write, work
 * that needs the stored row is done after it, and a failed save wipes a generated password from
 * the grid. The steps share the RecordSave object. OldCard, set before the write, tells the later
 * step whether movements must change card, and AssignedPassword holds a generated password in
 * plain text while its hash goes into the record. Sets other than the patron table pass through
 * unchanged.
 */
#include "circulation/engine/PatronSave.h"

#include "common/Dialogs.h"
#include "common/Neighbours.h"
#include "common/PasswordHash.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/access/DbObj.h"
#include "data/definition/Areas.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/SystemFields.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "platform/vb/Variant.h"

namespace kora {

namespace {

std::string Text(const vb::Variant& value) {
    return value.IsNull() || value.IsEmpty() ? std::string() : vb::CStr(value);
}

bool HasPasswordField(RecordSave& save) {
    for (const MaskFieldRef& f : save.Mask)
        if (IsPatronPasswordField(save.Db, save.SetName, *f)) return true;
    return false;
}

// The replaced card's movements belong to the new card from now on.
void MoveCardMovements(RecordSave& save) {
    ShowWaitMessage(std::string("FUSIONE MOVIMENTI..."));
    const std::string card = Fields("MOVCOD");
    // NewCard must be filled before this runs. Both codes are written as text literals, even when
    // they hold digits alone.
    save.Db.SqlExecute(save.FormId, "UPDATE [" + Tables("MOVIM") + "] SET [" + card +
                                        "]=" + SqlLiteral(save.NewCard, dao::dbText) + " WHERE [" +
                                        card + "]=" + SqlLiteral(save.OldCard, dao::dbText));
    ShowWaitMessage();
}

} // namespace

bool IsPatronSet(DbDefinition& db, const std::string& setName) {
    // An empty UsersName is left out of the comparison, so that a blank set name cannot match it.
    return SameTextTrimmed(setName, Tables("USERS")) ||
           (!db.UsersName().empty() && SameTextTrimmed(setName, db.UsersName()));
}

bool IsPatronPasswordField(DbDefinition& db, const std::string& setName, const MaskField& field) {
    return IsPatronSet(db, setName) && SameTextTrimmed(field.Fieldname, Fields("UTEPASS"));
}

void SplitPatronName(MaskCollection& mask) {
    const std::string full = Fields("UTENOME");
    // Without the full name in the mask nothing is split, so surname and first name keep what they
    // hold.
    if (!mask.Find(full)) return;
    std::string first, surname;
    SplitNameParticle(vb::Trim(Text(MaskValue(mask, full))), first, surname);
    if (mask.Find(Fields("COGNOME"))) SetMaskValue(mask, Fields("COGNOME"), surname);
    if (mask.Find(Fields("FNOME"))) SetMaskValue(mask, Fields("FNOME"), first);
}

namespace {

// The card rules: the name split, the defaults of a first card, and the
// check of the card this one replaces (save.OldCard).
bool ApplyCardRules(RecordSave& save) {
    DbObj& db = save.Db;
    MaskCollection& mask = save.Mask;
    // With LoanOn at 0 the replacement rules are skipped and OldCard stays empty, so AfterWrite
    // moves no movements.
    if (DbOptions().LoanOn == 0) {
        if (save.AddNew && !db.UsersName().empty() && SameTextTrimmed(save.SetName, db.UsersName()))
            SplitPatronName(mask);
        return true;
    }
    SplitPatronName(mask);
    // The stored row has no card code yet: this edit gives an existing patron a first card.
    if (save.Edit && Text(db.FieldValue(save.WorkSet, Fields("UTECOD"))).empty()) {
        for (const char* name : {"UTEDAUT", "UTEDINI", "UTEBIB"}) {
            MaskFieldRef* f = mask.Find(Fields(name));
            if (!f) continue;
            // A filled value is kept if the operator could see and edit it; a hidden or locked
            // field is set again even when filled.
            if (Text((*f)->FieldValue).empty() || (*f)->NoEditable || (*f)->NoVisible()) {
                std::string none;
                SetMaskValue(mask, Fields(name), none, 1, 1, true);
            }
        }
    }
    MaskFieldRef* oldField = mask.Find(Fields("OLDCOD"));
    if (!oldField) return true;
    std::string old = vb::Trim(Text(MaskValue(mask, Fields("OLDCOD"))));
    if (!old.empty()) {
        const vb::Variant typed(old);
        // The typed code takes the field's own format before it is compared and looked up; an
        // empty result keeps the text as typed.
        const std::string formatted = FieldFormat(**oldField, &typed);
        if (!formatted.empty()) old = formatted;
    }
    // An old card already stored on this record was handled by an earlier save. Clearing it avoids
    // a second check and a second move.
    if (save.Edit && !old.empty() &&
        SameTextTrimmed(old, Text(db.FieldValue(save.WorkSet, Fields("OLDCOD")))))
        old.clear();
    if (old.empty()) return true;
    const std::string lost =
        vb::Trim(Text(db.OneValue(Tables("USERS"), Fields("UTEAUTO"), Indexes("UTECOD"), old)));
    if (!vb::SameText(lost, "S")) {
        Beep();
        EndWait();
        ShowMessage("LA TESSERA " + old + " NON RISULTA SMARRITA", mb::Critical);
        save.RefusedField = (*oldField)->Fieldname;
        return false;
    }
    std::string since =
        vb::Trim(Text(db.OneValue(Tables("USERS"), Fields("UTEDAUT"), Indexes("UTECOD"), old)));
    // The replacement takes over the lost card's UTEDAUT; a blank one leaves the mask's value
    // alone.
    if (!since.empty()) SetMaskValue(mask, Fields("UTEDAUT"), since);
    save.OldCard = old;
    return true;
}

} // namespace

bool PatronSaveRules::BeforeWrite(RecordSave& save) {
    save.OldCard.clear();
    if (!IsPatronSet(save.Db, save.SetName)) return true;
    if (!ApplyCardRules(save)) return false;
    for (const MaskFieldRef& f : save.Mask) {
        if (!IsPatronPasswordField(save.Db, save.SetName, *f)) continue;
        const std::string value = Text(f->FieldValue);
        // A blank password on an edit stays blank. A value that is already a hash is left as it
        // is, since hashing it again would stop the patron's password from matching.
        if (value.empty() && save.AddNew) {
            save.AssignedPassword = RandomToken(4);
            f->FieldValue = vb::Variant(HashPassword(save.AssignedPassword));
        } else if (!value.empty() && !IsPasswordHash(value)) {
            f->FieldValue = vb::Variant(HashPassword(value));
        }
    }
    return true;
}

void PatronSaveRules::AfterWrite(RecordSave& save) {
    if (!IsPatronSet(save.Db, save.SetName)) return;
    if (save.AddNew && !HasPasswordField(save)) {
        // The password column is not in the mask: the new record takes the
        // hash in the same transaction.
        const std::string column = Fields("UTEPASS");
        if (save.Db.FieldExist(save.SetName, column) &&
            Text(save.Db.FieldValue(save.WorkSet, column)).empty()) {
            save.AssignedPassword = RandomToken(4);
            save.Db.RecEdit(save.WorkSet);
            save.Db.FieldValue(save.WorkSet, column,
                               vb::Variant(HashPassword(save.AssignedPassword)));
            save.Db.RecSave(save.WorkSet);
        }
    }
    if (save.OldCard.empty()) return;
    // Read back from the stored row, so the movements get the code as it was written.
    save.NewCard = Text(save.Db.FieldValue(save.WorkSet, Fields("UTECOD")));
    MoveCardMovements(save);
}

void PatronSaveRules::Failed(RecordSave& save) {
    // The typed values stay in the grid; the hashed password does not.
    if (save.AssignedPassword.empty()) return;
    // Once blank, the field makes BeforeWrite generate a new password on the next try.
    for (const MaskFieldRef& f : save.Mask)
        if (IsPatronPasswordField(save.Db, save.SetName, *f))
            f->FieldValue = vb::Variant(std::string());
}

void InstallPatronSaveRules() {
    // Static, so the rules outlive this call for as long as the hook may use them.
    static PatronSaveRules rules;
    RecordSaveRulesHook().Install(ServiceOf<RecordSaveRules>(rules));
}

} // namespace kora
