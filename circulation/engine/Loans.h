#pragma once
// The loan service: the one object through which the desk, the main window
// and outside programs reach the circulation engine. It keeps the client
// contexts by handle, loads the loan parameters, opens the circulation sets,
// composes inventory numbers and runs desk windows for a handle.

#include "circulation/engine/DeskWindow.h"
#include "circulation/engine/User.h"
#include "data/access/DbObj.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kora {

class Loans {
public:
    // The host mode becomes 8 (outside client) unless the main program set 9.
    Loans();
    ~Loans();
    Loans(const Loans&) = delete;
    Loans& operator=(const Loans&) = delete;

    // Free properties for the client.
    std::int16_t ErrNumber = 0;
    std::string ErrDescription;
    std::string ErrSource;
    vb::ObjectRef qObj;

    // The main program hands its own database object before the first use.
    static void ShareDatabase(const DbObjRef& db);

    // ---- Contexts ----------------------------------------------------------
    // An empty or missing ID makes a new context under the decimal text of a
    // new tick count; a known handle (any letter case) answers itself; any
    // other text makes a new context under that very text.
    std::string InitLoans(const std::optional<std::string>& id = std::nullopt);
    void EndLoans(std::string& handle);
    void ClearLoans(std::string& handle);
    void LastError(std::int32_t& number, std::string& description, std::string& source) const;
    bool HasContext(const std::string& handle) const;
    std::size_t ContextCount() const { return m_contexts.size(); }

    // ---- Parameters, sets and inventory numbers -----------------------------
    std::int16_t ReadPGen();
    void OpenDatabase(const std::optional<std::string>& nome = std::nullopt, bool onlyParms = false,
                      bool exclusive = false);
    void OpenUser();
    void OpenMovim();
    void OpenTables();
    std::string PartsInv();
    std::int16_t NumPartsInv() const;
    // bufInv holds one text per key part, in order; the parts are formatted
    // in place. A part or a number that fits no mask fails with 32008.
    std::string FormatInv(std::vector<std::string>& bufInv);
    // Binds the shelf-mark guide to the engine's range set, for the engine's
    // own guide operations; the record editor's binding is not touched otherwise.
    void BindLoanGuide();
    // Releases this object's contexts, desk windows and qObj; the shared
    // database, sets and parameters go with the last opened object.
    void ShutDown();
    bool Connected() const { return m_connected; }
    // True when this object's OpenDatabase made the engine's database.
    bool OwnsDatabase() const { return m_ownDb; }
    // The opened Loans objects of the process.
    static int SharedUsers();

    // ---- Work on a context ----------------------------------------------------
    std::string TestUteCod(std::string& handle,
                           const std::optional<std::string>& cod = std::nullopt,
                           const std::optional<std::string>& password = std::nullopt);
    void ShowUser(std::string& handle, const std::string& cod);
    std::string GestBuffer(std::string& handle);
    void GestBuffer(std::string& handle, const std::string& value);
    std::string LoanOption(std::string& handle);
    void LoanOption(std::string& handle, const std::string& value);
    void PosseBuf(std::string& handle, std::int16_t num);
    void Posse(std::string& handle, std::int16_t num, const std::string& value);
    std::string DatiRic(std::string& handle);
    void DatiRic(std::string& handle, const std::string& value);
    vb::Variant Vars(std::string& handle, const std::string& varName);
    void Vars(std::string& handle, const std::string& varName, const vb::Variant& value);

    // ---- Movements ----------------------------------------------------------
    std::string CommitRequest(std::string& handle, std::int16_t tipoAction);
    // The copy's loan-book row and the patron's and library's totals of the
    // movement the context holds.
    void SaveQLibri(std::string& handle, std::int16_t totals, std::int16_t upDateFlag,
                    bool isInternal = false);
    void UpDateTotals(std::string& handle, const std::string& bib, const std::string& cod,
                      const std::string& tipo, const vb::Variant& datePre = vb::Variant(),
                      const vb::Variant& totPre = vb::Variant(1),
                      const vb::Variant& totSoll = vb::Variant(0));
    std::string MovOpera(std::string& handle, std::int16_t tipoAction, std::int32_t unk,
                         std::int16_t permissive = 0);
    std::string Sollecita(std::string& handle, std::int32_t unk, const std::string& mySet,
                          std::int16_t myAction, const vb::Variant& var = vb::Variant());

    // ---- Checks, movements, slips and notices --------------------------------
    // With bufInfo the request data are stored first.
    std::string TestDatiRic(std::string& handle,
                            const std::optional<std::string>& bufInfo = std::nullopt);
    std::string TestMaxNumRic(std::string& handle, bool& prenoObb, std::int16_t& permissive);
    std::string ReadMovim(std::string& handle, std::int32_t unk);
    std::string TestPausa(std::string& handle);
    std::string GetSale(std::string& handle);
    std::string GetColls(std::string& handle, std::int16_t index);
    std::string TestCodBib(std::string& handle, const std::string& c = {});
    bool SearchQLibri(std::string& handle, const std::string& gesKey);
    std::string TestDispo(std::string& handle);
    std::string ShortDispo(std::string& handle, const std::string& bid = {},
                           const std::string& gesKey = {});
    std::string TestSegna(std::string& handle, const std::string& coll, const std::string& inv,
                          bool& noRigid, const std::string& collBib = {});
    bool StpScheda(std::string& handle);
    std::string SetPrenoD(std::string& handle, bool immediate = false, bool noFind = false,
                          std::int32_t unk = 0);
    void CtrlPreno(std::string& handle);
    std::string SetPrenoA(std::string& handle, std::int32_t unk, std::int16_t myAction = 0,
                          const vb::Variant& var = vb::Variant::Nothing());
    std::string PrintSche(std::string& handle, std::int32_t unk, const std::string& mySet = {},
                          std::int16_t myAction = 0);
    // The record's availability lines, as a patron's own request sees them.
    std::string VisNre(std::string& handle, const std::string& bid, const std::string& posseBuf);

    // ---- Desk windows -------------------------------------------------------------
    std::int16_t LoanExecute(std::string& handle, const std::string& infoBuf,
                             std::int16_t posseOcc);
    std::int16_t LoanShow(std::string& handle,
                          const std::optional<std::string>& loanOption = std::nullopt,
                          const std::optional<std::string>& loanCaption = std::nullopt);
    void GetFrm(const std::string& handle);
    void LoanClose(const std::string& handle);
    // The window GetFrm found last.
    static DeskWindow* LoanFrm();

    // Shows "TEST" and whether no object is attached; nothing for an outside client.
    void Test();

    // The context of a handle, for the engine's own members and tests.
    User& Context(const std::string& handle);

private:
    // Resolves the handle (written back) and runs work on its context under
    // the member's error name.
    template <class F>
    auto OnContext(const char* errorName, std::string& handle, F&& work, bool clearError = true);
    std::int16_t RunDesk(const char* errorName, std::string& handle, DeskRequest request,
                         bool passwordChange);
    static std::string Key(const std::string& handle);
    void ReadInvParts();
    // A context needs the loan sets: after the parameters alone, a clear refusal.
    void RequireLoanSets() const;

    std::string m_serviceId;
    std::int16_t m_useCount = 0;
    bool m_connected = false;
    bool m_ownDb = false;
    std::map<std::string, std::unique_ptr<User>> m_contexts;
    std::map<std::string, std::shared_ptr<DeskWindow>> m_deskWindows;
    std::vector<std::string> m_invPartNames;
    bool m_partsRead = false;
    // Opened with the parameters only: the loan sets wait for OpenUser,
    // OpenMovim and OpenTables.
    bool m_onlyParms = false;
};

} // namespace kora
