#pragma once
// Automation objects by ProgID, on Linux.
//
// A ProgID is registered in the registration file "progids.ini" in the
// Windows folder, one section per ProgID:
//
//     [RevaZor.Work]
//     Library=/path/to/librevazor.so
//     Factory=KoraCreateObject
//
// createObject() loads the library (once per process; it is never unloaded,
// so objects and their code outlive any caller) and calls its factory.
//
// The factory a library exports, with C linkage so dlsym finds it by name:
//
//     extern "C" int KoraCreateObject(const char* progId, std::shared_ptr<vb::Object>* out);
//
// It stores a new object in *out and answers 0, or answers an error number
// (429 when it does not make that ProgID). The shared_ptr's deleter is the
// library's own, so the object is freed by the code that made it. A library
// that serves several ProgIDs tells them apart by progId.
//
// Registration: a library exports DllRegisterServer and DllUnregisterServer
// (extern "C" long (void), 0 on success) that call RegisterProgId and
// UnregisterProgId with its own path (LibraryPathOf). The tool kora-regsvr
// loads a library and calls one of them, as regsvr32 does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vb/Error.h"
#include "platform/vb/Variant.h"

namespace com {

// How a member is reached, with the numbers of the late-bound call.
enum InvokeKind : int { Method = 1, PropertyGet = 2, PropertyLet = 4, PropertySet = 8 };

// Automation error numbers and their Italian texts.
inline constexpr int ErrCannotCreate = 429; // "Il componente ActiveX non può creare l'oggetto"
inline constexpr int ErrNoSuchMember = 438; // "Proprietà o metodo non supportati da questo oggetto"
inline constexpr int ErrWrongArguments =
    450; // "Numero di argomenti errato o assegnazione di proprietà non valida"
inline constexpr int ErrNoObject =
    91; // "Variabile oggetto o variabile del blocco With non impostata"
// Errors an object reports of its own are numbered from here, as on Windows.
inline constexpr int ObjectErrorBase = static_cast<int>(0x80040000u);

using Factory = int (*)(const char* progId, std::shared_ptr<vb::Object>* out);
inline constexpr const char* DefaultFactorySymbol = "KoraCreateObject";

// The registration file: "progids.ini" in the Windows folder.
std::string RegistrationFile();

// Creates the object of a registered ProgID (looked up without regard to
// case). Raises vb::Error 429 when the ProgID is not registered, its library
// cannot be loaded or has no such factory, or the factory fails.
std::shared_ptr<vb::Object> createObject(const std::string& progId);

// Late-bound call: raises 91 for a null object; the object's own errors
// (vb::Error) pass through unchanged; any other exception becomes an
// automation error with the object's ProgID-less source "Automation".
vb::Variant invoke(const std::shared_ptr<vb::Object>& object, const std::string& member, int kind,
                   std::vector<vb::Variant*>& args);
// Convenience for arguments passed by value (copies the caller cannot see).
vb::Variant invoke(const std::shared_ptr<vb::Object>& object, const std::string& member, int kind,
                   std::vector<vb::Variant> args = {});

// Adds or replaces the entry of a ProgID in the registration file.
void RegisterProgId(const std::string& progId, const std::string& libraryPath,
                    const std::string& factorySymbol = DefaultFactorySymbol);
// Removes the entry; no error when there is none.
void UnregisterProgId(const std::string& progId);

// Path of the shared library (or program) that holds the given address.
std::string LibraryPathOf(const void* address);

// Raises the automation error of a number with its Italian text.
[[noreturn]] void RaiseAutomationError(int number, const std::string& source = {});

// A helper for objects: members by name, without regard to case. An object
// derives from it and answers Invoke through its table; an unknown member
// raises 438.
class DispatchObject : public vb::Object {
public:
    using Handler = std::function<vb::Variant(std::vector<vb::Variant*>& args)>;
    vb::Variant Invoke(const std::string& member, int kind,
                       std::vector<vb::Variant*>& args) override;

protected:
    // kinds: the InvokeKind bits the handler answers.
    void Define(const std::string& member, int kinds, Handler handler);

private:
    struct Entry {
        std::string member;
        int kinds;
        Handler handler;
    };
    std::vector<Entry> m_members;
};

} // namespace com
