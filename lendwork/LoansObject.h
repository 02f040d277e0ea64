#pragma once
// The creatable class `Loans` of the component: the loan engine's service
// reached by member name (method, property get, let and set), every
// argument passed by reference, with the component's own creation,
// database opening and shutdown.

#include "platform/com/Com.h"

#include <memory>
#include <string>

namespace kora {
class Loans;
}

namespace kora::lendwork {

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

private:
    void DefineMembers();
    void Revive();

    std::unique_ptr<kora::Loans> m_loans;
    std::string m_id;
    bool m_living = false;
};

} // namespace kora::lendwork
