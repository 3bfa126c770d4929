#include "platform/dbi/data/testing/generated_table.h"

#include <string>
#include <vector>

#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/vocabulary.h"

namespace sql = Zantor::Sql;

namespace {

struct Column {
  const char* name;
  int32_t type;
};

constexpr Column kColumns[TGeneratedTable::kColumnCount] = {
    {"ID", sql::kTypeInt64},     {"I32", sql::kTypeInt32}, {"DBL", sql::kTypeDouble},
    {"TXT", sql::kTypeString},   {"FLG", sql::kTypeBool},  {"U8", sql::kTypeUInt8},
    {"U16", sql::kTypeUInt16},   {"U32", sql::kTypeUInt32}, {"TS", sql::kTypeDateTime},
    {"VEC", sql::kTypeVector},   {"BLB", sql::kTypeBlob},
};

}  // namespace

TGeneratedTable* TGeneratedTable::Register(sql::CSQLCatalog& catalog, std::string_view name, int64_t rows,
                                           int columns) {
  auto* table = static_cast<TGeneratedTable*>(catalog.RegisterTable(new TGeneratedTable(name, rows)));
  for (int i = 0; i < columns && i < kColumnCount; ++i) {
    const int32_t non_key = i == 0 ? 0 : 1;
    catalog.RegisterField(sql::NewFieldDef<TZbkBlobDesc>(table, kColumns[i].name, kColumns[i].type, non_key,
                                                         kColumns[i].type == sql::kTypeString ? 32 : 0, 0, false));
  }
  return table;
}

void TGeneratedTable::FailReads(int count, std::string message, int32_t code, int32_t class_value) {
  const std::lock_guard<std::mutex> guard(lock_);
  failures_ = count;
  failure_message_ = std::move(message);
  failure_code_ = code;
  failure_class_ = class_value;
}

void TGeneratedTable::OnRead(std::function<void(int64_t)> hook) {
  const std::lock_guard<std::mutex> guard(lock_);
  on_read_ = std::move(hook);
}

bool TGeneratedTable::ReadRow(int32_t direction, const Zantor::FileTime& now, int64_t& position,
                              sql::CTableCursor&) {
  read_calls_.fetch_add(1);
  last_time_.store(now.Value());
  std::function<void(int64_t)> hook;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (failures_ > 0) {
      --failures_;
      throw EDbiFileError(failure_message_, failure_code_, failure_class_);
    }
    hook = on_read_;
  }
  const int64_t rows = rows_.load();
  int64_t target;
  switch (direction) {
    case kReadFirst:
      target = 0;
      break;
    case kReadNext:
      target = position + 1;
      break;
    case kReadLast:
      target = rows - 1;
      break;
    case kReadPrior:
      target = position - 1;
      break;
    case kReadAt:
      target = position;
      break;
    default:
      return false;
  }
  if (target < 0 || target >= rows) return false;
  if (hook) hook(target);
  position = target;
  return true;
}

bool TGeneratedTable::LoadRow(sql::CTableCursor&, int64_t position, sql::CTableRecordBuffer& buffer) {
  buffer.NewRow();
  if (position < 0 || position >= rows_.load()) return true;
  const int64_t r = position;
  const auto fields = static_cast<int32_t>(FieldCount());
  for (int32_t i = 0; i < fields; ++i) {
    switch (i) {
      case 0:
        buffer.SetInt64(i, r);
        break;
      case 1:
        buffer.SetInt32(i, static_cast<int32_t>(static_cast<uint32_t>(3 * r - 1000)));
        break;
      case 2:
        if (r % 5 != 4) buffer.SetDouble(i, static_cast<double>(r) / 4);
        break;
      case 3:
        buffer.SetStringUtf8(i, "R" + std::to_string(r));
        break;
      case 4:
        buffer.SetBool(i, r % 2 != 0);
        break;
      case 5:
        buffer.SetUInt8(i, static_cast<uint8_t>(r % 256));
        break;
      case 6:
        buffer.SetUInt16(i, static_cast<uint16_t>(7 * r % 65536));
        break;
      case 7:
        buffer.SetUInt32(i, static_cast<uint32_t>(static_cast<uint64_t>(r) * 2654435761u));
        break;
      case 8:
        buffer.SetDateTime(i, static_cast<uint64_t>(kFirstTime + 1000 * r), kBias);
        break;
      case 9: {
        const int64_t all[3] = {r, -r, r * r};
        buffer.SetVector(i, std::span<const int64_t>(all, static_cast<size_t>(r % 3)));
        break;
      }
      case 10:
        if (r % 7 != 3) {
          TZbkBlobDesc blob;
          blob.position = static_cast<uint64_t>(4096 * r);
          blob.length = static_cast<uint32_t>(r % 100);
          blob.key_low = static_cast<uint32_t>(r);
          blob.key_high = static_cast<uint16_t>(static_cast<uint64_t>(r) >> 32);
          buffer.SetBlob(i, blob);
        }
        break;
      default:
        break;
    }
  }
  return true;
}
