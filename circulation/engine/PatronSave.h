#pragma once
// The patron card's rules of a record save: the name split, the defaults of
// a first card, its password (a new patron without one gets a random
// password, shown once; only salted hashes are stored) and the movements of
// the lost card it replaces.

#include "data/access/RecordSaveRules.h"

#include <string>

namespace kora {

class DbDefinition;
class MaskField;

// True when the set is the catalogue's patron table.
bool IsPatronSet(DbDefinition& db, const std::string& setName);
// True for the password field of the patron table.
bool IsPatronPasswordField(DbDefinition& db, const std::string& setName, const MaskField& field);

// Surname and first names of a patron's full name, into COGNOME and FNOME.
void SplitPatronName(MaskCollection& mask);

class PatronSaveRules : public RecordSaveRules {
public:
    // Refuses a replacement of a card that is not lost.
    bool BeforeWrite(RecordSave& save) override;
    void AfterWrite(RecordSave& save) override;
    void Failed(RecordSave& save) override;
};

// Makes the patron rules the record layer's save rules.
void InstallPatronSaveRules();

} // namespace kora
