#include "common/WordSplit.h"

#include "common/Dialogs.h"
#include "common/Neighbours.h"
#include "common/TextKeys.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

#include <cmath>
#include <fstream>
#include <vector>

namespace kora {

namespace {

std::vector<std::string> g_stopWords;
std::string g_separators;
std::string g_keepMarks;
bool g_loaded = false;

bool ReadLines(const std::string& name, std::vector<std::string>& lines) {
    std::ifstream in(win::ResolvePathNoCase(DbFolder() + name), std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return !in.bad();
}

// Halving over the list as it stands in the file: a list out of order
// misses what the halving does not reach.
bool IsStopWord(const std::string& word) {
    int low = 0;
    int high = static_cast<int>(g_stopWords.size()) - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = vb::StrComp(word, g_stopWords[static_cast<std::size_t>(middle)]);
        if (order == 0) return true;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return false;
}

bool IsSeparator(char c) {
    return g_separators.find(c) != std::string::npos;
}

bool IsKept(char c) {
    auto at = g_separators.find(c);
    return at != std::string::npos && g_keepMarks[at] == '1';
}

} // namespace

int LoadStopWords() {
    g_stopWords.clear();
    std::vector<std::string> lines;
    if (!ReadLines("STOPWORD.LST", lines)) return -1;
    for (const auto& line : lines) {
        std::string word = vb::UCase(vb::Trim(line));
        if (!word.empty()) g_stopWords.push_back(word);
    }
    return 0;
}

int LoadEndWords() {
    g_separators.clear();
    g_keepMarks.clear();
    std::vector<std::string> lines;
    if (!ReadLines("ENDWORD.LST", lines)) return 1;
    for (const auto& line : lines) {
        std::string trimmed = vb::Trim(line);
        double value = vb::Val(trimmed);
        if (value <= 0) continue;
        long code = std::lround(value);
        if (code > 255) continue;
        g_separators += static_cast<char>(code);
        g_keepMarks += (!trimmed.empty() && trimmed.back() == '+') ? '1' : ' ';
    }
    return 0;
}

void ResetWordLists() {
    g_loaded = false;
    g_stopWords.clear();
    g_separators.clear();
    g_keepMarks.clear();
}

int SplitWords(std::string& text, BoundedArray<std::string>& words, std::int16_t& count) {
    count = 0;
    words.lowerBound = 1;
    words.items.assign(1, std::string());
    if (!g_loaded) {
        if (LoadStopWords() != 0) {
            ShowMessage("Errore caricamento STOPWORD.LST", 16);
            return -1;
        }
        if (LoadEndWords() != 0) {
            ShowMessage("Errore caricamento ENDWORD.LST", 16);
            return -1;
        }
        g_loaded = true;
    }
    text = vb::Trim(text);
    DisplayMasked(text);
    while (!text.empty()) {
        std::size_t p = text.size() + 1;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (IsSeparator(text[i])) {
                p = i + 1;
                break;
            }
        std::string word = vb::RTrim(text.substr(0, p));
        text = p < text.size() ? text.substr(p) : std::string();
        bool followed = true;
        if (!text.empty() && text[0] == ' ') {
            text = vb::LTrim(text);
        } else if (text.empty() || IsSeparator(text[0])) {
            if (!text.empty()) text.erase(0, 1);
            followed = false;
        }
        if (!word.empty() && IsSeparator(word.back()) && !(followed && IsKept(word.back())))
            word = word.substr(0, std::min(word.size(), p - 1));
        bool stop = IsStopWord(vb::UCase(word));
        if (!stop || (count == 0 && text.empty())) {
            if (count + 1 > static_cast<int>(words.items.size())) words.items.resize(count + 1);
            words.items[static_cast<std::size_t>(count)] = word;
            ++count;
        }
    }
    return 0;
}

} // namespace kora
