/*
 * Finds a ProgID's library and factory symbol in an ini section, loads the library, asks the
 * factory for an object and carries late-bound calls to it. createObject reads the keys that
 * RegisterProgId writes, and both take the path from RegistrationFile, so they agree on the file.
 * On the object's side, DispatchObject answers calls from the table that Define has filled.
 */
#include "platform/com/Com.h"

#include "platform/vb/Strings.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace com {

namespace {

std::string FoldedName(const std::string& name) {
    return vb::UCase(name);
}

// Libraries stay loaded for the whole process: objects may outlive every
// reference the program holds to their factory.
void* LoadLibrary(const std::string& path) {
    // Keyed by the path text as registered. A failed load is not stored, so the next request tries
    // again.
    static std::map<std::string, void*> loaded;
    auto found = loaded.find(path);
    if (found != loaded.end()) return found->second;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle) loaded[path] = handle;
    return handle;
}

} // namespace

std::string RegistrationFile() {
    std::string folder = win::GetWindowsDirectory();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "progids.ini";
}

void RaiseAutomationError(int number, const std::string& source) {
    std::string text;
    // Accented letters are single Windows-1252 bytes; the space after each escape ends it. A
    // number not listed here is raised with an empty text.
    switch (number) {
    case ErrCannotCreate:
        text = "Il componente ActiveX non pu\xF2 creare l'oggetto";
        break;
    case ErrNoSuchMember:
        text = "Propriet\xE0 o metodo non supportati da questo oggetto";
        break;
    case ErrWrongArguments:
        text = "Numero di argomenti errato o assegnazione di propriet\xE0 non valida";
        break;
    case ErrNoObject:
        text = "Variabile oggetto o variabile del blocco With non impostata";
        break;
    default:
        break;
    }
    vb::Raise(number, source, text);
}

std::shared_ptr<vb::Object> createObject(const std::string& progId) {
    const std::string file = RegistrationFile();
    const std::string library = win::ProfileString(progId, "Library", "", file);
    std::string symbol = win::ProfileString(progId, "Factory", "", file);
    // A section with only Library is enough: the factory is then sought as KoraCreateObject.
    if (symbol.empty()) symbol = DefaultFactorySymbol;
    if (progId.empty() || library.empty()) RaiseAutomationError(ErrCannotCreate, progId);
    void* handle = LoadLibrary(library);
    if (!handle) RaiseAutomationError(ErrCannotCreate, progId);
    auto factory = reinterpret_cast<Factory>(dlsym(handle, symbol.c_str()));
    if (!factory) RaiseAutomationError(ErrCannotCreate, progId);
    std::shared_ptr<vb::Object> object;
    int result = ErrCannotCreate;
    try {
        result = factory(progId.c_str(), &object);
    } catch (const vb::Error&) {
        throw;
    } catch (...) {
        result = ErrCannotCreate;
    }
    // A nonzero answer is raised as it stands, so 438 from the factory stays 438; 0 with an empty
    // pointer becomes 429.
    if (result != 0 || !object)
        RaiseAutomationError(result != 0 ? result : ErrCannotCreate, progId);
    return object;
}

vb::Variant invoke(const std::shared_ptr<vb::Object>& object, const std::string& member, int kind,
                   std::vector<vb::Variant*>& args) {
    if (!object) RaiseAutomationError(ErrNoObject);
    try {
        return object->Invoke(member, kind, args);
    } catch (const vb::Error&) {
        throw;
    } catch (const std::exception& error) {
        vb::Raise(ObjectErrorBase, "Automation", error.what());
    }
}

vb::Variant invoke(const std::shared_ptr<vb::Object>& object, const std::string& member, int kind,
                   std::vector<vb::Variant> args) {
    // These point into this call's own args, which must not grow or go away before the inner
    // invoke returns.
    std::vector<vb::Variant*> pointers;
    pointers.reserve(args.size());
    for (auto& arg : args)
        pointers.push_back(&arg);
    return invoke(object, member, kind, pointers);
}

void RegisterProgId(const std::string& progId, const std::string& libraryPath,
                    const std::string& factorySymbol) {
    const std::string file = RegistrationFile();
    // A stale entry may carry keys of another layout: start the section afresh.
    win::WritePrivateProfileString(progId.c_str(), nullptr, nullptr, file.c_str());
    if (!win::WritePrivateProfileString(progId.c_str(), "Library", libraryPath.c_str(),
                                        file.c_str()) ||
        !win::WritePrivateProfileString(progId.c_str(), "Factory", factorySymbol.c_str(),
                                        file.c_str()))
        vb::Raise(75, "RegisterProgId", "Impossibile aggiornare " + file);
}

void UnregisterProgId(const std::string& progId) {
    const std::string file = RegistrationFile();
    win::WritePrivateProfileString(progId.c_str(), nullptr, nullptr, file.c_str());
}

std::string LibraryPathOf(const void* address) {
    Dl_info info{};
    // This is the name the loader recorded, so a library loaded by a relative path yields that
    // relative path.
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

vb::Variant DispatchObject::Invoke(const std::string& member, int kind,
                                   std::vector<vb::Variant*>& args) {
    std::string folded = FoldedName(member);
    // The first match in Define order wins. An entry for PropertyGet | PropertyLet has kinds 6: a
    // call of kind 4 gives 6 & 4 = 4 and runs it, while kind 1 gives 0 and the search goes on.
    for (auto& entry : m_members)
        if (FoldedName(entry.member) == folded && (entry.kinds & kind)) return entry.handler(args);
    RaiseAutomationError(ErrNoSuchMember, member);
}

// Appends without looking for duplicates, so one name can have separate get and let handlers;
// where their kinds overlap, the earlier one answers.
void DispatchObject::Define(const std::string& member, int kinds, Handler handler) {
    m_members.push_back({member, kinds, std::move(handler)});
}

} // namespace com
