#include "common/WorkProgress.h"

#include "common/ErrorConvention.h"
#include "platform/com/Com.h"

#include <memory>

namespace kora {

namespace {

std::shared_ptr<vb::Object> g_work;

void SetCaption(const std::string& caption) {
    com::invoke(g_work, "Caption", com::PropertyLet,
                std::vector<vb::Variant>{vb::Variant(caption)});
}

} // namespace

void WorkShow(const std::optional<std::string>& caption) {
    try {
        if (!g_work) g_work = com::createObject(WorkProgId);
    } catch (...) {
        g_work.reset();
        return;
    }
    IgnoreErrors([&] {
        try {
            if (caption) SetCaption(*caption);
        } catch (const vb::Error& error) {
            // A negative number: the object no longer answers; take a new one.
            // Any other failure is ignored and the window still shown.
            if (error.Number() < 0) {
                g_work.reset();
                g_work = com::createObject(WorkProgId);
                if (caption) SetCaption(*caption);
            }
        }
        com::invoke(g_work, "Show", com::Method);
    });
}

void WorkStatus(const vb::Variant& status) {
    if (!g_work) return;
    com::invoke(g_work, "Status", com::PropertyLet, std::vector<vb::Variant>{status});
}

void WorkCaption(const std::string& caption) {
    if (!g_work) return;
    SetCaption(caption);
}

std::int16_t WorkStopped() {
    if (!g_work) return 0;
    return com::invoke(g_work, "StopEvent", com::PropertyGet).ToInt();
}

void WorkClose() {
    if (!g_work) return;
    com::invoke(g_work, "FormUnload", com::Method);
    SafeDoEvents();
    g_work.reset();
}

bool WorkActive() {
    return static_cast<bool>(g_work);
}

std::shared_ptr<vb::Object> WorkObject() {
    return g_work;
}

} // namespace kora
