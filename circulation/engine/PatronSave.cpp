#include "circulation/engine/PatronSave.h"

#include "common/Dialogs.h"
#include "common/PasswordHash.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "data/definition/FieldValues.h"
#include "data/definition/SystemFields.h"
#include "platform/vb/Conversion.h"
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
    save.Db.SqlExecute(save.FormId, "UPDATE [" + Tables("MOVIM") + "] SET [" + card +
                                        "]=" + SqlLiteral(save.NewCard, dao::dbText) + " WHERE [" +
                                        card + "]=" + SqlLiteral(save.OldCard, dao::dbText));
    ShowWaitMessage();
}

} // namespace

bool IsPatronSet(DbDefinition& db, const std::string& setName) {
    return SameTextTrimmed(setName, Tables("USERS")) ||
           (!db.UsersName().empty() && SameTextTrimmed(setName, db.UsersName()));
}

bool IsPatronPasswordField(DbDefinition& db, const std::string& setName, const MaskField& field) {
    return IsPatronSet(db, setName) && SameTextTrimmed(field.Fieldname, Fields("UTEPASS"));
}

void PatronSaveRules::BeforeWrite(RecordSave& save) {
    if (!IsPatronSet(save.Db, save.SetName)) return;
    for (const MaskFieldRef& f : save.Mask) {
        if (!IsPatronPasswordField(save.Db, save.SetName, *f)) continue;
        const std::string value = Text(f->FieldValue);
        if (value.empty() && save.AddNew) {
            save.AssignedPassword = RandomToken(4);
            f->FieldValue = vb::Variant(HashPassword(save.AssignedPassword));
        } else if (!value.empty() && !IsPasswordHash(value)) {
            f->FieldValue = vb::Variant(HashPassword(value));
        }
    }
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
    save.NewCard = Text(save.Db.FieldValue(save.WorkSet, Fields("UTECOD")));
    MoveCardMovements(save);
}

void PatronSaveRules::Failed(RecordSave& save) {
    // The typed values stay in the grid; the hashed password does not.
    if (save.AssignedPassword.empty()) return;
    for (const MaskFieldRef& f : save.Mask)
        if (IsPatronPasswordField(save.Db, save.SetName, *f))
            f->FieldValue = vb::Variant(std::string());
}

void InstallPatronSaveRules() {
    static PatronSaveRules rules;
    RecordSaveRulesHook().Install(ServiceOf<RecordSaveRules>(rules));
}

} // namespace kora
