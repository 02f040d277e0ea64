// Objects of the tests: "Kora.TestWork" behaves as a progress window
// (Caption, Status, StopEvent, Show, FormUnload) and can be told to stop
// answering; "Kora.TestFail" is a ProgID whose factory refuses.

#include "platform/com/Com.h"

#include <atomic>

namespace {

// Atomic, so objects created on different threads still get different numbers; the first one is 1.
std::atomic<int> g_instances{0};

// The constructor registers each member as a lambda that captures this, so the handlers are valid
// only for this object at this address. Arguments arrive as pointers to variants, and an empty
// list is how a property read differs from a write.
class TestWork : public com::DispatchObject {
public:
    TestWork() : m_instance(++g_instances) {
        Define("Caption", com::PropertyGet | com::PropertyLet,
               [this](std::vector<vb::Variant*>& args) {
                   Check();
                   if (!args.empty()) m_caption = args[0]->ToString();
                   return vb::Variant(m_caption);
               });
        Define("Status", com::PropertyLet | com::PropertyGet,
               [this](std::vector<vb::Variant*>& args) {
                   Check();
                   // Only a write raises the count that StopEvent compares; reading Status leaves
                   // it alone.
                   if (!args.empty()) {
                       m_status = *args[0];
                       ++m_statusCount;
                   }
                   return m_status;
               });
        Define("StatusCount", com::PropertyGet,
               [this](std::vector<vb::Variant*>&) { return vb::Variant(m_statusCount); });
        // Asks to stop once Status has been set StopAfter times (0: never).
        Define("StopAfter", com::PropertyLet, [this](std::vector<vb::Variant*>& args) {
            // Unlike the optional arguments above, this one is required: at() throws when the list
            // is empty.
            m_stopAfter = args.at(0)->ToLong();
            return vb::Variant();
        });
        Define("StopEvent", com::PropertyGet, [this](std::vector<vb::Variant*>&) {
            Check();
            // Visual Basic's True is a 16-bit -1. With StopAfter at 3, two writes of Status still
            // give 0 and the third gives -1, which then stays.
            return vb::Variant(static_cast<std::int16_t>(
                m_stopAfter > 0 && m_statusCount >= m_stopAfter ? -1 : 0));
        });
        Define("Show", com::Method, [this](std::vector<vb::Variant*>&) {
            Check();
            ++m_shows;
            return vb::Variant();
        });
        Define("Shows", com::PropertyGet,
               [this](std::vector<vb::Variant*>&) { return vb::Variant(m_shows); });
        Define("FormUnload", com::Method, [this](std::vector<vb::Variant*>&) {
            Check();
            m_unloaded = true;
            return vb::Variant();
        });
        Define("Instance", com::PropertyGet,
               [this](std::vector<vb::Variant*>&) { return vb::Variant(m_instance); });
        // After Break every member but Instance fails as a dead object does.
        Define("Break", com::Method, [this](std::vector<vb::Variant*>&) {
            m_broken = true;
            return vb::Variant();
        });
        // Doubles its by-reference argument, so callers see the change.
        Define("Twice", com::Method, [](std::vector<vb::Variant*>& args) {
            if (args.size() != 1) com::RaiseAutomationError(com::ErrWrongArguments, "Twice");
            *args[0] = vb::Variant(args[0]->ToLong() * 2);
            return vb::Variant(true);
        });
    }

private:
    // Caption, Status, StopEvent, Show and FormUnload call this first, before they change
    // anything. The counters do not, so a test can still read StatusCount and Shows after Break.
    void Check() const {
        if (m_broken)
            vb::Raise(com::ObjectErrorBase + 0x1AA, "Kora.TestWork", "Oggetto non disponibile");
    }

    int m_instance;
    std::string m_caption;
    vb::Variant m_status;
    int m_statusCount = 0;
    int m_stopAfter = 0;
    int m_shows = 0;
    bool m_unloaded = false;
    bool m_broken = false;
};

} // namespace

// C linkage and default visibility keep the name plain and exported, so it can be looked up in the
// loaded library.
extern "C" __attribute__((visibility("default"))) int
KoraCreateObject(const char* progId, std::shared_ptr<vb::Object>* out) {
    std::string id = progId ? progId : "";
    // Refusal is a returned code and leaves *out untouched. Any other name, even a null one, gets
    // a TestWork.
    if (id == "Kora.TestFail") return com::ErrCannotCreate;
    *out = std::make_shared<TestWork>();
    return 0;
}

extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {
    try {
        // The address of a function in this library leads to the library's own path, so the entry
        // is right wherever the file lies.
        com::RegisterProgId("Kora.TestWork",
                            com::LibraryPathOf(reinterpret_cast<const void*>(&KoraCreateObject)));
        return 0;
    } catch (...) {
        return 1;
    }
}

// Like its counterpart, turns every exception into 1, so none crosses the C interface.
extern "C" __attribute__((visibility("default"))) long DllUnregisterServer() {
    try {
        com::UnregisterProgId("Kora.TestWork");
        return 0;
    } catch (...) {
        return 1;
    }
}
