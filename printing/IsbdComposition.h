#pragma once
// The ISBD description of a catalogue record, composed into the record tag
// buffer from the record's tag list: by the built-in rules, or by the
// database's own ISBD definition when it has one.

#include "common/Hook.h"
#include "data/definition/MaskField.h"
#include "data/definition/Strings.h"

#include <cstdint>
#include <string>

namespace kora {

// What the composition needs of the open database; the default answers as
// with no database open (no definition, values shown as stored, tags found
// among the mask's own fields).
class IsbdServices {
public:
    virtual ~IsbdServices() = default;
    // `DbObj.Isbd`: the database's ISBD definition, "" when none.
    virtual std::string IsbdDefinition();
    // `DbObj.GetDisplay`: the display text of a value of the field.
    virtual std::string Display(MaskField& field, const std::string& value);
    // `DbObj.Tag2Index`: the mask index of the field carrying the tag, 0 when none.
    virtual std::int16_t Tag2Index(MaskCollection& fields, const std::string& tag);
};
// The database's services (not owned); the default has no database.
Hook<IsbdServices&()>& IsbdServicesHook();
// Shorthand: installs the services; nullptr puts the default back.
void SetIsbdServices(IsbdServices* services);
IsbdServices& CurrentIsbdServices();

// `BuildIsbd` (Fields, Tags, ForDisplay, RecordId): 0, or -1 after a failure
// it has shown. tags may be null (a list is made and filled here); an empty
// list is filled with LoadTags.
std::int16_t BuildIsbd(MaskCollection& fields, StringsCollection* tags = nullptr,
                       bool forDisplay = false, const std::string& recordId = {});
// `BuildIsbdTemplate` (Fields, Tags, ForDisplay): the composition by the
// database's definition; -1 when it has none.
std::int16_t BuildIsbdTemplate(MaskCollection& fields, StringsCollection* tags = nullptr,
                               bool forDisplay = false);

} // namespace kora
