// A loan registered through the loans component's C interface (the library
// loaded by its ProgID, every member called by name with C values) against
// the same loan by calling the engine in-process, each on its own copy of
// the demo catalogue, measured in one run. A loan is the whole request of a
// self-service station (context, patron, request data, the four checks,
// the registration) followed by the return that frees the copy again.
// Target: the component within 1.3 x the engine. Also the cost of one
// by-name call of a member that does next to nothing.
// Run by hand: build/bin/lendwork_bench (KORA_BENCH_LOANS sets the count).
// The target decides the exit code from 40 loans up: the few CI runs make
// too noisy a ratio.

#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/ErrorChain.h"
#include "common/TaggedStrings.h"
#include "lendwork/lendwork.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Ansi.h"
#include "shell/DemoCatalogue.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const char* const kPatron = "00000001";
const char* const kPassword = "rosa";
const char* const kData = "#COD#00000001#TIPO#2#NAT#M#TIT#Guida alla biblioteca#COLL#A.1.1"
                          "#INV#INV000001#\r\n";

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "lendwork_bench: %s\n", what.c_str());
    std::exit(1);
}

std::string Demo(const fs::path& folder) {
    fs::create_directories(folder);
    const std::string problem = kora::shell::PrepareDemoCatalogue(
        folder.string(), std::string(KORA_SOURCE_DIR) + "/examples");
    if (!problem.empty()) Fail(problem);
    return (folder / "CATALOGO.MDB").string();
}

std::int32_t LastLoan(const std::string& mdb) {
    dao::DatabasePtr db = dao::engine().OpenDatabase(mdb);
    dao::RecordsetPtr rs =
        db->OpenRecordset("SELECT MAX(UNK) FROM Q_MOVIM WHERE M_FLAG='4'", dao::dbOpenSnapshot);
    const std::int32_t unk = rs->Eof() ? 0 : rs->Fields(0)->Value().ToLong();
    rs->Close();
    db->Close();
    return unk;
}

// ---- The component, as an outside C program reaches it --------------------

struct Component {
    LendworkLoans* loans = nullptr;

    LendworkVariant Text(const std::string& text) {
        LendworkVariant v{};
        v.type = LENDWORK_VT_STRING;
        v.text = const_cast<char*>(text.c_str());
        return v;
    }
    LendworkVariant Long(long value) {
        LendworkVariant v{};
        v.type = LENDWORK_VT_LONG;
        v.integer = value;
        return v;
    }
    std::string Call(const char* member, std::vector<LendworkVariant> args,
                     int kind = LENDWORK_METHOD) {
        LendworkVariant result{};
        LendworkError error{};
        const std::int32_t hr =
            loans->vtbl->Invoke(loans, member, kind, args.data(),
                                static_cast<std::int32_t>(args.size()), &result, &error);
        if (hr != 0)
            Fail(std::string(member) + ": " + (error.description ? error.description : ""));
        std::string text = result.type == LENDWORK_VT_STRING ? result.text : "";
        loans->vtbl->ClearVariant(&result);
        for (LendworkVariant& a : args)
            if (a.owned) loans->vtbl->ClearVariant(&a);
        return text;
    }
    void Loan(const std::string& mdb) {
        const std::string h = Call("InitLoans", {});
        Call("ClearLoans", {Text(h)});
        Call("LoanOption", {Text(h), Text("LOAN2")}, LENDWORK_PROPERTYLET);
        if (Call("TestUteCod", {Text(h), Text(kPatron), Text(kPassword)}).rfind("OK", 0) != 0)
            Fail("patron refused");
        Call("DatiRic", {Text(h), Text(kData)}, LENDWORK_PROPERTYLET);
        LendworkVariant no{};
        no.type = LENDWORK_VT_BOOLEAN;
        Call("TestSegna", {Text(h), Text("A.1.1"), Text("INV000001"), no});
        Call("TestDatiRic", {Text(h)});
        Call("TestDispo", {Text(h)});
        Call("TestMaxNumRic", {Text(h), no, Long(0)});
        if (Call("CommitRequest", {Text(h), Long(6)}).rfind("OK", 0) != 0) Fail("loan refused");
        const std::int32_t unk = LastLoan(mdb);
        Call("ReadMovim", {Text(h), Long(unk)});
        if (Call("MovOpera", {Text(h), Long(2), Long(unk)}).rfind("OK", 0) != 0)
            Fail("return refused");
        Call("EndLoans", {Text(h)});
    }
};

Component LoadComponent(const std::string& library, const std::string& waitobj) {
    for (const std::string& path : {waitobj, library}) {
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) Fail("cannot load " + path);
        auto reg = reinterpret_cast<std::int32_t (*)()>(dlsym(lib, "DllRegisterServer"));
        if (!reg || reg() != 0) Fail("cannot register " + path);
    }
    void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get = reinterpret_cast<std::int32_t (*)(const char*, const char*, void**)>(
        dlsym(lib, "DllGetClassObject"));
    LendworkClassFactory* factory = nullptr;
    if (get(LENDWORK_PROGID, LENDWORK_IID_CLASSFACTORY, reinterpret_cast<void**>(&factory)) != 0)
        Fail("no class factory");
    Component c;
    LendworkError error{};
    if (factory->vtbl->CreateInstance(factory, LENDWORK_IID_LOANS, &c.loans, &error) != 0)
        Fail("no Loans object");
    return c;
}

// ---- The engine in-process ---------------------------------------------------

void EngineLoan(kora::Loans& loans, const std::string& mdb) {
    std::string h = loans.InitLoans();
    loans.ClearLoans(h);
    loans.LoanOption(h, "LOAN2");
    if (loans.TestUteCod(h, std::string(kPatron), std::string(kPassword)).rfind("OK", 0) != 0)
        Fail("patron refused");
    loans.DatiRic(h, vb::Utf8ToAnsi(kData));
    bool noRigid = false;
    loans.TestSegna(h, "A.1.1", "INV000001", noRigid);
    loans.TestDatiRic(h);
    loans.TestDispo(h);
    bool prenoObb = false;
    std::int16_t permissive = 0;
    loans.TestMaxNumRic(h, prenoObb, permissive);
    if (loans.CommitRequest(h, 6).rfind("OK", 0) != 0) Fail("loan refused");
    const std::int32_t unk = LastLoan(mdb);
    loans.ReadMovim(h, unk);
    if (loans.MovOpera(h, 2, unk).rfind("OK", 0) != 0) Fail("return refused");
    loans.EndLoans(h);
}

template <class F> double Microseconds(long count, F&& work) {
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i)
        work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

} // namespace

int main() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* loansText = std::getenv("KORA_BENCH_LOANS");
    const long loans = loansText && *loansText ? std::atol(loansText) : 40;
    const fs::path root =
        fs::temp_directory_path() / ("lendwork_bench_" + std::to_string(getpid()));
    setenv("KORA62_HOME", (root / "engine").c_str(), 1);
    setenv("KORA62_WINDIR", (root / "windows").c_str(), 1);
    fs::create_directories(root / "windows");
    const std::string engineMdb = Demo(root / "engine");
    const std::string componentMdb = Demo(root / "component");
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) Fail("no program path");
    const fs::path lib = fs::path(self).parent_path().parent_path() / "lib";

    kora::LoanHostMode() = kora::HostOutside;
    kora::Loans engine;
    engine.OpenDatabase(engineMdb);
    Component component =
        LoadComponent((lib / "liblendwork.so").string(), (lib / "libwaitobj.so").string());
    component.Call("OpenDatabase", {component.Text(componentMdb)});
    // Warm-up, then the two in turn, so that the disk's and the machine's
    // drift falls on both alike.
    EngineLoan(engine, engineMdb);
    component.Loan(componentMdb);
    double direct = 0, through = 0;
    for (long i = 0; i < loans; ++i) {
        direct += Microseconds(1, [&] { EngineLoan(engine, engineMdb); });
        through += Microseconds(1, [&] { component.Loan(componentMdb); });
    }
    direct /= loans;
    through /= loans;

    // One by-name call that does next to nothing, against the direct call.
    const std::string h = component.Call("InitLoans", {});
    std::string eh = engine.InitLoans();
    const long calls = 20000;
    const double callDirect = Microseconds(calls, [&] { (void)engine.LoanOption(eh); });
    const double callThrough = Microseconds(
        calls, [&] { component.Call("LoanOption", {component.Text(h)}, LENDWORK_PROPERTYGET); });

    std::printf("loan and return, engine in-process: %.0f us\n", direct);
    std::printf("loan and return, through the component: %.0f us\n", through);
    std::printf("ratio component / engine: %.3f (target <= 1.3)\n", through / direct);
    std::printf("one by-name call: %.2f us against %.2f us direct (%.1f x)\n", callThrough,
                callDirect, callThrough / callDirect);
    component.loans->vtbl->Release(component.loans);
    engine.ShutDown();
    std::error_code ec;
    fs::remove_all(root, ec);
    return loans < 40 || through / direct <= 1.3 ? 0 : 2;
}
