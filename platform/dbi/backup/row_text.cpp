#include "platform/dbi/backup/row_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "framework/base/text_convert.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/vocabulary.h"

namespace {

namespace sql = Zantor::Sql;

template <typename T>
T Load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
}

void AppendValue(std::string& out, int32_t type, const uint8_t* value) {
  char text[64];
  switch (type) {
    case sql::kTypeBool:
    case sql::kTypeUInt8:
      out += std::to_string(unsigned(value[0]));
      return;
    case sql::kTypeUInt16:
      out += std::to_string(Load<uint16_t>(value));
      return;
    case sql::kTypeInt16:
      out += std::to_string(Load<int16_t>(value));
      return;
    case sql::kTypeUInt32:
      out += std::to_string(Load<uint32_t>(value));
      return;
    case sql::kTypeInt32:
      out += std::to_string(Load<int32_t>(value));
      return;
    case sql::kTypeInt64:
      out += std::to_string(Load<int64_t>(value));
      return;
    case sql::kTypeFloat:
    case sql::kTypeDouble:
      std::snprintf(text, sizeof text, "%.17g", type == sql::kTypeFloat ? double(Load<float>(value)) : Load<double>(value));
      out += text;
      return;
    case sql::kTypeDateTime: {
      const uint64_t stored = Load<uint64_t>(value);
      out += std::to_string(stored & 0xFFFFFFFFFFFFull) + "/" + std::to_string(int16_t(stored >> 48));
      return;
    }
    case sql::kTypeString: {
      const uint16_t count = Load<uint16_t>(value);
      std::u16string units(count, u'\0');
      std::memcpy(units.data(), value + 2, count * 2u);
      AppendEscaped(out, Zantor::WideToUtf8(units));
      return;
    }
    case sql::kTypeVector: {
      const uint32_t count = Load<uint32_t>(value);
      out += '[';
      for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) out += ',';
        out += std::to_string(Load<int64_t>(value + 4 + i * 8));
      }
      out += ']';
      return;
    }
    case sql::kTypeBlob: {
      const auto blob = Load<TZbkBlobDesc>(value);
      std::snprintf(text, sizeof text, "%" PRIu64 ":%" PRIu32 ":%" PRIu64, blob.position, blob.length,
                    uint64_t(blob.key_high) << 32 | blob.key_low);
      out += text;
      return;
    }
    default:
      out += '?';
  }
}

}  // namespace

std::string BackupRowText(const sql::CTableRecordBuffer& row) {
  std::string out;
  const sql::CTableDef* table = row.Table();
  for (size_t i = 0; i < row.Offsets().size(); ++i) {
    if (i != 0) out += '\t';
    const uint8_t* value = row.FieldData(int32_t(i));
    if (value == nullptr) {
      out += "\\N";
    } else {
      AppendValue(out, table->Fields[i]->Type, value);
    }
  }
  return out;
}
