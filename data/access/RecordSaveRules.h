#pragma once
// The rules of a record save that belong to the subsystem owning the table
// (the loan engine's patron cards). The window that saves calls them at the
// three points of its save; the owner installs them through
// RecordSaveRulesHook. The default has none.

#include "common/Hook.h"
#include "data/definition/MaskField.h"

#include <string>

namespace kora {

class DbObj;

// One save as the rules see it.
struct RecordSave {
    DbObj& Db;
    // The saving window's transaction area, set and table.
    std::string FormId;
    std::string WorkSet;
    std::string SetName;
    MaskCollection& Mask;
    // A new record, or a change of the current one.
    bool AddNew = false;
    bool Edit = false;
    // The lost patron card the saved one replaces ("" none): its movements
    // move to the saved card.
    std::string OldCard;
    // Answered by the rules for the operator, after the commit: a password
    // assigned to a new patron (shown once) and the card that took the
    // replaced card's movements.
    std::string AssignedPassword;
    std::string NewCard;
    // The field whose value refused the save, for the window's cursor.
    std::string RefusedField;
};

class RecordSaveRules {
public:
    virtual ~RecordSaveRules() = default;
    // Before the transaction opens, on the mask's values. False refuses the
    // save; the rules have told the operator why.
    virtual bool BeforeWrite(RecordSave& save) {
        (void)save;
        return true;
    }
    // Inside the transaction, after the record was written.
    virtual void AfterWrite(RecordSave& save) { (void)save; }
    // The save failed and was rolled back: the mask drops what the rules
    // put into it that must not be shown or saved again.
    virtual void Failed(RecordSave& save) { (void)save; }
};

Hook<RecordSaveRules&()>& RecordSaveRulesHook();

} // namespace kora
