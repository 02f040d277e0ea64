#pragma once
// What a list window asks of the set it lists: pages of rows, selections and
// the order. The record layer's set answers through DbObjListSource; tests
// hand the engine a source of their own.

#include <cstdint>
#include <string>

namespace kora::lists {

class ListSource {
public:
    virtual ~ListSource() = default;
    // Fills the page buffer with the page that action names (the record
    // layer's actions 0 to 9); true when nothing was loaded (the page could
    // not move).
    virtual bool LoadRows(std::string& bufList, std::int16_t& rows, std::int16_t& action) = 0;
    virtual std::string ListHeader() = 0;
    virtual std::int32_t RecordCount() = 0;
    // Switches the selection of the page row's record; its new state.
    virtual bool SelectItem(std::int16_t row) = 0;
    virtual void SelectGroup(std::int16_t row) = 0;
    virtual void InitSelections() = 0;
    virtual std::int32_t SelElements() = 0;
    // Moves the set to the page row's record.
    virtual void BookMarkLSet(std::int16_t row) = 0;
    virtual std::string Order() = 0;
    virtual void SetOrder(const std::string& order) = 0;
    // The field name of list column i (0-based); empty past the last.
    virtual std::string ListFieldName(int column) = 0;
};

} // namespace kora::lists
