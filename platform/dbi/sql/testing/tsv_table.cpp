#include "platform/dbi/sql/testing/tsv_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "framework/base/text_convert.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/text_case.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

constexpr size_t kMaxIdentifier = 32;
constexpr size_t kMaxCount = 65535;

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

template <typename T>
bool ParseNumber(std::string_view text, T* value) {
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, *value);
  return !text.empty() && fault == std::errc() && stop == end;
}

bool ParseInteger(std::string_view text, int64_t low, int64_t high, int64_t* value) {
  return ParseNumber(text, value) && *value >= low && *value <= high;
}

bool IsIdentifier(std::string_view name) {
  if (name.empty() || name.size() > kMaxIdentifier || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

int32_t TypeOfName(std::string_view name) {
  static constexpr int32_t kTypes[] = {kTypeBool,   kTypeUInt8,  kTypeUInt16, kTypeUInt32,   kTypeInt32,
                                       kTypeInt64,  kTypeDouble, kTypeString, kTypeDateTime, kTypeVector};
  for (const int32_t type : kTypes) {
    if (name == ValueTypeName(type)) return type;
  }
  return 0;
}

bool IsIntegerType(int32_t type) {
  return type >= kTypeUInt8 && type <= kTypeInt64;
}

bool ParseField(std::string_view cell, TTsvField* field, std::string* error) {
  const std::vector<std::string_view> parts = Split(cell, ':');
  if (parts.size() < 2) return *error = "field \"" + std::string(cell) + "\" has no type", false;
  if (!IsIdentifier(parts[0])) return *error = "bad field name \"" + std::string(parts[0]) + "\"", false;
  field->name = std::string(parts[0]);
  field->type = TypeOfName(parts[1]);
  if (field->type == 0) return *error = "unknown type \"" + std::string(parts[1]) + "\"", false;
  for (size_t i = 2; i < parts.size(); ++i) {
    const std::string_view option = parts[i];
    int64_t max_length;
    if (option == "key" && IsIntegerType(field->type)) {
      field->key = true;
    } else if (option == "hidden") {
      field->hidden = true;
    } else if (option == "xml" && field->type == kTypeString) {
      field->xml = true;
    } else if (option.substr(0, 4) == "max=" && field->type == kTypeString &&
               ParseInteger(option.substr(4), 1, kMaxCount, &max_length)) {
      field->max_length = static_cast<int32_t>(max_length);
    } else {
      return *error = "bad option \"" + std::string(option) + "\" of field " + field->name, false;
    }
  }
  return true;
}

bool ParseString(std::string_view cell, std::u16string* text) {
  std::string bytes;
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != '\\') {
      bytes.push_back(cell[i]);
      continue;
    }
    if (++i == cell.size()) return false;
    switch (cell[i]) {
      case '\\':
        bytes.push_back('\\');
        break;
      case 't':
        bytes.push_back('\t');
        break;
      case 'n':
        bytes.push_back('\n');
        break;
      case 'r':
        bytes.push_back('\r');
        break;
      default:
        return false;
    }
  }
  *text = Utf8ToWide(bytes);
  return text->size() <= kMaxCount;
}

bool ParseCell(std::string_view cell, int32_t type, CMemoryCell* value) {
  if (cell == "\\N") return true;
  value->present = true;
  switch (type) {
    case kTypeBool:
      return ParseInteger(cell, 0, 1, &value->integer);
    case kTypeUInt8:
      return ParseInteger(cell, 0, std::numeric_limits<uint8_t>::max(), &value->integer);
    case kTypeUInt16:
      return ParseInteger(cell, 0, std::numeric_limits<uint16_t>::max(), &value->integer);
    case kTypeUInt32:
      return ParseInteger(cell, 0, std::numeric_limits<uint32_t>::max(), &value->integer);
    case kTypeInt32:
      return ParseInteger(cell, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                          &value->integer);
    case kTypeInt64:
      return ParseNumber(cell, &value->integer);
    case kTypeDouble:
      return ParseNumber(cell, &value->real);
    case kTypeString:
      return ParseString(cell, &value->text);
    case kTypeDateTime: {
      const size_t slash = cell.find('/');
      int64_t bias;
      if (slash == std::string_view::npos ||
          !ParseInteger(cell.substr(0, slash), 0, (int64_t{1} << 48) - 1, &value->integer) ||
          !ParseInteger(cell.substr(slash + 1), std::numeric_limits<int16_t>::min(),
                        std::numeric_limits<int16_t>::max(), &bias)) {
        return false;
      }
      value->bias = static_cast<int16_t>(bias);
      return true;
    }
    default: {  // kTypeVector
      if (cell.empty()) return true;
      const std::vector<std::string_view> elements = Split(cell, ';');
      if (elements.size() > kMaxCount) return false;
      for (const std::string_view element : elements) {
        int64_t number;
        if (!ParseNumber(element, &number)) return false;
        value->vector.push_back(number);
      }
      return true;
    }
  }
}

bool ParseCells(const std::vector<std::string_view>& cells, const std::vector<TTsvField>& fields,
                std::vector<CMemoryCell>* row, std::string* error) {
  if (cells.size() != fields.size()) {
    *error = std::to_string(cells.size()) + " cells for " + std::to_string(fields.size()) + " fields";
    return false;
  }
  row->assign(cells.size(), CMemoryCell{});
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!ParseCell(cells[i], fields[i].type, &(*row)[i])) {
      *error = "bad " + std::string(ValueTypeName(fields[i].type)) + " value of field " + fields[i].name;
      return false;
    }
  }
  return true;
}

std::string EscapeString(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

template <typename T>
T Stored(const uint8_t* data) {
  T value;
  std::memcpy(&value, data, sizeof(value));
  return value;
}

CFieldDef* NewField(CTableDef* table, const TTsvField& field) {
  return NewFieldDef<TZbkBlobDesc>(table, field.name, field.type, field.key ? 0 : 1, field.max_length,
                                   field.xml ? 1 : 0, field.hidden);
}

}  // namespace

bool ParseTsvTable(std::string_view text, TTsvTable* table, std::string* error) {
  *table = TTsvTable{};
  size_t line_number = 0;
  bool header = true;
  for (std::string_view line : Split(text, '\n')) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fail = [&](const std::string& fault) {
      *error = "line " + std::to_string(line_number) + ": " + fault;
      return false;
    };
    if (line.empty()) continue;
    const std::vector<std::string_view> cells = Split(line, '\t');
    if (header) {
      header = false;
      if (cells.size() > kMaxCount) return fail("more than 65535 fields");
      bool has_key = false;
      for (const std::string_view cell : cells) {
        TTsvField field;
        std::string fault;
        if (!ParseField(cell, &field, &fault)) return fail(fault);
        if (field.key && has_key) return fail("a second key field " + field.name);
        has_key = has_key || field.key;
        for (const TTsvField& other : table->fields) {
          if (UpperName(other.name) == UpperName(field.name)) return fail("field " + field.name + " given twice");
        }
        table->fields.push_back(std::move(field));
      }
      continue;
    }
    std::vector<CMemoryCell> row;
    std::string fault;
    if (!ParseCells(cells, table->fields, &row, &fault)) return fail(fault);
    table->rows.push_back(std::move(row));
  }
  if (header) return *error = "no header line", false;
  return true;
}

CMemoryTable* RegisterTsvTable(CSQLTableSet& tables, std::string_view name, TTsvTable table) {
  auto* memory_table = static_cast<CMemoryTable*>(tables.RegisterTable(new CMemoryTable(name)));
  for (const TTsvField& field : table.fields) tables.RegisterField(NewField(memory_table, field));
  for (std::vector<CMemoryCell>& row : table.rows) memory_table->AddRow(std::move(row));
  return memory_table;
}

CMemoryTable* LoadTsvTable(CSQLTableSet& tables, const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    *error = path + ": cannot be read";
    return nullptr;
  }
  TTsvTable table;
  std::string fault;
  if (!ParseTsvTable(text.str(), &table, &fault)) {
    *error = path + ": " + fault;
    return nullptr;
  }
  const std::string name = std::filesystem::path(path).stem().string();
  if (!IsIdentifier(name)) {
    *error = path + ": the file name is no table name";
    return nullptr;
  }
  if (tables.FindTable(name) != nullptr) {
    *error = path + ": table " + UpperName(name) + " is already there";
    return nullptr;
  }
  return RegisterTsvTable(tables, name, std::move(table));
}

bool LoadTsvFolder(CSQLTableSet& tables, const std::string& folder, std::string* error) {
  std::vector<std::string> paths;
  std::error_code fault;
  for (const auto& entry : std::filesystem::directory_iterator(folder, fault)) {
    if (entry.path().extension() == ".tsv") paths.push_back(entry.path().string());
  }
  if (fault) {
    *error = folder + ": " + fault.message();
    return false;
  }
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    if (LoadTsvTable(tables, path, error) == nullptr) return false;
  }
  return true;
}

std::string TsvFieldHeader(const CFieldDef& field) {
  std::string header = field.Name + ":" + ValueTypeName(field.Type);
  if (field.NonKey == 0) header += ":key";
  if (field.Hidden) header += ":hidden";
  if (field.IsXml != 0) header += ":xml";
  if (field.MaxLength > 0) header += ":max=" + std::to_string(field.MaxLength);
  return header;
}

bool ParseTsvRow(const CTableDef& table, std::string_view line, std::vector<CMemoryCell>* row, std::string* error) {
  std::vector<TTsvField> fields;
  for (const auto& field : table.Fields) {
    TTsvField described;
    described.name = field->Name;
    described.type = field->Type;
    fields.push_back(std::move(described));
  }
  return ParseCells(Split(line, '\t'), fields, row, error);
}

std::string TsvValueText(const uint8_t* data, int32_t type) {
  if (data == nullptr) return "\\N";
  switch (type) {
    case kTypeBool:
    case kTypeUInt8:
      return std::to_string(Stored<uint8_t>(data));
    case kTypeUInt16:
      return std::to_string(Stored<uint16_t>(data));
    case kTypeUInt32:
      return std::to_string(Stored<uint32_t>(data));
    case kTypeInt32:
      return std::to_string(Stored<int32_t>(data));
    case kTypeInt64:
      return std::to_string(Stored<int64_t>(data));
    case kTypeDouble: {
      char text[32];
      std::snprintf(text, sizeof(text), "%.17g", Stored<double>(data));
      return text;
    }
    case kTypeString: {
      std::u16string text(Stored<uint16_t>(data), u'\0');
      std::memcpy(text.data(), data + sizeof(uint16_t), text.size() * sizeof(char16_t));
      return EscapeString(WideToUtf8(text));
    }
    case kTypeDateTime: {
      const auto stored = Stored<uint64_t>(data);
      return std::to_string(stored & 0xFFFFFFFFFFFFull) + "/" + std::to_string(static_cast<int16_t>(stored >> 48));
    }
    case kTypeVector: {
      std::string text;
      const auto count = Stored<uint32_t>(data);
      for (uint32_t i = 0; i < count; ++i) {
        text += (i ? ";" : "") + std::to_string(Stored<int64_t>(data + sizeof(uint32_t) + i * sizeof(int64_t)));
      }
      return text;
    }
    default:
      return "?";
  }
}

}  // namespace Zantor::Sql
