#include "platform/dbi/data/testing/test_server_cursor.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/com_wrapper.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/vocabulary.h"

namespace sql = Zantor::Sql;

namespace {

using ServerObject = Zantor::ComWrapper<TTestServerCursor, Korrin::IServerCursor, Korrin::IID_IServerCursor>;

template <class T>
T Stored(const uint8_t* data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// The value of one column through the method of its type.
HRESULT PushValue(Korrin::IFetchCallback* callback, uint16_t index, int32_t type, const uint8_t* data) {
  switch (type) {
    case sql::kTypeBool:
      return callback->Bool(index, data[0]);
    case sql::kTypeUInt8:
      return callback->UInt8(index, data[0]);
    case sql::kTypeUInt16:
      return callback->UInt16(index, Stored<uint16_t>(data));
    case sql::kTypeInt16:
      return callback->Int16(index, Stored<int16_t>(data));
    case sql::kTypeUInt32:
      return callback->UInt32(index, Stored<uint32_t>(data));
    case sql::kTypeInt32:
      return callback->Int32(index, Stored<int32_t>(data));
    case sql::kTypeInt64:
      return callback->Int64(index, Stored<int64_t>(data));
    case sql::kTypeFloat:
      return callback->Float(index, Stored<float>(data));
    case sql::kTypeDouble:
      return callback->Double(index, Stored<double>(data));
    case sql::kTypeDateTime: {
      const auto value = Stored<Zantor::TZantorDateTime>(data);
      return callback->DateTime(index, &value);
    }
    case sql::kTypeString: {
      std::u16string text(Stored<uint16_t>(data), u'\0');
      if (!text.empty()) std::memcpy(text.data(), data + sizeof(uint16_t), text.size() * sizeof(char16_t));
      return callback->String(index, static_cast<int32_t>(text.size()), text.data());
    }
    case sql::kTypeVector: {
      std::vector<int64_t> values(Stored<uint32_t>(data));
      if (!values.empty()) std::memcpy(values.data(), data + sizeof(uint32_t), values.size() * sizeof(int64_t));
      return callback->Int64Vector(index, static_cast<int32_t>(values.size()), values.data());
    }
    case sql::kTypeBlob: {
      const auto blob = Stored<TZbkBlobDesc>(data);
      std::vector<uint8_t> bytes(blob.length);
      for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(0xB0 + k);
      return callback->Blob(index, static_cast<int32_t>(bytes.size()), bytes.data());
    }
    default:
      return E_INVALIDARG;
  }
}

// A row's bookmark of the given tables (at most 16).
sql::TSQLBookmark BookmarkOf(int32_t table_count, const Korrin::TSQLBookmarkEntry* tables) {
  sql::TSQLBookmark bookmark = sql::TSQLBookmark::Empty();
  if (table_count > 0 && table_count <= sql::TSQLBookmark::kMaxTables && tables != nullptr) {
    bookmark.SetTables(table_count, tables);
  }
  bookmark.position = 0;
  return bookmark;
}

}  // namespace

Korrin::IServerCursor* TTestServerCursor::Create(sql::CSQLSession* session) {
  auto* object = new ServerObject(session);
  object->AddRef();
  return object;
}

HRESULT TTestServerCursor::PushRow(Korrin::IFetchCallback* callback, sql::CResultColumns columns,
                                   const sql::TSQLBookmark& bookmark, bool& stop) {
  std::vector<Korrin::TSQLBookmarkEntry> tables(bookmark.entries, bookmark.entries + bookmark.table_count);
  for (int32_t k = 0; k < extra_tables.load() && !tables.empty(); ++k) tables.push_back(tables.back());
  HRESULT result = callback->BeginRecord(0, static_cast<int32_t>(tables.size()), tables.data());
  if (result < 0) return result;
  uint16_t index = 0;
  for (sql::CResultColumns column = columns; *column != nullptr; ++column, ++index) {
    const sql::CResultColumn& field = **column;
    const uint8_t* data = field.Buffer->FieldData(field.FieldIndex);
    if (data == nullptr) continue;
    result = PushValue(callback, index, field.Type, data);
    if (result < 0) return result;
  }
  VARIANT_BOOL end = VARIANT_FALSE;
  result = callback->EndRecord(0, &end);
  stop = end != VARIANT_FALSE;
  return result;
}

HRESULT TTestServerCursor::Push(Korrin::IFetchCallback* callback, int32_t step, int64_t* position,
                                sql::CResultColumns columns, const sql::TSQLBookmark& bookmark) {
  sql::TSQLBookmark current = bookmark;
  while (columns != nullptr && *position == 0) {
    bool stop = false;
    const HRESULT result = PushRow(callback, columns, current, stop);
    if (result < 0) return result;
    if (stop) return S_OK;
    int32_t count = step;
    sql::TSqlError error;
    if (!session_->Fetch(sql::CSQLSession::kFetchCurrent, count, *position, columns, nullptr, error, current)) {
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT TTestServerCursor::Fetch(int32_t mode, int32_t, Korrin::IFetchCallback* callback, int32_t direction,
                                 int64_t* position) {
  calls.fetch_add(1);
  if (fail_with.load() < 0) return fail_with.load();
  if (callback == nullptr || position == nullptr) return E_POINTER;
  int32_t count = direction;
  sql::CResultColumns columns = nullptr;
  sql::TSqlError error;
  sql::TSQLBookmark bookmark;
  if (!session_->Fetch(mode, count, *position, columns, nullptr, error, bookmark)) return E_FAIL;
  return Push(callback, direction < 0 ? -1 : 1, position, columns, bookmark);
}

HRESULT TTestServerCursor::LocateBookmark(int32_t mode, int32_t, Korrin::IFetchCallback* callback,
                                          int32_t table_count, const Korrin::TSQLBookmarkEntry* tables, int32_t step,
                                          int64_t* position) {
  calls.fetch_add(1);
  if (fail_with.load() < 0) return fail_with.load();
  if (callback == nullptr || position == nullptr) return E_POINTER;
  bool found = false;
  sql::CResultColumns columns = nullptr;
  sql::TSqlError error;
  sql::TSQLBookmark bookmark;
  if (!session_->LocateBookmark(mode, BookmarkOf(table_count, tables), step, *position, found, columns, nullptr,
                                error, bookmark)) {
    return E_FAIL;
  }
  if (!found) {
    *position = -3;
    return S_OK;
  }
  return Push(callback, step, position, columns, bookmark);
}

HRESULT TTestServerCursor::LocateWhere(int32_t mode, int32_t, Korrin::IFetchCallback* callback, int32_t table_count,
                                       const Korrin::TSQLBookmarkEntry* tables, const char16_t* condition,
                                       int64_t* position) {
  calls.fetch_add(1);
  if (fail_with.load() < 0) return fail_with.load();
  if (callback == nullptr || position == nullptr || condition == nullptr) return E_POINTER;
  const sql::TSQLBookmark start = BookmarkOf(table_count, tables);
  bool found = false;
  sql::CResultColumns columns = nullptr;
  sql::TSqlError error;
  sql::TSQLBookmark bookmark;
  const std::string text = Zantor::WideToUtf8(condition);
  if (!session_->Catalog->LocateWhere(*session_, mode, text.c_str(), *position, found, columns, nullptr, error,
                                      bookmark, table_count > 0 ? &start : nullptr)) {
    return E_FAIL;
  }
  if (!found) {
    *position = -3;
    return S_OK;
  }
  return Push(callback, mode == 1 || mode == 3 ? -1 : 1, position, columns, bookmark);
}
