#include "data/definition/LeadingArticle.h"

#include "common/StringUtilities.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora {

namespace {

bool IsWordChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::size_t FirstWordChar(const std::string& t, std::size_t from) {
    for (std::size_t i = from; i < t.size(); ++i)
        if (IsWordChar(static_cast<unsigned char>(t[i]))) return i;
    return std::string::npos;
}

} // namespace

std::string SegnaSortKey(const vb::Variant& value, const std::string& stopList,
                         const std::string& site, bool redo) {
    const std::string original = value.IsNull() ? std::string() : value.ToString();
    std::string t = original;
    std::string head;
    std::string s;
    while (true) {
        if (std::count(t.begin(), t.end(), '\\') == 3) {
            if (!redo) return original;
            t.erase(std::remove(t.begin(), t.end(), '\\'), t.end());
        }
        s = t;
        t = vb::RTrim(t);
        if (site == "TARNO" && head.empty() && vb::Trim(t).starts_with("(Vol.")) {
            const std::size_t vol = t.find("(Vol.");
            const std::size_t close = t.find(')', vol);
            if (close != std::string::npos) {
                std::size_t k = close + 1; // characters taken
                head = t.substr(0, k);
                const std::string n = vb::Trim(t.substr(vol + 5, close - vol - 5));
                while (k < t.size() && t[k] == ' ') {
                    head += ' ';
                    ++k;
                }
                if (IsNumberText(n)) {
                    t = t.substr(k);
                    s = s.substr(std::min(k, s.size()));
                    continue;
                }
                head.clear();
            }
        }
        break;
    }

    // The first word runs through the blank or apostrophe that ends it; the
    // display part then runs up to the next letter or digit.
    const std::size_t k = FirstWordChar(t, 0);
    if (k != std::string::npos) {
        const std::size_t end = t.find_first_of(" '", k);
        if (end != std::string::npos) {
            const std::size_t next = FirstWordChar(t, end + 1);
            if (next != std::string::npos) {
                const std::string word = vb::UCase(vb::Trim(t.substr(k, end - k + 1)));
                if (!stopList.empty() && stopList.find("/" + word + "/") != std::string::npos) {
                    s = "\\" + head + s.substr(0, next) + "\\\\" + s.substr(next);
                    head.clear();
                }
            }
        }
    }
    if (!head.empty()) s = "\\" + head + "\\\\" + s;
    return s;
}

} // namespace kora
