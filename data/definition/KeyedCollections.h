#pragma once
// Tests, adds and empties for every keyed collection of the system: the
// program's own and the data engine's definition collections alike. A
// missing key is a normal answer, never an error.

#include "platform/dao/DaoTypes.h"
#include "platform/vb/Collection.h"
#include "platform/vb/Err.h"

#include <memory>
#include <string>
#include <type_traits>

namespace kora {

namespace detail {

inline bool IsSetObject(const vb::Variant& v) {
    return v.IsObject() && !v.IsNothing();
}
template <class T> bool IsSetObject(const std::shared_ptr<T>& p) {
    return p != nullptr;
}

template <class T> bool LookUp(const vb::BasicCollection<T>& col, const std::string& key) {
    const T* item = col.Find(key);
    return item && IsSetObject(*item);
}
template <class T> bool LookUp(const dao::Collection<T>& col, const std::string& key) {
    try {
        return col.Find(key) != nullptr;
    } catch (...) {
        return false;
    }
}

template <class C> bool Missing(const C* col, const std::string& key) {
    if (key.empty()) return false;
    return !col || !LookUp(*col, key);
}

template <class C> bool Exists(const C* col, const std::string& key) {
    return col && !key.empty() && LookUp(*col, key);
}

} // namespace detail

// True when the key is not empty and no object is filed under it; an unset
// collection counts as missing every key.
template <class C>
requires(!std::is_pointer_v<C>) bool KeyMissing(const C& col, const std::string& key) {
    return detail::Missing(&col, key);
}
template <class C> bool KeyMissing(const C* col, const std::string& key) {
    return detail::Missing(col, key);
}
template <class C> bool KeyMissing(const std::shared_ptr<C>& col, const std::string& key) {
    return detail::Missing(col.get(), key);
}

template <class C>
requires(!std::is_pointer_v<C>) bool ItemExists(const C& col, const std::string& key) {
    return detail::Exists(&col, key);
}
template <class C> bool ItemExists(const C* col, const std::string& key) {
    return detail::Exists(col, key);
}
template <class C> bool ItemExists(const std::shared_ptr<C>& col, const std::string& key) {
    return detail::Exists(col.get(), key);
}

// Adds item under key (optional), after or before a named item. A duplicate
// key raises 457 with the key on a line of its own after the engine's text.
void CollectionAddFailed(const std::string& key);

template <class T>
void Collection_Add(vb::BasicCollection<T>& col, T item, const std::string& key = {},
                    const std::string& after = {}, const std::string& before = {}) {
    try {
        col.Add(std::move(item), key.empty() ? vb::Variant() : vb::Variant(key),
                before.empty() ? vb::Variant() : vb::Variant(before),
                after.empty() ? vb::Variant() : vb::Variant(after));
    } catch (...) {
        CollectionAddFailed(key);
    }
}

// Empties the collection item by item; never raises.
template <class T> void ClearCollection(vb::BasicCollection<T>& col) {
    try {
        while (col.Count() > 0)
            col.Remove(vb::Variant(1));
    } catch (...) {
        vb::Err().Clear();
    }
}
template <class T> void ClearCollection(const std::shared_ptr<vb::BasicCollection<T>>& col) {
    if (col) ClearCollection(*col);
}

// Empties the collection and releases the caller's reference.
template <class T> void ReleaseCollection(std::shared_ptr<vb::BasicCollection<T>>& col) {
    ClearCollection(col);
    col.reset();
}

} // namespace kora
