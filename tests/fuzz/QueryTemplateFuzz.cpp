// Query templates: a template, the fields of the current record and of two
// selected records, and the operator's answers, expanded as a list window
// does. Besides surviving every input, a value in a slot inside a quote
// must stay inside that one literal, whatever it holds.

#include "FuzzSupport.h"
#include "catalogue/lists/QueryTemplate.h"
#include "common/Dialogs.h"
#include "platform/dao/DaoTypes.h"
#include "platform/dao/sql/JetLexer.h"

#include <map>

namespace {

using namespace kora;

class Values : public lists::QueryValues {
public:
    std::map<std::string, std::string> fields;
    std::int32_t selected = 0;
    std::int32_t SelElements() override { return selected; }
    vb::Variant CurrentValue(const std::string& name) override {
        auto it = fields.find(name);
        if (it == fields.end()) vb::Raise(3265, "FieldValue", name);
        return vb::Variant(it->second);
    }
    vb::Variant SelectedValue(std::int32_t index, const std::string& name) override {
        if (name == "UNK") return vb::Variant(index * 10);
        return CurrentValue(name);
    }
    int FieldType(const std::string& name) override {
        if (name == "ANNO") return dao::dbLong;
        if (name == "DATA") return dao::dbDate;
        return dao::dbText;
    }
    void SavePosition() override {}
    void RestorePosition() override {}
};

// Lines "NAME=value" become fields.
void ReadFields(const std::string& text, Values& set) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t equal = line.find('=');
        if (equal != std::string::npos) set.fields[line.substr(0, equal)] = line.substr(equal + 1);
        at = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::fuzz;
    const std::vector<std::string> parts = Parts(Text(data, size), 4);
    Values set;
    ReadFields(parts[1], set);
    const std::uint8_t flags = parts[3].empty() ? 0 : static_cast<std::uint8_t>(parts[3][0]);
    set.selected = flags & 3;
    ClearNextAnswers();
    for (std::size_t at = 0, n = 0; at <= parts[2].size() && n < 8; ++n) {
        std::size_t end = parts[2].find('\n', at);
        if (end == std::string::npos) end = parts[2].size();
        SetNextInput((flags & 4) && n == 2 ? 2 : 1, parts[2].substr(at, end - at));
        at = end + 1;
    }
    for (int i = 0; i < 8; ++i)
        SetNextAnswer(1);
    std::string values = parts[3].size() > 1 ? parts[3].substr(1) : std::string();
    Quietly([&] {
        (void)lists::SetQuery(set, parts[0], flags & 8, flags & 16,
                              (flags & 32) ? &values : nullptr);
    });

    // The value of the record, inside a quote: one literal, exactly it.
    const std::string& value = parts[1];
    Values one;
    one.fields["TITOLO"] = value;
    for (const char* where : {"TITOLO LIKE '$TITOLO$*'", "TITOLO LIKE \"*$TITOLO$\"",
                              "TITOLO='$TITOLO$'", "TITOLO=$TITOLO$"}) {
        const std::string sql = lists::SetQuery(one, std::string("SELECT * FROM T WHERE ") + where);
        if (value.empty()) continue;
        std::vector<dao::sql::Token> tokens;
        try {
            tokens = dao::sql::Tokenize(sql);
        } catch (...) {
            // A value with characters Jet SQL has no use for outside literals
            // cannot make the statement fail inside one.
            __builtin_trap();
        }
        int literals = 0;
        for (const auto& t : tokens)
            if (t.kind == dao::sql::TokenKind::String) {
                ++literals;
                if (t.text.find(value) == std::string::npos) __builtin_trap();
            }
        if (literals != 1) __builtin_trap();
    }
    ClearNextAnswers();
    return 0;
}
