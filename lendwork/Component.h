#pragma once
// The loans component's own state around the shared loan engine: the
// Loans objects of the client process, what they share (the wait object,
// the catalogue object, the object the desk windows call, the profile and
// group of the counters) and the hooks through which the component's
// windows take part. The shared part is counted: it is released with the
// last object that uses it, never by one object for the others.

#include "common/Hook.h"
#include "platform/vb/Variant.h"

#include <memory>
#include <string>
#include <vector>

namespace kora {
class Loans;
}

namespace kora::lendwork {

class LoansObject;

struct ComponentState {
    // The outside wait window made by the object created last; released
    // with the last living object.
    std::shared_ptr<vb::Object> WaitObject;
    // The calling object's qObj, where the main program keeps the catalogue server.
    vb::ObjectRef CatalogueObject;
    // The profile and the group under which counters are taken.
    std::string ProfileName;
    std::string GroupName;
};
ComponentState& State();

// The living objects (made and not yet shut down), oldest first.
const std::vector<LoansObject*>& LivingObjects();

// What the component's windows install: the wait object made known to
// the wait routines (nullptr takes it away), and whether a window of the
// component is showing (message boxes then have an operator to answer).
Hook<void(std::shared_ptr<vb::Object>)>& PublishWaitObjectHook();

// Makes the engine's `Loans` the one the desk windows and their lists call.
void MakeCurrent(LoansObject& object);

} // namespace kora::lendwork
