#pragma once
// A control array: members by index, member 0 (or the designed members)
// made with the window, further members loaded and unloaded at run time as
// copies of the lowest member. Events carry the member's index: Wire()
// connects each member, present and future.

#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/vb/Error.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace forms {

template <class T> class ControlArray {
public:
    template <class... Args> ControlArray(Form& form, std::string name, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            m_items.emplace(0, std::make_unique<T>(form, std::move(name), nullptr, 0));
        else
            m_items.emplace(
                0, std::make_unique<T>(form, std::move(name), std::forward<Args>(args)..., 0));
    }

    // The member of that index; 340 when there is none.
    T& operator()(int index) const {
        auto it = m_items.find(index);
        if (it == m_items.end()) vb::Raise(340);
        return *it->second;
    }
    T& operator[](int index) const { return (*this)(index); }
    bool Exists(int index) const { return m_items.count(index) != 0; }
    int Count() const { return static_cast<int>(m_items.size()); }
    int LBound() const { return m_items.empty() ? 0 : m_items.begin()->first; }
    int UBound() const { return m_items.empty() ? -1 : m_items.rbegin()->first; }

    // Loads a new member, a hidden copy of the lowest one; 360 when the index is in use.
    T& Load(int index) {
        if (index < 0) vb::Raise(340);
        if (Exists(index)) vb::Raise(360);
        if (m_items.empty()) vb::Raise(340);
        std::unique_ptr<T> member = m_items.begin()->second->CreateSibling(index);
        if constexpr (std::is_same_v<T, Menu>) {
            const Menu* after = nullptr;
            for (auto& [i, m] : m_items)
                if (i < index) after = m.get();
            if (after) member->PlaceAfter(*after);
        }
        T& ref = *member;
        m_items.emplace(index, std::move(member));
        if (m_wire) m_wire(ref);
        return ref;
    }

    // Unloads a member loaded at run time; the designed member 0 stays (362).
    void Unload(int index) {
        if (!Exists(index)) vb::Raise(340);
        if (index == LBound() && index == 0) vb::Raise(362);
        m_items.erase(index);
    }

    // Connects the events of every member, present and future.
    void Wire(std::function<void(T&)> wire) {
        m_wire = std::move(wire);
        for (auto& [i, m] : m_items)
            m_wire(*m);
    }

    template <class F> void ForEach(F&& f) const {
        for (auto& [i, m] : m_items)
            f(*m);
    }

private:
    std::map<int, std::unique_ptr<T>> m_items;
    std::function<void(T&)> m_wire;
};

} // namespace forms
