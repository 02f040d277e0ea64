/*
 * Holds the engine's replaceable functions: each accessor returns a reference to one shared hook,
 * so what a client installs is seen by later callers. Some hooks start without a function; others
 * start with a built-in one that gives a neutral answer, runs the engine's own checks or raises an
 * error until a client installs its own.
 */
#include "circulation/engine/DeskWindow.h"
#include "circulation/engine/MovementChecks.h"
#include "circulation/engine/ReminderLetter.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/ShelfGuide.h"
#include "circulation/engine/User.h"
#include "platform/vb/Error.h"

namespace kora {

Hook<void(DbObj& db, const std::string& handle, MaskCollection& mask)>& BindSegnaHook() {
    static Hook<void(DbObj&, const std::string&, MaskCollection&)> hook;
    return hook;
}

Hook<void()>& ReleaseSegnaHook() {
    // Never destroyed: the shutdown of a service held until the process
    // exits calls it.
    static Hook<void()>& hook = *new Hook<void()>();
    return hook;
}

Hook<bool(const MaskCollection& mask)>& SegnaBoundToHook() {
    static Hook<bool(const MaskCollection&)> hook;
    return hook;
}

Hook<int(std::string& segna)>& VerifySegnaHook() {
    // The built-in function leaves the mark untouched and answers 0.
    static Hook<int(std::string&)> hook([](std::string&) { return 0; });
    return hook;
}

Hook<std::shared_ptr<DeskWindow>()>& DeskWindowHook() {
    static Hook<std::shared_ptr<DeskWindow>()> hook;
    return hook;
}

Hook<int(User& user, const std::string& volumeText)>& RequestSlipHook() {
    // CommitRequest takes only 0 as printed, so with -1 a request is stored and no printing is
    // reported.
    static Hook<int(User&, const std::string&)> hook([](User&, const std::string&) { return -1; });
    return hook;
}

Hook<std::string(User& user, const std::string& name, std::int32_t unk, std::int16_t permissive)>&
MovementCheckHook() {
    // The engine's own checks: a client that installs nothing (an outside
    // program, the component) gets them, and a reset puts them back.
    static Hook<std::string(User&, const std::string&, std::int32_t, std::int16_t)> hook(
        [](User& user, const std::string& name, std::int32_t unk,
           std::int16_t permissive) -> std::string {
            // The name selects the check; one not listed here passes with "OK" and an empty
            // message.
            if (name == "TestDatiRic") return user.TestDatiRic();
            if (name == "TestDispo") return user.TestDispo(false, unk);
            if (name == "TestMaxNumRic") {
                bool prenoObb = false;
                // What TestMaxNumRic leaves in prenoObb is dropped; the caller gets only the
                // returned text.
                return user.TestMaxNumRic(prenoObb, unk, permissive);
            }
            if (name == "SetPrenoD") return user.SetPrenoD(false, false, unk);
            return "OK#MSG##";
        });
    return hook;
}

Hook<void(const std::string& letter, int level)>& ReminderLetterHook() {
    static Hook<void(const std::string&, int)> hook(
        [](const std::string&, int) { vb::Raise(32000, {}, "Stampante non configurata"); });
    return hook;
}

std::string& FineDueMark() {
    // One value for the whole process: a change through the reference holds for later callers.
    static std::string mark = "N";
    return mark;
}

} // namespace kora
