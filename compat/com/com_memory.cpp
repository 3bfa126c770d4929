/*
 * Supplies task memory, length-prefixed strings and a per-thread apartment counter on top of
 * malloc. Task allocations pass through a countdown that can make a chosen one fail; string
 * allocations do not. A string pointer lies past its block's header, so it must go back through
 * SysFreeString and not CoTaskMemFree.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "compat/com/com.h"

// Task memory, strings and apartments.

namespace {

std::atomic<uint32_t> g_fail_countdown{0};

// True when this allocation is the one a test asked to fail.
bool AllocationFails() {
  uint32_t left = g_fail_countdown.load();
  while (left != 0) {
    // With a countdown of 3, two calls bring it to 1 and the third takes it to 0 and fails. A lost
    // race reloads left and tries again.
    if (g_fail_countdown.compare_exchange_weak(left, left - 1)) return left == 1;
  }
  return false;
}

thread_local uint32_t t_apartment_entries = 0;

// A string block: 4 bytes of padding, the byte count, the characters, a zero.
constexpr size_t kBstrHeader = 8;

}  // namespace

HALCYRA_COM_API void HalcyraComFailAllocation(uint32_t nth) { g_fail_countdown = nth; }

HALCYRA_COM_API void* CoTaskMemAlloc(size_t size) {
  if (AllocationFails()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

HALCYRA_COM_API void* CoTaskMemRealloc(void* block, size_t size) {
  // Fails before touching block, so the old block stays valid and still belongs to the caller.
  if (AllocationFails()) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

HALCYRA_COM_API void CoTaskMemFree(void* block) { std::free(block); }

HALCYRA_COM_API BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
  // Keeps the whole block size within 32 bits, so length * 2 below cannot wrap. A length of 3
  // takes 8 + 6 + 2 = 16 bytes.
  if (length > (UINT32_MAX - kBstrHeader - 2) / 2) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(kBstrHeader + size_t(length) * 2 + 2));
  if (block == nullptr) return nullptr;
  const uint32_t bytes = length * 2;
  std::memcpy(block + 4, &bytes, 4);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kBstrHeader);
  if (text != nullptr) {
    std::memcpy(chars, text, bytes);
  } else {
    std::memset(chars, 0, bytes);
  }
  chars[length] = 0;
  return chars;
}

HALCYRA_COM_API BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  uint32_t length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

HALCYRA_COM_API void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(reinterpret_cast<uint8_t*>(text) - kBstrHeader);
}

HALCYRA_COM_API uint32_t SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - 4, 4);
  return bytes;
}

HALCYRA_COM_API uint32_t SysStringLen(BSTR text) { return SysStringByteLen(text) / 2; }

HALCYRA_COM_API HRESULT CoInitializeEx(void*, uint32_t) {
  return t_apartment_entries++ == 0 ? S_OK : S_FALSE;
}

HALCYRA_COM_API void CoUninitialize() {
  // Surplus calls leave the count at 0 instead of wrapping it.
  if (t_apartment_entries > 0) --t_apartment_entries;
}
