// The per-thread last error: one record per thread behind a pthread key whose
// destructor frees a thread's record when the thread ends.
#include <pthread.h>

#include <atomic>
#include <new>

#include "framework/base/exception.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/plx_exception.h"

namespace PlxPLC {

namespace {

pthread_key_t g_key;
std::atomic<bool> g_key_present{false};
std::atomic<size_t> g_live_records{0};

// The thread-detach step: the key's destructor, run as a thread that has a record ends.
void FreeRecord(void* record) {
  delete static_cast<TPlxActLastError*>(record);
  g_live_records.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

void AllocateLastErrorSlot() {
  if (!g_key_present.load() && pthread_key_create(&g_key, FreeRecord) == 0) g_key_present.store(true);
}

void FreeLastErrorSlot() {
  if (g_key_present.exchange(false)) pthread_key_delete(g_key);
}

TPlxActLastError* FindLastError() noexcept {
  if (!g_key_present.load(std::memory_order_acquire)) return nullptr;
  return static_cast<TPlxActLastError*>(pthread_getspecific(g_key));
}

TPlxActLastError* LastErrorSlot() noexcept {
  if (!g_key_present.load(std::memory_order_acquire)) return nullptr;
  if (auto* record = static_cast<TPlxActLastError*>(pthread_getspecific(g_key))) return record;
  auto* record = new (std::nothrow) TPlxActLastError{};
  if (record == nullptr) return nullptr;
  if (pthread_setspecific(g_key, record) != 0) {
    delete record;
    return nullptr;
  }
  g_live_records.fetch_add(1, std::memory_order_relaxed);
  return record;
}

size_t LiveLastErrorRecords() { return g_live_records.load(std::memory_order_relaxed); }

void StoreCaughtException() noexcept {
  try {
    if (TPlxActLastError* record = LastErrorSlot()) record->SetFromCurrentException();
  } catch (...) {
    // Out of memory while the texts were made: the thread's record stays as it was.
  }
}

TPlxAction& Object(PlxAction* handle) {
  if (handle == nullptr) throw PlxPLCException(u"Invalid handle", kPlxErrorInvalidHandle);
  return *static_cast<TPlxAction*>(reinterpret_cast<IPlavikMatchAction*>(handle));
}

void RaiseInvalidArgument(const char* name) { Zantor::ThrowInvalidParameter(name, "PlxActions"); }

}  // namespace PlxPLC
