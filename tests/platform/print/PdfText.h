#pragma once
// What a PDF holds, through poppler's command-line tools: its page count and
// the text of each page.

#include <cstdio>
#include <string>
#include <vector>

namespace kora::test {

inline bool PdfToolsAvailable() {
    return std::system(
               "command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

inline std::string RunText(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

inline int PdfPages(const std::string& pdf) {
    const std::string info = RunText("pdfinfo '" + pdf + "' 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

// The text of every page, page 1 first (pdftotext ends each page with a form feed).
inline std::vector<std::string> PdfPageTexts(const std::string& pdf) {
    const std::string text = RunText("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    std::vector<std::string> pages;
    std::size_t start = 0;
    std::size_t feed;
    while ((feed = text.find('\f', start)) != std::string::npos) {
        pages.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    return pages;
}

} // namespace kora::test
