#pragma once
// The selection of a set (a memory ring in selection order and a table in
// the scratch database) and the bookmarks of its list rows.

#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora {

struct SelectedRecord {
    std::int32_t Unk = 0;
    vb::Variant BookMark;
};

struct ListSelection {
    std::vector<SelectedRecord> SelRing;
    std::int32_t SelTop() const { return static_cast<std::int32_t>(SelRing.size()) - 1; }
    dao::RecordsetPtr SelRs;
    std::string SelTable;
    std::string SelOrder;
    // Bookmark of the record on each list row; empty means none.
    std::vector<vb::Variant> ListBookMarks;

    void BookMarkInit() { ListBookMarks.clear(); }
    std::int32_t BookMarkCount() const { return static_cast<std::int32_t>(ListBookMarks.size()); }
    // -1 the last row.
    vb::Variant BookMark(std::int32_t index) const {
        if (index < 0) index = BookMarkCount() - 1;
        return index >= 0 && index < BookMarkCount() ? ListBookMarks[index] : vb::Variant::Null();
    }
    void BookMark(std::int32_t index, const vb::Variant& bookmark) {
        if (index < 0) index = BookMarkCount() - 1;
        if (index < 0) index = 0;
        if (index >= BookMarkCount()) ListBookMarks.resize(index + 1, vb::Variant::Null());
        ListBookMarks[index] = bookmark;
    }
    // -1: every bookmark one row down (room at row 0); 1: one row up.
    void BookMarkShift(int mode) {
        if (ListBookMarks.empty()) return;
        if (mode < 0) {
            ListBookMarks.insert(ListBookMarks.begin(), vb::Variant::Null());
            ListBookMarks.pop_back();
        } else {
            ListBookMarks.erase(ListBookMarks.begin());
            ListBookMarks.push_back(vb::Variant::Null());
        }
    }
};

} // namespace kora
