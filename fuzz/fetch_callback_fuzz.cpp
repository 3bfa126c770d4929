// Rows an SQL server pushes through the fetch callback into a local
// transfer's result. Byte 0: bits 0-1 the fetch kind (3: LocateWhere), bit 2
// a failing server result, bits 3-7 the MaxRecords. Then the calls, each an
// op byte (op % 20) and its arguments from the following bytes (missing
// bytes read as 0): BeginRecord (a table count, 12 bytes per table),
// EndRecord, the nine fixed values (uint16 index, the value), Unused,
// DateTime, String, Blob and Int64Vector (index, a count byte, the units,
// bytes or values), DeferredValue, FillDeferredValue (a byte choosing a
// header handed out or a raw int32, a count byte, the values), the server's
// position byte, and calls with missing pointers. Every transfer ends or
// raises a buffer error, the bookmark table limit or the server's error; a
// finished one holds the answer flag, its status and one record per ended
// row, and every filled header points at its values inside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/com_wrapper.h"
#include "framework/comm/command_result.h"
#include "platform/dbi/data/abort_handler.h"
#include "platform/dbi/data/engine_access.h"
#include "platform/dbi/data/local_fetch.h"
#include "platform/dbi/data/testing/generated_table.h"
#include "platform/dbi/data/testing/test_sql_access.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  template <class T>
  T Value() {
    T value{};
    uint8_t bytes[sizeof(T)] = {};
    for (uint8_t& byte : bytes) byte = Byte();
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  template <class T>
  std::vector<T> Values(size_t count) {
    std::vector<T> values(count);
    for (T& value : values) value = Value<T>();
    return values;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Filled {
  uint32_t header;
  uint32_t count;
};

// Replays the input's calls on the callback at the first call of the driver.
class ReplayingServer : public Korrin::IServerCursor {
 public:
  virtual ~ReplayingServer() = default;

  HRESULT Fetch(int32_t, int32_t, Korrin::IFetchCallback* callback, int32_t, int64_t* position) override {
    return Replay(callback, position);
  }
  HRESULT LocateBookmark(int32_t, int32_t, Korrin::IFetchCallback* callback, int32_t, const Korrin::TSQLBookmarkEntry*,
                         int32_t, int64_t* position) override {
    return Replay(callback, position);
  }
  HRESULT LocateWhere(int32_t, int32_t, Korrin::IFetchCallback* callback, int32_t, const Korrin::TSQLBookmarkEntry*,
                      const char16_t*, int64_t* position) override {
    return Replay(callback, position);
  }

  Input* input = nullptr;
  HRESULT result = S_OK;
  int ended = 0;
  std::vector<Filled> filled;

 private:
  HRESULT Replay(Korrin::IFetchCallback* callback, int64_t* position) {
    Input& in = *input;
    std::vector<int32_t> deferred;
    while (in.More()) {
      const uint8_t op = in.Byte() % 20;
      const uint16_t index = op >= 2 && op <= 16 && op != 11 ? in.Value<uint16_t>() : 0;
      HRESULT answer = S_OK;
      switch (op) {
        case 0: {
          const int32_t count = in.Byte() % 20;
          const auto tables = in.Values<Korrin::TSQLBookmarkEntry>(static_cast<size_t>(count));
          answer = callback->BeginRecord(0, count, tables.data());
          break;
        }
        case 1: {
          VARIANT_BOOL stop = VARIANT_FALSE;
          answer = callback->EndRecord(0, &stop);
          if (answer == S_OK) ++ended;
          break;
        }
        case 2:
          answer = callback->Bool(index, in.Byte());
          break;
        case 3:
          answer = callback->UInt8(index, in.Byte());
          break;
        case 4:
          answer = callback->UInt16(index, in.Value<uint16_t>());
          break;
        case 5:
          answer = callback->Int16(index, in.Value<int16_t>());
          break;
        case 6:
          answer = callback->UInt32(index, in.Value<uint32_t>());
          break;
        case 7:
          answer = callback->Int32(index, in.Value<int32_t>());
          break;
        case 8:
          answer = callback->Int64(index, in.Value<int64_t>());
          break;
        case 9:
          answer = callback->Float(index, in.Value<float>());
          break;
        case 10:
          answer = callback->Double(index, in.Value<double>());
          break;
        case 11:
          answer = callback->Unused(in.Byte(), in.Byte(), in.Byte(), in.Byte(), in.Byte());
          break;
        case 12: {
          const auto value = in.Value<Zantor::TZantorDateTime>();
          answer = callback->DateTime(index, &value);
          break;
        }
        case 13: {
          const auto units = in.Values<char16_t>(in.Byte());
          answer = callback->String(index, static_cast<int32_t>(units.size()), units.data());
          break;
        }
        case 14: {
          const auto bytes = in.Values<uint8_t>(in.Byte());
          answer = callback->Blob(index, static_cast<int32_t>(bytes.size()), bytes.data());
          break;
        }
        case 15: {
          const auto values = in.Values<int64_t>(in.Byte() % 32);
          answer = callback->Int64Vector(index, static_cast<int32_t>(values.size()), values.data());
          break;
        }
        case 16: {
          int32_t header = -1;
          if (callback->DeferredValue(index, &header) == S_OK) deferred.push_back(header);
          break;
        }
        case 17: {
          const uint8_t choice = in.Byte();
          const int32_t header = !deferred.empty() && choice < 200 ? deferred[choice % deferred.size()]
                                                                   : in.Value<int32_t>();
          const auto values = in.Values<int64_t>(in.Byte() % 32);
          answer = callback->FillDeferredValue(header, static_cast<int32_t>(values.size()), values.data());
          if (answer == S_OK) filled.push_back({static_cast<uint32_t>(header), static_cast<uint32_t>(values.size())});
          break;
        }
        case 18:
          *position = static_cast<int8_t>(in.Byte());
          break;
        default:
          // Missing pointers are refused.
          if (callback->String(1, 1, nullptr) != E_POINTER || callback->EndRecord(0, nullptr) != E_POINTER ||
              callback->FillDeferredValue(0, -1, nullptr) != E_INVALIDARG) {
            abort();
          }
          break;
      }
      if (answer != S_OK && answer != E_FAIL && answer != E_INVALIDARG) abort();
    }
    return result;
  }
};

using ServerObject = Zantor::ComWrapper<ReplayingServer, Korrin::IServerCursor, Korrin::IID_IServerCursor>;

struct Engine {
  Engine() : access(new TTestSqlAccess(false)) {
    TGeneratedTable::Register(access->Catalog(), "GEN", 3, 2);
    Zantor::Sql::CResultColumns columns = nullptr;
    cursor = OpenLocalStatement(*access, "SELECT ID, I32 FROM GEN", columns);
  }
  Zantor::ReferencePointer<TTestSqlAccess> access;
  int32_t cursor = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine engine;
  if (size < 1) return 0;
  Input input(data + 1, size - 1);
  auto* server = new ServerObject;
  server->AddRef();
  server->input = &input;
  server->result = (data[0] & 4) != 0 ? E_FAIL : S_OK;
  engine.access->SetServerCursor(engine.cursor, server);

  TLocalFetchCommand command;
  command.Params.CursorId = engine.cursor;
  const uint8_t kind = data[0] & 3;
  command.Params.FetchKind = kind == 3 ? kFetchKindLocateWhere : kind;
  command.Params.Mode = kind == 0 ? 0 : 2;
  command.Params.Statement = "ID >= 0";
  command.Params.MaxRecords = data[0] >> 3;
  CSQLAbortHandler handler;
  handler.Start(-1);
  const Zantor::Buffer::PtrType result = Zantor::CreateSuccessResult();
  bool finished = true;
  try {
    RunLocalFetch(command, *engine.access, handler, *result, nullptr);
  } catch (const Zantor::ZantorException& e) {
    const std::string kind_text = e.ClassText();
    const bool known = kind_text == "Zantor::BufferException" || kind_text == "EDBISqlError" ||
                       e.Message() == "Too many bookmark tables. Implementation limit exceeded.";
    if (!known) abort();
    finished = false;
  }
  if (finished) {
    if (result->DataSize() < 9 || result->Data()[0] != 1) abort();
    int32_t count;
    std::memcpy(&count, result->Data() + 5, 4);
    if (count != server->ended) abort();
    for (const Filled& fill : server->filled) {
      uint32_t words[2];
      std::memcpy(words, result->Data() + fill.header, 8);
      if (words[0] != fill.count || uint64_t(words[1]) + 8ull * words[0] > result->DataSize()) abort();
    }
  }
  engine.access->SetServerCursor(engine.cursor, nullptr);
  server->Release();
  return 0;
}
