#include "common/FieldUtilities.h"

#include "common/FileAccess.h"
#include "common/FileNumberHolder.h"
#include "common/Paths.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"
#include "platform/win/SharedFile.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kora {

namespace {

std::string BytesOfValue(const vb::Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return {};
    if (value.Type() == vb::VarType::ByteArray) {
        vb::Bytes bytes = value.ToBytes();
        return std::string(bytes.begin(), bytes.end());
    }
    return value.ToString();
}

// A text field gives its size; other fields take the text as it is.
std::string CutToField(const dao::FieldPtr& field, const std::string& text) {
    if (field->Type() == dao::dbText && field->Size() > 0 &&
        static_cast<int>(text.size()) > field->Size())
        return text.substr(0, static_cast<std::size_t>(field->Size()));
    return text;
}

template <class T, class Convert> T FieldNumber(const dao::FieldPtr& field, Convert convert) {
    try {
        if (!field) return T{};
        vb::Variant value = field->Value();
        if (value.IsNull() || value.IsEmpty()) return T{};
        return convert(value);
    } catch (...) {
        vb::Err().Clear();
        return T{};
    }
}

} // namespace

int EmptyTable(const dao::DatabasePtr& database, const std::string& table) {
    try {
        // The name goes into the statement as a bracketed identifier, so no
        // name can add to what the statement does.
        if (table.empty() || table.find_first_of("[]") != std::string::npos) return -1;
        database->Execute("DELETE FROM [" + table + "]", dao::dbFailOnError);
        dao::engine().Idle(1);
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

bool RsStepInside(const dao::RecordsetPtr& recordset) {
    vb::Err().Clear();
    bool outside = false;
    try {
        if (recordset->Bof()) {
            try {
                recordset->MoveNext();
                outside = recordset->Eof();
            } catch (...) {
                outside = true;
            }
        } else if (recordset->Eof()) {
            try {
                recordset->MovePrevious();
                outside = recordset->Bof();
            } catch (...) {
                outside = true;
            }
        }
    } catch (...) {
    }
    vb::Err().Clear();
    return outside;
}

int GotoBookmark(const dao::RecordsetPtr& recordset, const vb::Variant& bookmark) {
    try {
        recordset->SetBookmark(bookmark);
        recordset->Fields(0)->Value();
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

int BookmarkValid(const dao::RecordsetPtr& recordset, const vb::Variant& bookmark) {
    vb::Variant remembered;
    bool hasCurrent = false;
    try {
        if (!recordset->Bof() && !recordset->Eof()) {
            remembered = recordset->Bookmark();
            hasCurrent = true;
        }
    } catch (...) {
    }
    int result = GotoBookmark(recordset, bookmark);
    if (hasCurrent) GotoBookmark(recordset, remembered);
    return result;
}

int DeleteAndStep(const dao::RecordsetPtr& recordset) {
    int result = 0;
    try {
        recordset->Delete();
    } catch (...) {
        result = -1;
    }
    bool moveFirst = false;
    try {
        recordset->MovePrevious();
        moveFirst = recordset->Bof();
    } catch (...) {
        result = -1;
        moveFirst = true;
    }
    if (moveFirst) {
        try {
            recordset->MoveFirst();
        } catch (...) {
            result = -1;
        }
    }
    vb::Err().Clear();
    return result;
}

int IndexSeekKeys(const dao::RecordsetPtr& recordset, std::string& indexName,
                  const std::vector<vb::Variant>& keys, std::string& op) {
    try {
        vb::Variant remembered;
        bool hasCurrent = !recordset->Bof() && !recordset->Eof();
        if (hasCurrent) remembered = recordset->Bookmark();
        std::string previous = recordset->Index();
        bool changed = false;
        if (indexName.empty()) {
            indexName = previous;
        } else if (!vb::SameText(indexName, previous)) {
            recordset->SetIndex(indexName);
            changed = true;
        }
        bool found = false;
        vb::Variant target;
        auto seek = [&](const std::string& how) {
            recordset->Seek(how, keys);
            if (!recordset->NoMatch()) {
                found = true;
                target = recordset->Bookmark();
            }
        };
        if (op == "*") {
            seek(">=");
            if (!found) seek("<=");
        } else {
            seek(op);
        }
        if (changed) recordset->SetIndex(previous);
        if (found) return GotoBookmark(recordset, target);
        if (hasCurrent) GotoBookmark(recordset, remembered);
        return -1;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

std::string LookupFieldText(const dao::DatabasePtr& database, const std::string& table,
                            const std::string& indexName, const std::vector<vb::Variant>& keys,
                            const std::string& fieldName) {
    dao::RecordsetPtr recordset;
    std::string text;
    try {
        recordset = database->OpenRecordset(table, dao::dbOpenTable, dao::dbReadOnly);
        std::string index = indexName;
        std::string op = "=";
        if (IndexSeekKeys(recordset, index, keys, op) == 0)
            text = FieldText(recordset->Fields(fieldName));
    } catch (...) {
        text.clear();
    }
    try {
        if (recordset) recordset->Close();
    } catch (...) {
    }
    vb::Err().Clear();
    return text;
}

std::string FieldText(const dao::FieldPtr& field) {
    try {
        if (!field) return {};
        vb::Variant value = field->Value();
        if (value.IsNull() || value.IsEmpty()) return {};
        return value.ToString();
    } catch (...) {
        vb::Err().Clear();
        return {};
    }
}

std::int16_t FieldInteger(const dao::FieldPtr& field) {
    return FieldNumber<std::int16_t>(field, [](const vb::Variant& v) { return vb::CInt(v); });
}
std::int32_t FieldLong(const dao::FieldPtr& field) {
    return FieldNumber<std::int32_t>(field, [](const vb::Variant& v) { return vb::CLng(v); });
}
float FieldSingle(const dao::FieldPtr& field) {
    return FieldNumber<float>(field, [](const vb::Variant& v) { return vb::CSng(v); });
}
double FieldDouble(const dao::FieldPtr& field) {
    return FieldNumber<double>(field, [](const vb::Variant& v) { return vb::CDbl(v); });
}
vb::Currency FieldCurrency(const dao::FieldPtr& field) {
    return FieldNumber<vb::Currency>(field, [](const vb::Variant& v) { return vb::CCur(v); });
}

std::string FitToField(const dao::FieldPtr& field, const std::string& text) {
    if (!field) return {};
    try {
        return CutToField(field, text);
    } catch (...) {
        vb::Err().Clear();
        return {};
    }
}

int SetFieldText(const dao::FieldPtr& field, const std::string& text) {
    if (!field) return -1;
    try {
        field->SetValue(vb::Variant(CutToField(field, text)));
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

int CheckFieldValue(std::string& value, std::string& compareValue, int fieldType, bool required,
                    bool compare) {
    value = vb::UCase(vb::Trim(value));
    compareValue = vb::UCase(vb::Trim(compareValue));
    if (value.empty() && required) return 1;
    if (fieldType == dao::dbBoolean) {
        // An empty flag that is not required is a "no".
        value = (value.empty() || value == "N" || value == "0") ? "0" : "-1";
    } else if (value.empty()) {
        // Not required: an empty value is valid for every other type.
    } else if (fieldType >= dao::dbInteger && fieldType <= dao::dbDouble) {
        if (!IsNumberText(value)) return -1;
    } else if (fieldType == dao::dbDate) {
        double date = 0;
        if (!vb::ParseDate(value, date)) return -1;
        value = vb::Variant(vb::Date{date}).ToString();
    }
    if (!compare) return 0;
    if (compareValue.empty()) return 0;
    try {
        bool differs;
        if (fieldType >= dao::dbInteger && fieldType <= dao::dbDouble)
            differs = vb::CDbl(vb::Variant(value)) != vb::CDbl(vb::Variant(compareValue));
        else if (fieldType == dao::dbDate)
            differs = vb::CDate(vb::Variant(value)) != vb::CDate(vb::Variant(compareValue));
        else
            differs = value != compareValue;
        return differs ? 2 : 0;
    } catch (...) {
        if (fieldType >= dao::dbInteger && fieldType <= dao::dbDouble) {
            vb::Err().Clear();
            return -1;
        }
        throw;
    }
}

std::string InvalidValueText(const std::string& text, int fieldType) {
    std::string value = text;
    std::string none;
    if (CheckFieldValue(value, none, fieldType, false, false) != 0) return value;
    return {};
}

int FieldTypeClass(int fieldType) {
    return fieldType >= 3 && fieldType <= 7 ? 4 : 3;
}

int TypeByteSize(int fieldType, int size) {
    switch (fieldType) {
    case dao::dbBoolean:
    case dao::dbByte:
        return 1;
    case dao::dbInteger:
        return 2;
    case dao::dbLong:
    case dao::dbSingle:
        return 4;
    case dao::dbCurrency:
    case dao::dbDouble:
    case dao::dbDate:
        return 8;
    case dao::dbText:
        return size > 0 ? size : 20;
    default:
        return 0;
    }
}

int TypeDisplayWidth(int fieldType, int size) {
    switch (fieldType) {
    case dao::dbBoolean:
    case dao::dbByte:
        return 1;
    case dao::dbInteger:
        return 6;
    case dao::dbLong:
        return 11;
    case dao::dbCurrency:
    case dao::dbDouble:
        return 22;
    case dao::dbSingle:
        return 13;
    case dao::dbDate:
        return 10;
    case dao::dbText:
        return size;
    default:
        return 0;
    }
}

int FieldToFile(std::int16_t fileNumber, const dao::FieldPtr& field) {
    try {
        std::string content = MemoText(field);
        for (std::size_t from = 0; from < content.size(); from += 8192)
            if (!FileWrite(fileNumber, content.substr(from, 8192))) return -1;
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

int FieldToNewFile(const std::string& path, const dao::FieldPtr& field) {
    std::int16_t length = 0;
    FileNumberHolder file;
    if (File_Open(path, 308, fileshare::Exclusive, length, file.Number()) != 0) return -1;
    return FieldToFile(file, field);
}

int FileToField(const std::string& path, const dao::FieldPtr& field) {
    std::int16_t length = 0;
    FileNumberHolder file;
    if (File_Open(path, 257, fileshare::Exclusive, length, file.Number()) != 0) return -1;
    try {
        for (;;) {
            std::string piece = FileRead(file, 8192);
            if (piece.empty()) break;
            field->AppendChunk(vb::Variant(piece));
        }
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
    return 0;
}

namespace {

constexpr const char* kCompactFolder = "kora-compact-";

// Work folders "kora-compact-<pid>-XXXXXX" whose process is gone: a
// compaction killed half-way left its partial copy there.
void RemoveDeadCompactions(const std::string& tempFolder) {
    std::error_code ec;
    const std::string prefix = kCompactFolder;
    for (const auto& entry : std::filesystem::directory_iterator(win::NativePath(tempFolder), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !entry.is_directory(ec)) continue;
        const std::size_t dash = name.find('-', prefix.size());
        if (dash == std::string::npos || dash == prefix.size()) continue;
        const std::string digits = name.substr(prefix.size(), dash - prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        const bool alive = pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (!alive) std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace

int CompactInPlace(const std::string& path) {
    // Work folders of an earlier way of compacting, left by a killed run.
    RemoveDeadCompactions(TempFolder());
    try {
        dao::engine().CompactInPlace(path);
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
    return 0;
}

int RepairDb(const std::string& path) {
    try {
        dao::engine().RepairDatabase(path);
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

std::string MemoText(const dao::FieldPtr& field) {
    if (!field) return {};
    try {
        return BytesOfValue(field->Value());
    } catch (...) {
        vb::Err().Clear();
        return {};
    }
}

int FlushChunk(ChunkWriter& writer) {
    // A writer whose set-up failed has no field: a failure, not a crash.
    if (!writer.field) return -1;
    try {
        writer.field->AppendChunk(vb::Variant(writer.pending));
        writer.count += static_cast<std::int32_t>(writer.pending.size());
        writer.pending.clear();
        writer.written = 1;
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

int ChunkWriterInit(ChunkWriter& writer, const dao::FieldPtr& field) {
    writer.field = field;
    writer.count = 0;
    writer.written = 1;
    writer.pending.clear();
    return field ? 0 : -1;
}

int ChunkRead(ChunkWriter& writer, std::int32_t offset) {
    if (!writer.field) return -1;
    try {
        writer.count = offset;
        writer.written = 1;
        writer.pending = BytesOfValue(writer.field->GetChunk(offset, 4096));
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

int ChunkAppendValue(ChunkWriter& writer, const vb::Variant& value) {
    try {
        std::string bytes;
        switch (value.Type()) {
        case vb::VarType::Integer:
        case vb::VarType::Boolean:
            bytes = IntToBytes(value.ToInt());
            break;
        case vb::VarType::Long:
            bytes = LongToBytes(value.ToLong());
            break;
        case vb::VarType::Single:
            bytes = SingleToBytes(value.ToSingle());
            break;
        case vb::VarType::Double:
            bytes = DoubleToBytes(value.ToDouble());
            break;
        case vb::VarType::Currency:
            bytes = CurrencyToBytes(value.ToCurrency());
            break;
        case vb::VarType::Date:
            bytes = DateToBytes(value.ToDate());
            break;
        case vb::VarType::String:
            bytes = value.ToString();
            break;
        case vb::VarType::Byte:
            bytes = std::string(1, static_cast<char>(value.ToByte()));
            break;
        default:
            return -1;
        }
        writer.pending += bytes;
        if (writer.pending.size() >= 4096) return FlushChunk(writer);
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

int ChunkReadValue(ChunkWriter& writer, vb::Variant& value) {
    try {
        std::size_t size;
        switch (value.Type()) {
        case vb::VarType::Integer:
        case vb::VarType::Boolean:
            size = 2;
            break;
        case vb::VarType::Long:
        case vb::VarType::Single:
            size = 4;
            break;
        case vb::VarType::Double:
        case vb::VarType::Currency:
        case vb::VarType::Date:
            size = 8;
            break;
        case vb::VarType::String:
            size = value.ToString().size();
            break;
        case vb::VarType::Byte:
            size = 1;
            break;
        default:
            return -1;
        }
        std::string gathered;
        while (gathered.size() < size) {
            std::size_t position =
                writer.written > 0 ? static_cast<std::size_t>(writer.written - 1) : 0;
            std::size_t available =
                position < writer.pending.size() ? writer.pending.size() - position : 0;
            std::size_t take = std::min(available, size - gathered.size());
            gathered += writer.pending.substr(position, take);
            writer.written = static_cast<std::int16_t>(position + take + 1);
            if (gathered.size() == size) break;
            if (!writer.field) return -1;
            writer.count += static_cast<std::int32_t>(writer.pending.size());
            writer.pending = BytesOfValue(writer.field->GetChunk(writer.count, 4096));
            writer.written = 1;
            if (writer.pending.empty()) return -1;
        }
        switch (value.Type()) {
        case vb::VarType::Integer:
            value = vb::Variant(BytesToInt(gathered));
            break;
        case vb::VarType::Boolean:
            value = vb::Variant(BytesToInt(gathered) != 0);
            break;
        case vb::VarType::Long:
            value = vb::Variant(BytesToLong(gathered));
            break;
        case vb::VarType::Single:
            value = vb::Variant(BytesToSingle(gathered));
            break;
        case vb::VarType::Double:
            value = vb::Variant(BytesToDouble(gathered));
            break;
        case vb::VarType::Currency:
            value = vb::Variant(BytesToCurrency(gathered));
            break;
        case vb::VarType::Date:
            value = vb::Variant(vb::Date{BytesToDate(gathered)});
            break;
        case vb::VarType::String:
            value = vb::Variant(gathered);
            break;
        default:
            value = vb::Variant(static_cast<std::uint8_t>(gathered[0]));
            break;
        }
        return 0;
    } catch (...) {
        vb::Err().Clear();
        return -1;
    }
}

std::int32_t FreeTickKey(const dao::RecordsetPtr& recordset) {
    try {
        for (;;) {
            std::int32_t tick = static_cast<std::int32_t>(UniqueTick());
            if (tick == 0) continue;
            recordset->Seek("=", {vb::Variant(tick)});
            if (recordset->NoMatch()) return tick;
        }
    } catch (...) {
        vb::Err().Clear();
        return 0;
    }
}

} // namespace kora
