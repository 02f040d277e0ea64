/*
 * Lets a C client use LoansObject through tables of function pointers. GetClassObject hands out
 * one static factory, whose create call wraps a new object in a Shell; the client then calls
 * members by name through ShellInvoke, which turns C values into vb::Variant, runs the call, and
 * turns changed arguments and the answer back. Exceptions end there as a return code and a filled
 * LendworkError. The set of shells tells known pointers from foreign ones, and the counts of
 * living objects and locks decide CanUnloadNow. Strings cross the border as UTF-8 and are ANSI
 * inside.
 */
#include "lendwork/Automation.h"

#include "lendwork/LoansObject.h"
#include "platform/com/Com.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/Profile.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kora::lendwork {

namespace {

// One Loans object as the client holds it. The shell outlives the object:
// a call through a released shell is answered, never a crash.
struct Shell {
    // Must stay the first member: the set stores the Shell's address while the client holds the
    // address of base, and ShellOf needs the two to be the same.
    LendworkLoans base;
    // Empty after the last release, which is how a later call recognises a released shell.
    std::shared_ptr<LoansObject> object;
    std::uint32_t references = 0;
    std::thread::id thread;
};

// Allocated once and not deleted, so lookups still work while the process tears down its statics.
// Release leaves the entry in place, so a released shell is still known.
std::set<const void*>& Shells() {
    static std::set<const void*>& shells = *new std::set<const void*>();
    return shells;
}

int g_liveObjects = 0;
int g_locks = 0;

// The address is looked up before anything is read through it, so an unknown pointer gives null
// instead of a read of foreign memory.
Shell* ShellOf(const void* pointer) {
    if (!pointer || !Shells().count(pointer)) return nullptr;
    return static_cast<Shell*>(const_cast<void*>(pointer));
}

// Uses malloc because ClearVariant and ClearError give the memory back with free; new would not
// match.
char* Copy(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) throw std::bad_alloc();
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

std::string Utf8(const std::string& ansi) {
    return vb::AnsiToUtf8(ansi);
}

// Takes ANSI text and stores UTF-8 copies that ClearError frees. Strings already in the struct are
// overwritten, not freed, so a client that reuses it clears it first.
void FillError(LendworkError* error, std::int32_t number, const std::string& source,
               const std::string& description) {
    if (!error) return;
    error->number = number;
    error->source = Copy(Utf8(source));
    error->description = Copy(Utf8(description));
}

void ClearVariant(LendworkVariant* value) {
    if (!value) return;
    // Without the owned flag the pointers are the client's own: they are left alone and the struct
    // is just reset to empty.
    if (value->owned) {
        std::free(value->text);
        for (int i = 0; value->texts && i < value->count; ++i)
            std::free(value->texts[i]);
        std::free(value->texts);
    }
    *value = LendworkVariant{};
}

void ClearError(LendworkError* error) {
    if (!error) return;
    std::free(error->source);
    std::free(error->description);
    *error = LendworkError{};
}

// Arrays travel inside as one TAB separated text: "A", null, "C" becomes A, TAB, TAB, C. A null
// entry counts as empty text, so the positions hold.
std::string JoinTexts(const LendworkVariant& v) {
    std::string joined;
    for (int i = 0; i < v.count; ++i) {
        if (i) joined += '\t';
        if (v.texts && v.texts[i]) joined += vb::Utf8ToAnsi(v.texts[i]);
    }
    return joined;
}

vb::Variant FromC(const LendworkVariant& v) {
    switch (v.type) {
    case LENDWORK_VT_EMPTY:
        return vb::Variant();
    case LENDWORK_VT_NULL:
        return vb::Variant::Null();
    case LENDWORK_VT_INTEGER:
        // 40000 raises error 6 here rather than wrapping to a negative 16 bit number.
        if (v.integer < -32768 || v.integer > 32767) vb::Raise(6);
        return vb::Variant(static_cast<std::int16_t>(v.integer));
    case LENDWORK_VT_LONG:
        if (v.integer < INT32_MIN || v.integer > INT32_MAX) vb::Raise(6);
        return vb::Variant(static_cast<int>(v.integer));
    case LENDWORK_VT_DOUBLE:
        return vb::Variant(v.number);
    case LENDWORK_VT_DATE:
        return vb::Variant(vb::Date{v.number});
    case LENDWORK_VT_STRING:
        return vb::Variant(vb::Utf8ToAnsi(v.text ? v.text : ""));
    case LENDWORK_VT_BOOLEAN:
        return vb::Variant(v.integer != 0);
    case LENDWORK_VT_ERROR:
        // This one error value marks an argument left out; other numbers stay error values.
        if (static_cast<std::int32_t>(v.integer) == LENDWORK_PARAM_NOT_FOUND)
            return vb::Variant::Missing();
        return vb::Variant::ErrorValue(static_cast<std::int32_t>(v.integer));
    case LENDWORK_VT_OBJECT: {
        if (!v.object) return vb::Variant::Nothing();
        // Only objects of this component travel as objects.
        Shell* shell = ShellOf(v.object);
        if (!shell || !shell->object) vb::Raise(13);
        return vb::Variant(std::static_pointer_cast<vb::Object>(shell->object));
    }
    case LENDWORK_VT_STRING_ARRAY:
        return vb::Variant(JoinTexts(v));
    default:
        vb::Raise(458);
    }
}

// The shell of an object of this component, when it is one.
void* ShellOfObject(const vb::ObjectRef& object) {
    for (const void* pointer : Shells()) {
        Shell* shell = static_cast<Shell*>(const_cast<void*>(pointer));
        if (shell->object && shell->object.get() == object.get()) return shell;
    }
    return nullptr;
}

// Overwrites out without freeing it, so the caller clears owned contents beforehand. The owned
// flag is set first, so ClearVariant can free whatever was allocated if a later copy throws.
void ToC(const vb::Variant& value, LendworkVariant& out, bool asArray = false) {
    out = LendworkVariant{};
    out.owned = 1;
    switch (value.Type()) {
    case vb::VarType::Empty:
        out.type = LENDWORK_VT_EMPTY;
        break;
    case vb::VarType::Null:
        out.type = LENDWORK_VT_NULL;
        break;
    case vb::VarType::Integer:
    case vb::VarType::Byte:
        out.type = LENDWORK_VT_INTEGER;
        out.integer = value.ToLong();
        break;
    case vb::VarType::Long:
        out.type = LENDWORK_VT_LONG;
        out.integer = value.ToLong();
        break;
    case vb::VarType::Boolean:
        out.type = LENDWORK_VT_BOOLEAN;
        out.integer = value.ToBool() ? -1 : 0;
        break;
    case vb::VarType::Date:
        out.type = LENDWORK_VT_DATE;
        out.number = value.ToDate();
        break;
    case vb::VarType::Error:
        out.type = LENDWORK_VT_ERROR;
        out.integer = value.ErrorNumber();
        break;
    case vb::VarType::Object:
        out.type = LENDWORK_VT_OBJECT;
        out.object = ShellOfObject(value.ToObject());
        break;
    case vb::VarType::String: {
        if (asArray) {
            std::vector<std::string> parts;
            const std::string whole = value.ToString();
            std::size_t from = 0;
            // Reverses JoinTexts: A, TAB, TAB, C gives three parts, the middle one empty. Empty
            // text gives one empty part, so calloc is not asked for zero entries.
            while (true) {
                const std::size_t tab = whole.find('\t', from);
                parts.push_back(whole.substr(from, tab == std::string::npos ? tab : tab - from));
                if (tab == std::string::npos) break;
                from = tab + 1;
            }
            out.type = LENDWORK_VT_STRING_ARRAY;
            // Zeroed memory and a count set before the copies keep the array consistent: if Copy
            // throws midway, the remaining entries are null, which free accepts.
            out.texts = static_cast<char**>(std::calloc(parts.size(), sizeof(char*)));
            if (!out.texts) throw std::bad_alloc();
            out.count = static_cast<std::int32_t>(parts.size());
            for (std::size_t i = 0; i < parts.size(); ++i)
                out.texts[i] = Copy(Utf8(parts[i]));
            break;
        }
        out.type = LENDWORK_VT_STRING;
        out.text = Copy(Utf8(value.ToString()));
        break;
    }
    default:
        if (value.HasNumericType()) {
            out.type = LENDWORK_VT_DOUBLE;
            out.number = value.ToDouble();
        } else {
            out.type = LENDWORK_VT_STRING;
            out.text = Copy(Utf8(value.ToString()));
        }
        break;
    }
}

// Three error numbers have a code of their own; the rest share LENDWORK_E_EXCEPTION, and the exact
// number stays in the LendworkError.
std::int32_t CodeOf(std::int32_t number) {
    switch (number) {
    case com::ErrNoSuchMember:
        return LENDWORK_E_MEMBERNOTFOUND;
    case com::ErrWrongArguments:
        return LENDWORK_E_BADPARAMCOUNT;
    case 13:
        return LENDWORK_E_TYPEMISMATCH;
    default:
        return LENDWORK_E_EXCEPTION;
    }
}

std::uint32_t ShellAddRef(LendworkLoans* self) {
    Shell* shell = ShellOf(self);
    if (!shell || !shell->object) return 0;
    return ++shell->references;
}

std::uint32_t ShellRelease(LendworkLoans* self) {
    Shell* shell = ShellOf(self);
    if (!shell || !shell->object) return 0;
    if (--shell->references > 0) return shell->references;
    // The last reference: the object's shutdown runs, as when a client
    // lets it go without calling ShutDown.
    std::shared_ptr<LoansObject> object = std::move(shell->object);
    // The shell was emptied by the move before the destructor runs, so a call that comes back
    // during shutdown finds it released. While an Invoke still holds the object, this drops one
    // share and the destructor runs when that call ends.
    try {
        object.reset();
    } catch (...) {
    }
    --g_liveObjects;
    return 0;
}

// The checks go in order: known shell, living object, creating thread, then arguments, because the
// later ones read the shell that the first one proved. Whatever is thrown while the call runs
// becomes a return code and a filled error, since an exception must not reach a C caller.
std::int32_t ShellInvoke(LendworkLoans* self, const char* member, std::int32_t kind,
                         LendworkVariant* args, std::int32_t count, LendworkVariant* result,
                         LendworkError* error) {
    if (error) *error = LendworkError{};
    if (result) *result = LendworkVariant{};
    Shell* shell = ShellOf(self);
    if (!shell) {
        FillError(error, com::ErrNoObject, "lendwork",
                  "Variabile oggetto o variabile del blocco With non impostata");
        return LENDWORK_E_POINTER;
    }
    if (!shell->object) {
        FillError(error, com::ErrNoObject, "lendwork", "Oggetto Loans gi\xE0 rilasciato");
        return LENDWORK_E_DISCONNECTED;
    }
    if (std::this_thread::get_id() != shell->thread) {
        FillError(error, static_cast<std::int32_t>(LENDWORK_E_WRONG_THREAD), "lendwork",
                  "Chiamata da un thread diverso da quello che ha creato l'oggetto");
        return LENDWORK_E_WRONG_THREAD;
    }
    if (!member || (count > 0 && !args) || count < 0 ||
        (kind & (LENDWORK_METHOD | LENDWORK_PROPERTYGET | LENDWORK_PROPERTYLET |
                 LENDWORK_PROPERTYSET)) == 0) {
        FillError(error, 5, "lendwork", vb::ErrorText(5));
        return LENDWORK_E_INVALIDARG;
    }
    // Keeps the object while it works, whatever the client releases meanwhile.
    std::shared_ptr<LoansObject> object = shell->object;
    try {
        std::vector<vb::Variant> values;
        values.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            values.push_back(FromC(args[i]));
        // A copy taken before the call shows afterwards which arguments the member changed.
        const std::vector<vb::Variant> before = values;
        // These point into values, which must not grow or shrink until the call is over.
        std::vector<vb::Variant*> pointers;
        for (auto& v : values)
            pointers.push_back(&v);
        // A method may also be read as a property, as the late binding allows.
        int asked = kind;
        if (kind & LENDWORK_PROPERTYGET) asked |= LENDWORK_METHOD;
        vb::Variant answer = com::invoke(std::static_pointer_cast<vb::Object>(object),
                                         vb::Utf8ToAnsi(member), asked, pointers);
        for (std::int32_t i = 0; i < count; ++i) {
            if (values[i].SameAs(before[i])) continue;
            // Read before ClearVariant, which resets the type; otherwise a changed array would go
            // back as one plain text.
            const bool array = args[i].type == LENDWORK_VT_STRING_ARRAY;
            // A value the client allocated stays the client's to free.
            if (args[i].owned) ClearVariant(&args[i]);
            ToC(values[i], args[i], array);
        }
        if (result) ToC(answer, *result);
        return LENDWORK_S_OK;
    } catch (const vb::Error& e) {
        FillError(error, e.Number(), e.Source(),
                  e.Description().empty() ? vb::ErrorText(e.Number()) : e.Description());
        return CodeOf(e.Number());
    } catch (const std::exception& e) {
        FillError(error, static_cast<std::int32_t>(LENDWORK_E_FAIL), "lendwork", e.what());
        return LENDWORK_E_FAIL;
    } catch (...) {
        FillError(error, static_cast<std::int32_t>(LENDWORK_E_FAIL), "lendwork",
                  "Errore sconosciuto");
        return LENDWORK_E_FAIL;
    }
}

// The order must match the fields of LendworkLoansVtbl, as the entries are set by position.
const LendworkLoansVtbl kLoansVtbl = {ShellAddRef, ShellRelease, ShellInvoke, ClearVariant,
                                      ClearError};

// Ignores case; a null id matches nothing.
bool SameId(const char* given, const char* id) {
    return given && vb::UCase(given) == vb::UCase(id);
}

// The factory is a static object, so the counts are fixed answers and releasing it frees nothing.
std::uint32_t FactoryAddRef(LendworkClassFactory*) {
    return 2;
}

std::uint32_t FactoryRelease(LendworkClassFactory*) {
    return 1;
}

std::int32_t FactoryCreate(LendworkClassFactory*, const char* iid, LendworkLoans** out,
                           LendworkError* error) {
    if (error) *error = LendworkError{};
    if (!out) return LENDWORK_E_POINTER;
    *out = nullptr;
    if (iid && !SameId(iid, LENDWORK_IID_LOANS) && !SameId(iid, LENDWORK_IID_UNKNOWN))
        return LENDWORK_E_NOINTERFACE;
    try {
        // The object is made first: if its constructor throws, no shell has been registered and
        // the living count is unchanged.
        auto object = std::make_shared<LoansObject>();
        auto* shell = new Shell();
        shell->base.vtbl = &kLoansVtbl;
        shell->object = std::move(object);
        shell->references = 1;
        shell->thread = std::this_thread::get_id();
        Shells().insert(shell);
        ++g_liveObjects;
        *out = &shell->base;
        return LENDWORK_S_OK;
    } catch (const vb::Error& e) {
        FillError(error, e.Number(), e.Source(),
                  e.Description().empty() ? vb::ErrorText(e.Number()) : e.Description());
    } catch (const std::exception& e) {
        FillError(error, static_cast<std::int32_t>(LENDWORK_E_FAIL), "lendwork", e.what());
    } catch (...) {
        FillError(error, static_cast<std::int32_t>(LENDWORK_E_FAIL), "lendwork",
                  "Errore sconosciuto");
    }
    return LENDWORK_E_FAIL;
}

// Locks nest: two locks need two unlocks. An unlock too many is ignored, so the count does not go
// below zero.
std::int32_t FactoryLock(LendworkClassFactory*, std::int32_t lock) {
    if (lock)
        ++g_locks;
    else if (g_locks > 0)
        --g_locks;
    return LENDWORK_S_OK;
}

const LendworkClassFactoryVtbl kFactoryVtbl = {FactoryAddRef, FactoryRelease, FactoryCreate,
                                               FactoryLock};
LendworkClassFactory g_factory{&kFactoryVtbl};

const char* const kEntry = "DllGetClassObject";

} // namespace

std::int32_t GetClassObject(const char* clsid, const char* iid, void** factory) {
    if (!factory) return LENDWORK_E_POINTER;
    *factory = nullptr;
    // Either the class id or the ProgID is accepted; a null clsid is neither.
    if (!SameId(clsid, LENDWORK_CLSID) && !SameId(clsid, LENDWORK_PROGID))
        return LENDWORK_E_CLASSNOTAVAILABLE;
    if (iid && !SameId(iid, LENDWORK_IID_CLASSFACTORY) && !SameId(iid, LENDWORK_IID_UNKNOWN))
        return LENDWORK_E_NOINTERFACE;
    *factory = &g_factory;
    return LENDWORK_S_OK;
}

// One object still referenced, or one lock held, is enough for LENDWORK_S_FALSE.
std::int32_t CanUnloadNow() {
    return g_liveObjects == 0 && g_locks == 0 ? LENDWORK_S_OK : LENDWORK_S_FALSE;
}

std::int32_t RegisterServer(const std::string& libraryPath) {
    if (libraryPath.empty()) return LENDWORK_E_SELFREG_CLASS;
    const std::string file = com::RegistrationFile();
    const char* f = file.c_str();
    const char* path = libraryPath.c_str();
    // Clears the three sections first, so keys of an earlier registration do not linger among the
    // new ones.
    UnregisterServer();
    // The ProgID's section carries no "Factory": the program's own
    // createObject does not serve this C interface and refuses it (429).
    const bool written =
        win::WritePrivateProfileString(LENDWORK_PROGID, "Library", path, f) &&
        win::WritePrivateProfileString(LENDWORK_PROGID, "CLSID", LENDWORK_CLSID, f) &&
        win::WritePrivateProfileString(LENDWORK_PROGID, "Entry", kEntry, f) &&
        win::WritePrivateProfileString(LENDWORK_CLSID, "ProgID", LENDWORK_PROGID, f) &&
        win::WritePrivateProfileString(LENDWORK_CLSID, "Library", path, f) &&
        win::WritePrivateProfileString(LENDWORK_CLSID, "ThreadingModel", "Apartment", f) &&
        win::WritePrivateProfileString(LENDWORK_LIBID, "Name", "lendwork", f) &&
        win::WritePrivateProfileString(LENDWORK_LIBID, "Version", "1.0", f) &&
        win::WritePrivateProfileString(LENDWORK_LIBID, "Interface", "_Loans " LENDWORK_IID_LOANS,
                                       f) &&
        win::WritePrivateProfileString(LENDWORK_LIBID, "Library", path, f);
    return written ? LENDWORK_S_OK : LENDWORK_E_SELFREG_CLASS;
}

std::int32_t UnregisterServer() {
    const std::string file = com::RegistrationFile();
    // A null key removes the whole section. The result is not looked at, so unregistering what was
    // not registered also succeeds.
    for (const char* section : {LENDWORK_PROGID, LENDWORK_CLSID, LENDWORK_LIBID})
        win::WritePrivateProfileString(section, nullptr, nullptr, file.c_str());
    return LENDWORK_S_OK;
}

} // namespace kora::lendwork
