#include "catalogue/lists/PageBuffer.h"

#include "common/TextUtilities.h"

namespace kora::lists {

namespace {

std::int16_t IntAt(const std::string& buf, std::size_t at) {
    if (buf.size() < at + 2) return 0;
    return BytesToInt(buf.substr(at, 2));
}

} // namespace

Page ReadPage(const std::string& bufList) {
    Page page;
    page.ListIndex = IntAt(bufList, 0);
    const std::int16_t count = IntAt(bufList, 2);
    page.NewRow = IntAt(bufList, 4);
    std::size_t at = 6;
    for (int i = 0; i < count && at <= bufList.size(); ++i) {
        std::size_t end = bufList.find("\r\n", at);
        if (end == std::string::npos) end = bufList.size();
        page.Rows.push_back(bufList.substr(at, end - at));
        at = end + 2;
    }
    return page;
}

std::string WritePage(const Page& page) {
    std::string text = IntToBytes(page.ListIndex) +
                       IntToBytes(static_cast<std::int16_t>(page.Rows.size())) +
                       IntToBytes(page.NewRow);
    for (const std::string& row : page.Rows)
        text += row + "\r\n";
    return text;
}

void SetPageListIndex(std::string& bufList, std::int16_t listIndex) {
    const std::string bytes = IntToBytes(listIndex);
    if (bufList.size() < 2) bufList.resize(2, '\0');
    bufList.replace(0, 2, bytes);
}

} // namespace kora::lists
