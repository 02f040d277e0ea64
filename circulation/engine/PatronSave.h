#pragma once
// The patron card's rules of a record save: its password (a new patron
// without one gets a random password, shown once; only salted hashes are
// stored) and the movements of the lost card it replaces.

#include "data/access/RecordSaveRules.h"

#include <string>

namespace kora {

class DbDefinition;
class MaskField;

// True when the set is the catalogue's patron table.
bool IsPatronSet(DbDefinition& db, const std::string& setName);
// True for the password field of the patron table.
bool IsPatronPasswordField(DbDefinition& db, const std::string& setName, const MaskField& field);

class PatronSaveRules : public RecordSaveRules {
public:
    void BeforeWrite(RecordSave& save) override;
    void AfterWrite(RecordSave& save) override;
    void Failed(RecordSave& save) override;
};

// Makes the patron rules the record layer's save rules.
void InstallPatronSaveRules();

} // namespace kora
