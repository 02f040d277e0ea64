#pragma once
// The runtime's Collection: items in insertion order, 1-based, optionally
// under a key compared without regard to case (Windows-1252 case folding).
// Errors as the runtime raises them: 457 duplicate key, 5 unknown or invalid
// key, 9 index out of range, 13 for a key that is not text.

#include "platform/vb/Error.h"
#include "platform/vb/Variant.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vb {

// Key form used for lookups: every 1252 letter folded to upper case.
std::string CollectionKey(const std::string& key);

template <class T> class BasicCollection {
    struct Entry {
        T item;
        std::string key;
        bool hasKey = false;
    };

public:
    using value_type = T;

    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }

    // Adds item; key Empty (or Missing) adds it without a key. before and after
    // name an existing item by 1-based index or by key; at most one of them.
    void Add(T item, const Variant& key = Variant(), const Variant& before = Variant(),
             const Variant& after = Variant()) {
        bool hasKey = !IsAbsent(key);
        std::string folded;
        std::string keyText;
        if (hasKey) {
            keyText = KeyText(key);
            folded = CollectionKey(keyText);
            if (m_index.count(folded)) Raise(457, "Collection");
        }
        bool hasBefore = !IsAbsent(before);
        bool hasAfter = !IsAbsent(after);
        if (hasBefore && hasAfter) Raise(5, "Collection");
        std::size_t position = m_items.size();
        if (hasBefore)
            position = PositionOf(before);
        else if (hasAfter)
            position = PositionOf(after) + 1;
        auto entry = std::make_shared<Entry>(Entry{std::move(item), keyText, hasKey});
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), entry);
        if (hasKey) m_index.emplace(std::move(folded), entry);
    }

    // Item by 1-based index (a number) or by key (a String).
    T& Item(const Variant& indexOrKey) { return EntryOf(indexOrKey).item; }
    const T& Item(const Variant& indexOrKey) const { return EntryOf(indexOrKey).item; }
    T& operator[](const Variant& indexOrKey) { return Item(indexOrKey); }
    const T& operator[](const Variant& indexOrKey) const { return Item(indexOrKey); }

    void Remove(const Variant& indexOrKey) {
        std::size_t position = PositionOf(indexOrKey);
        if (m_items[position]->hasKey) m_index.erase(CollectionKey(m_items[position]->key));
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
    }

    void Clear() {
        m_items.clear();
        m_index.clear();
    }

    // True when an item has this key; never raises.
    bool Contains(const std::string& key) const { return m_index.count(CollectionKey(key)) != 0; }
    // The item under this key, or nullptr; never raises.
    T* Find(const std::string& key) {
        auto it = m_index.find(CollectionKey(key));
        return it == m_index.end() ? nullptr : &it->second->item;
    }
    const T* Find(const std::string& key) const {
        auto it = m_index.find(CollectionKey(key));
        return it == m_index.end() ? nullptr : &it->second->item;
    }
    // The key an item was added with ("" when none), by 1-based index.
    std::string KeyOf(std::int32_t index) const { return m_items[PositionOf(Variant(index))]->key; }

    // Iteration in collection order, as For Each does.
    class Iterator {
    public:
        using Inner = typename std::vector<std::shared_ptr<Entry>>::const_iterator;
        explicit Iterator(Inner it) : m_it(it) {}
        T& operator*() const { return (*m_it)->item; }
        T* operator->() const { return &(*m_it)->item; }
        Iterator& operator++() {
            ++m_it;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_it == other.m_it; }
        bool operator!=(const Iterator& other) const { return m_it != other.m_it; }

    private:
        Inner m_it;
    };
    Iterator begin() const { return Iterator(m_items.begin()); }
    Iterator end() const { return Iterator(m_items.end()); }

private:
    static bool IsAbsent(const Variant& v) { return v.IsEmpty() || v.IsMissing(); }

    static std::string KeyText(const Variant& key) {
        if (!key.IsString()) Raise(13, "Collection");
        return key.ToString();
    }

    Entry& EntryOf(const Variant& indexOrKey) const {
        if (indexOrKey.IsString()) {
            auto it = m_index.find(CollectionKey(indexOrKey.ToString()));
            if (it == m_index.end()) Raise(5, "Collection");
            return *it->second;
        }
        return *m_items[PositionOf(indexOrKey)];
    }

    std::size_t PositionOf(const Variant& indexOrKey) const {
        if (indexOrKey.IsString()) {
            auto it = m_index.find(CollectionKey(indexOrKey.ToString()));
            if (it == m_index.end()) Raise(5, "Collection");
            const auto& entry = it->second;
            for (std::size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i] == entry) return i;
            Raise(5, "Collection");
        }
        if (IsAbsent(indexOrKey) || indexOrKey.IsNull() || !indexOrKey.IsNumeric())
            Raise(5, "Collection");
        std::int32_t index = indexOrKey.ToLong();
        if (index < 1 || index > Count()) Raise(9, "Collection");
        return static_cast<std::size_t>(index - 1);
    }

    std::vector<std::shared_ptr<Entry>> m_items;
    std::unordered_map<std::string, std::shared_ptr<Entry>> m_index;
};

// The runtime's Collection of Variants.
using Collection = BasicCollection<Variant>;

} // namespace vb
