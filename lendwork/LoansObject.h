#pragma once
// The creatable class `Loans` of the component: the loan engine's service
// reached by member name (method, property get, let and set), every
// argument passed by reference, with the component's own creation,
// database opening and shutdown.

#include "platform/com/Com.h"

#include <memory>
#include <string>
#include <vector>

namespace kora {
class Loans;
}

namespace kora::lendwork {

class MemberCall;

// One member of `Loans`: its name, the kinds it answers (com::InvokeKind
// bits), its arguments and the call. args has one letter an argument, in
// order, those after '|' optional: t text, i int16, l int32, f flag, v any
// value, o object; a capital letter is written back to the caller when
// given (the context handle is "T").
struct Member {
    const char* name;
    int kinds;
    const char* args;
    void (*call)(MemberCall& call);
};

class LoansObject : public com::DispatchObject {
public:
    // Raises when the outside wait object cannot be created: no object is made.
    LoansObject();
    ~LoansObject() override;

    kora::Loans& Engine() { return *m_loans; }
    const std::string& Id() const { return m_id; }
    // Shut down and not reopened: it no longer counts among the living.
    bool Living() const { return m_living; }

    void OpenDatabase(const vb::Variant& nome, const vb::Variant& onlyParms,
                      const vb::Variant& exclusive);
    void ShutDown();

    // Every member, in the order of the interface.
    static const std::vector<Member>& Members();

private:
    void DefineMembers();
    void Revive();

    std::unique_ptr<kora::Loans> m_loans;
    std::string m_id;
    bool m_living = false;
};

} // namespace kora::lendwork
