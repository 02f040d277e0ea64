// The loans component's members as an outside client calls them: a member
// name (one of the table's, changed in case, or any text), a call kind and
// arguments of any type, each by reference, to a fresh `Loans` object with
// the component's windows, or to one object that keeps the demo catalogue
// open, made again when a call shut it down. Invoke answers or raises the
// program's error; an exception of another kind is a fault, and so is a
// call with more arguments than its member takes that does not raise 450.

#include "FuzzSupport.h"
#include "circulation/engine/Loans.h"
#include "lendwork/LoansObject.h"
#include "lendwork/windows/ComponentWindows.h"
#include "platform/com/Com.h"
#include "platform/vb/Error.h"
#include "shell/DemoCatalogue.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

using kora::lendwork::LoansObject;
using kora::lendwork::Member;

vb::Variant Argument(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 12)) {
    case 0:
        return vb::Variant::Missing();
    case 1:
        return vb::Variant(in.ConsumeRandomLengthString(256));
    case 2:
        return vb::Variant(in.ConsumeIntegral<std::int16_t>());
    case 3:
        return vb::Variant(in.ConsumeIntegral<std::int32_t>());
    case 4:
        return vb::Variant(in.ConsumeFloatingPoint<double>());
    case 5:
        return vb::Variant(in.ConsumeBool());
    case 6:
        return vb::Variant::Null();
    case 7:
        return vb::Variant::Empty();
    case 8:
        return vb::Variant::ErrorValue(in.ConsumeIntegral<std::int32_t>());
    case 9:
        return vb::Variant::Nothing();
    case 10:
        return vb::Variant(vb::Date{in.ConsumeFloatingPoint<double>()});
    case 11:
        return vb::Variant(in.ConsumeBytes<std::uint8_t>(64));
    default:
        return vb::Variant(std::to_string(in.ConsumeIntegral<std::int64_t>()));
    }
}

std::string& Catalogue() {
    static std::string path;
    return path;
}

// Kept to the end of the process, as a client keeps its object: never
// destroyed after the component's own state at exit.
LoansObject& Opened() {
    static LoansObject* object = nullptr;
    if (!object) object = new LoansObject();
    if (!object->Living() || !object->Engine().Connected())
        object->OpenDatabase(vb::Variant(Catalogue()), vb::Variant::Missing(),
                             vb::Variant::Missing());
    return *object;
}

std::size_t Takes(const Member& member) {
    std::size_t n = 0;
    for (const char* k = member.args; *k; ++k)
        n += *k != '|';
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    const fs::path folder = kora::fuzz::ScratchFolder();
    fs::create_directories(folder / "windows");
    fs::create_directories(folder / "home");
    setenv("KORA62_WINDIR", (folder / "windows").c_str(), 1);
    setenv("KORA62_HOME", (folder / "home").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A name the fuzzer makes up is opened there, never beside the build.
    fs::current_path(folder / "home");
    const char* lib = std::getenv("KORA62_LIBDIR");
    com::RegisterProgId("WaitObj.Wait", std::string(lib ? lib : ".") + "/libwaitobj.so");
    kora::lendwork::EnsureComponentWindows();
    const std::string problem = kora::shell::PrepareDemoCatalogue(
        (folder / "home").string(), std::string(KORA_SOURCE_DIR) + "/examples");
    if (!problem.empty()) __builtin_trap();
    Catalogue() = (folder / "home" / "CATALOGO.MDB").string();
    // The desk and its boxes wait for an operator: this one closes each
    // window that waits, as soon as it shows.
    auto* operatorTimer = new QTimer();
    QObject::connect(operatorTimer, &QTimer::timeout, [] {
        if (QWidget* waiting = QApplication::activeModalWidget()) waiting->close();
    });
    operatorTimer->start(20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Member>& members = LoansObject::Members();
    FuzzedDataProvider in(data, size);
    const Member& row = members[in.ConsumeIntegralInRange<std::size_t>(0, members.size() - 1)];
    std::string name = row.name;
    int kind = row.kinds & -row.kinds;
    const int change = in.ConsumeIntegralInRange<int>(0, 3);
    switch (change) {
    case 1:
        for (char& c : name)
            if (in.ConsumeBool())
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        break;
    case 2:
        name = in.ConsumeRandomLengthString(64);
        break;
    case 3:
        kind = in.ConsumeIntegral<int>();
        break;
    default:
        break;
    }
    std::vector<vb::Variant> values;
    for (int n = in.ConsumeIntegralInRange<int>(0, 9); n > 0; --n)
        values.push_back(Argument(in));
    std::vector<vb::Variant*> args;
    for (vb::Variant& v : values)
        args.push_back(&v);

    const bool fresh = in.ConsumeBool();
    std::unique_ptr<LoansObject> made;
    bool raised = false;
    try {
        LoansObject& object = fresh ? *(made = std::make_unique<LoansObject>()) : Opened();
        object.Invoke(name, kind, args);
    } catch (const vb::Error&) {
        raised = true;
    } catch (...) {
        __builtin_trap();
    }
    // The row's own member with more arguments than it takes.
    if (change == 0 && values.size() > Takes(row) && !raised) __builtin_trap();
    kora::fuzz::Quietly([&] { made.reset(); });
    // The windows an object leaves are deleted by the event loop, which a
    // client runs and the fuzzer does not.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
