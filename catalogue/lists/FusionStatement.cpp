#include "catalogue/lists/FusionStatement.h"

#include "catalogue/lists/QueryTemplate.h"
#include "common/Dialogs.h"

#include <algorithm>

namespace kora::lists {

std::string FusionStatement(const std::string& statement,
                            const std::function<FusionValue(const std::string& field)>& value) {
    const auto marks = std::count(statement.begin(), statement.end(), '@');
    if (marks == 0 || marks % 2 != 0) {
        ShowMessage("@ mancante nei parametri di sostituzione!", mb::Critical);
        return {};
    }
    std::string output;
    std::size_t at = 0;
    for (;;) {
        const std::size_t open = statement.find('@', at);
        if (open == std::string::npos) break;
        const std::size_t close = statement.find('@', open + 1);
        output += statement.substr(at, open - at);
        const std::string field = statement.substr(open + 1, close - open - 1);
        at = close + 1;
        if (field.empty()) continue;
        // A slot inside a quote of the statement only continues the quote.
        const bool quoted = QuotingAtEnd(output) != Quoting::Bare;
        const FusionValue v = value(field);
        if (v.Value.IsNull() || v.Value.IsEmpty()) {
            if (!quoted) output += "NULL";
            continue;
        }
        output += LiteralAt(output, v.Value, v.FieldType);
    }
    return output + statement.substr(at);
}

} // namespace kora::lists
