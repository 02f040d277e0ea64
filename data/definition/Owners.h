#pragma once
// The area of one form id: a workspace of its own, the main database opened
// again in it, the service tables that saving records needs, the depth of
// its transaction and the records waiting to be registered for export.

#include "platform/dao/Dao.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora {

class DbDefinition;

class Owners {
public:
    Owners() = default;
    // Ends the area: a transaction still open is rolled back (and logged),
    // then everything the area opened is closed. Never raises.
    ~Owners();
    Owners(const Owners&) = delete;
    Owners& operator=(const Owners&) = delete;

    DbDefinition* Father = nullptr;
    dao::WorkspacePtr MyWorkSpace;
    std::int16_t FlagTrans = 0;
    dao::DatabasePtr MyDb;
    dao::RecordsetPtr TbExport;
    dao::RecordsetPtr TbAutoincr;
    dao::RecordsetPtr TbBudget;

    const std::string& FormId() const { return m_formId; }
    // Opens the area; 32000 "Id form mancante" or "Id form già in uso".
    void FormId(const std::string& formId);

    std::int16_t UnkCount() const { return static_cast<std::int16_t>(m_unk.size()) - 1; }
    // Index 0 empties both lists; a higher index grows its own list.
    std::int32_t Unk(std::int16_t index) const;
    void Unk(std::int16_t index, std::int32_t value);
    std::string flag(std::int16_t index) const;
    void flag(std::int16_t index, const std::string& value);

private:
    void Clear();
    std::string m_formId;
    std::vector<std::int32_t> m_unk{0};
    std::vector<std::string> m_flag{std::string()};
};

} // namespace kora
