#pragma once
// The page text that LoadRows fills: three 16-bit integers of two characters
// each (list index, row count, new row), then the rows, each ended by CR LF.

#include <cstdint>
#include <string>
#include <vector>

namespace kora::lists {

struct Page {
    std::int16_t ListIndex = -1;
    std::int16_t NewRow = -1;
    std::vector<std::string> Rows;
};

Page ReadPage(const std::string& bufList);
std::string WritePage(const Page& page);
// Writes the list index into the first two characters, keeping the rest.
void SetPageListIndex(std::string& bufList, std::int16_t listIndex);

} // namespace kora::lists
