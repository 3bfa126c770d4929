// The callback object of a server-served statement: each call writes into the
// cursor's result as the engine's rows are written.
#include <atomic>
#include <utility>

#include "platform/dbi/data/local_fetch.h"

using Callback = TSQLCursor::TSQLCursorFetchCallback;

namespace {

std::atomic<int64_t> g_live{0};

}  // namespace

Callback::TSQLCursorFetchCallback(TSQLCursor* cursor) : cursor_(cursor) { g_live.fetch_add(1); }

Callback::~TSQLCursorFetchCallback() { g_live.fetch_sub(1); }

int64_t Callback::LiveCount() { return g_live.load(); }

void Callback::Detach() {
  const std::lock_guard<std::mutex> guard(lock_);
  cursor_ = nullptr;
}

std::exception_ptr Callback::TakeError() {
  const std::lock_guard<std::mutex> guard(lock_);
  return std::exchange(error_, nullptr);
}

template <class Write>
HRESULT Callback::Run(Write&& write) {
  const std::lock_guard<std::mutex> guard(lock_);
  if (cursor_ == nullptr) return E_UNEXPECTED;
  try {
    return write(*cursor_);
  } catch (...) {
    if (!error_) error_ = std::current_exception();
    return E_FAIL;
  }
}

template <class T>
HRESULT Callback::Value(uint16_t index, T value) {
  return Run([&](TSQLCursor& cursor) {
    cursor.AppendValue(index, &value, sizeof value);
    return S_OK;
  });
}

HRESULT Callback::BeginRecord(int32_t, int32_t table_count, const Korrin::TSQLBookmarkEntry* tables) {
  if (table_count < 0) return E_INVALIDARG;
  if (table_count > 0 && tables == nullptr) return E_POINTER;
  return Run([&](TSQLCursor& cursor) {
    cursor.BeginRow(table_count, tables);
    return S_OK;
  });
}

HRESULT Callback::EndRecord(int32_t, VARIANT_BOOL* stop) {
  if (stop == nullptr) return E_POINTER;
  return Run([&](TSQLCursor& cursor) {
    *stop = cursor.EndRecord() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT Callback::Bool(uint16_t index, uint8_t value) { return Value(index, value); }
HRESULT Callback::UInt8(uint16_t index, uint8_t value) { return Value(index, value); }
HRESULT Callback::UInt16(uint16_t index, uint16_t value) { return Value(index, value); }
HRESULT Callback::Int16(uint16_t index, int16_t value) { return Value(index, value); }
HRESULT Callback::UInt32(uint16_t index, uint32_t value) { return Value(index, value); }
HRESULT Callback::Int32(uint16_t index, int32_t value) { return Value(index, value); }
HRESULT Callback::Int64(uint16_t index, int64_t value) { return Value(index, value); }
HRESULT Callback::Float(uint16_t index, float value) { return Value(index, value); }
HRESULT Callback::Double(uint16_t index, double value) { return Value(index, value); }

HRESULT Callback::Unused(int32_t, int32_t, int32_t, int32_t, int32_t) { return S_OK; }

HRESULT Callback::DateTime(uint16_t index, const Zantor::TZantorDateTime* value) {
  if (value == nullptr) return E_POINTER;
  return Value(index, *value);
}

HRESULT Callback::String(uint16_t index, int32_t count, const char16_t* characters) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && characters == nullptr) return E_POINTER;
  return Run([&](TSQLCursor& cursor) {
    cursor.AppendString(index, static_cast<uint32_t>(count), characters);
    return S_OK;
  });
}

HRESULT Callback::Blob(uint16_t index, int32_t size, const uint8_t* bytes) {
  if (size < 0) return E_INVALIDARG;
  if (size > 0 && bytes == nullptr) return E_POINTER;
  return Run([&](TSQLCursor& cursor) {
    cursor.AppendCounted(index, static_cast<uint32_t>(size), bytes, 1);
    return S_OK;
  });
}

HRESULT Callback::Int64Vector(uint16_t index, int32_t count, const int64_t* values) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && values == nullptr) return E_POINTER;
  return Run([&](TSQLCursor& cursor) {
    cursor.AppendCounted(index, static_cast<uint32_t>(count), values, sizeof(int64_t));
    return S_OK;
  });
}

HRESULT Callback::DeferredValue(uint16_t index, int32_t* position) {
  if (position == nullptr) return E_POINTER;
  return Run([&](TSQLCursor& cursor) {
    const uint32_t header = cursor.AppendDeferred(index);
    deferred_.insert(header);
    *position = static_cast<int32_t>(header);
    return S_OK;
  });
}

HRESULT Callback::FillDeferredValue(int32_t position, int32_t count, const int64_t* values) {
  if (count < 0) return E_INVALIDARG;
  if (count > 0 && values == nullptr) return E_POINTER;
  return Run([&](TSQLCursor& cursor) {
    const auto header = deferred_.find(static_cast<uint32_t>(position));
    if (position < 0 || header == deferred_.end()) return E_INVALIDARG;
    cursor.FillDeferred(*header, static_cast<uint32_t>(count), values);
    deferred_.erase(header);
    return S_OK;
  });
}
