/*
 * Stores a long text as a run of numbered properties and joins them again. The six public
 * functions only check for a null holder and pass on to the Read and Write templates, which work
 * the same way for a database, a table definition and a query definition. Both refresh the
 * property collection before looking anything up.
 */
#include "data/definition/StoredProperties.h"

#include "platform/dao/Connection.h"
#include "platform/dao/Dao.h"

namespace kora {

namespace {

std::string ChunkName(const std::string& name, int counter) {
    return name + std::to_string(counter);
}

// Joins chunks 1, 2, 3 and so on until a number is missing, so a chunk behind a gap is not read. A
// null chunk adds nothing but does not end the run.
template <class Holder> std::string Read(Holder& holder, const std::string& name) {
    dao::Properties& properties = holder.Properties();
    properties.Refresh();
    std::string value;
    for (int counter = 1;; ++counter) {
        dao::PropertyPtr chunk = properties.Find(ChunkName(name, counter));
        if (!chunk) break;
        const vb::Variant v = chunk->Value();
        if (!v.IsNull()) value += v.ToString();
    }
    return value;
}

template <class Holder>
void Write(Holder& holder, const std::string& name, const std::string& text) {
    dao::Properties& properties = holder.Properties();
    properties.Refresh();
    auto home = properties.Home();
    // Without an attached, open database there is no transaction, and the properties are changed
    // directly.
    dao::DatabasePtr database = home && home->attached ? home->database.lock() : nullptr;
    // One transaction for every chunk: a failure leaves the old value whole.
    std::optional<dao::WriteGuard> guard;
    if (database && database->IsOpen()) guard.emplace(database->Conn());
    try {
        int counter = 1;
        // A text of 5000 characters becomes chunks 1 to 3 with 2048, 2048 and 904 characters; an
        // empty text writes none and leaves counter at 1.
        for (std::size_t from = 0; from < text.size(); from += PropertyChunkSize, ++counter) {
            const std::string chunkText = text.substr(from, PropertyChunkSize);
            const std::string chunkName = ChunkName(name, counter);
            if (dao::PropertyPtr chunk = properties.Find(chunkName)) {
                chunk->SetValue(vb::Variant(chunkText));
            } else {
                properties.Append(
                    holder.CreateProperty(chunkName, dao::dbText, vb::Variant(chunkText)));
            }
        }
        // Counter now stands just after the last chunk written. If five chunks were stored and
        // three are needed now, 4 and 5 are deleted; left in place, Read would append them to the
        // new text.
        while (properties.Find(ChunkName(name, counter))) {
            properties.Delete(ChunkName(name, counter));
            ++counter;
        }
        if (guard) guard->Commit();
    } catch (...) {
        // The transaction is ended before the refresh, so that the collection is loaded again from
        // the stored values and not from the abandoned ones.
        guard.reset();
        properties.Refresh();
        throw;
    }
}

} // namespace

std::string GetDbProperty(const dao::DatabasePtr& holder, const std::string& name) {
    return holder ? Read(*holder, name) : std::string();
}
std::string GetDbProperty(const dao::TableDefPtr& holder, const std::string& name) {
    return holder ? Read(*holder, name) : std::string();
}
std::string GetDbProperty(const dao::QueryDefPtr& holder, const std::string& name) {
    return holder ? Read(*holder, name) : std::string();
}

void SetDbProperty(const dao::DatabasePtr& holder, const std::string& name,
                   const std::string& text) {
    if (holder) Write(*holder, name, text);
}
void SetDbProperty(const dao::TableDefPtr& holder, const std::string& name,
                   const std::string& text) {
    if (holder) Write(*holder, name, text);
}
void SetDbProperty(const dao::QueryDefPtr& holder, const std::string& name,
                   const std::string& text) {
    if (holder) Write(*holder, name, text);
}

} // namespace kora
