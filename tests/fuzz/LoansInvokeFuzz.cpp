// The loans component's members as an outside client calls them: a member
// name (one of the table's, changed in case, or any text), a call kind and
// arguments of any type, each by reference, to a fresh `Loans` object with
// the component's windows. Invoke answers or raises the program's error;
// an exception of another kind is a fault, and so is a call with more
// arguments than its member takes that does not raise 450.

#include "FuzzSupport.h"
#include "lendwork/LoansObject.h"
#include "lendwork/windows/ComponentWindows.h"
#include "platform/com/Com.h"
#include "platform/vb/Error.h"

#include <QCoreApplication>
#include <QEvent>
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

    auto object = std::make_unique<LoansObject>();
    bool raised = false;
    try {
        object->Invoke(name, kind, args);
    } catch (const vb::Error&) {
        raised = true;
    } catch (...) {
        __builtin_trap();
    }
    // The row's own member with more arguments than it takes.
    if (change == 0 && values.size() > Takes(row) && !raised) __builtin_trap();
    kora::fuzz::Quietly([&] { object.reset(); });
    // The windows an object leaves are deleted by the event loop, which a
    // client runs and the fuzzer does not.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
