#include "common/QuotedFields.h"

namespace kora {

std::vector<std::string> SplitQuotedFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    while (true) {
        std::string field;
        if (i < text.size() && text[i] == '"') {
            // Quoted: up to the quote that is not doubled; what follows it up
            // to the comma is kept too, so a stray quote loses nothing.
            std::size_t j = i + 1;
            bool closed = false;
            while (j < text.size()) {
                if (text[j] == '"') {
                    if (j + 1 < text.size() && text[j + 1] == '"') {
                        field += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                field += text[j++];
            }
            if (!closed) field = text.substr(i);
            const std::size_t comma = text.find(',', j);
            field += text.substr(j, comma == std::string::npos ? std::string::npos : comma - j);
            fields.push_back(field);
            if (comma == std::string::npos) break;
            i = comma + 1;
        } else {
            const std::size_t comma = text.find(',', i);
            fields.push_back(
                text.substr(i, comma == std::string::npos ? std::string::npos : comma - i));
            if (comma == std::string::npos) break;
            i = comma + 1;
        }
    }
    return fields;
}

std::string JoinQuotedFields(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k) text += ',';
        const std::string& f = fields[k];
        if (f.find_first_of(",\"") == std::string::npos) {
            text += f;
            continue;
        }
        text += '"';
        for (char c : f) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front())
        text = '"' + text + '"';
    return text;
}

} // namespace kora
