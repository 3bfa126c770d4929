#include "framework/base/processor_dispatch.h"

#include <atomic>
#include <algorithm>
#include <cstring>

#include "framework/base/crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#define ZANTOR_X86 1
#include <immintrin.h>
#endif

namespace Zantor {

namespace {

// --- portable versions ---------------------------------------------------

const uint8_t* FindPattern3Portable(const void* data, size_t length, uint32_t pattern) {
  const auto* p = static_cast<const uint8_t*>(data);
  const uint8_t b0 = uint8_t(pattern), b1 = uint8_t(pattern >> 8), b2 = uint8_t(pattern >> 16);
  while (length > 2) {
    const auto* hit = static_cast<const uint8_t*>(std::memchr(p, b0, length - 2));
    if (hit == nullptr) return nullptr;
    if (hit[1] == b1 && hit[2] == b2) return hit;
    length -= size_t(hit - p) + 1;
    p = hit + 1;
  }
  return nullptr;
}

const uint8_t* FindPattern4Portable(const void* data, size_t length, uint32_t pattern) {
  const auto* p = static_cast<const uint8_t*>(data);
  const uint8_t b0 = uint8_t(pattern), b1 = uint8_t(pattern >> 8), b2 = uint8_t(pattern >> 16),
                b3 = uint8_t(pattern >> 24);
  while (length > 3) {
    const auto* hit = static_cast<const uint8_t*>(std::memchr(p, b0, length - 3));
    if (hit == nullptr) return nullptr;
    if (hit[1] == b1 && hit[2] == b2 && hit[3] == b3) return hit;
    length -= size_t(hit - p) + 1;
    p = hit + 1;
  }
  return nullptr;
}

uint32_t Crc32cPortable(const void* data, size_t length, uint32_t crc) {
  return Crc32cSliced(data, length, crc);
}

#ifdef ZANTOR_X86

// Bytes until the destination is 16-byte aligned, then non-temporal 16-byte
// stores, the rest byte-wise, then a store fence. Returns the bytes copied
// by the head; the caller copies the 16-byte units.
size_t CopyHead(uint8_t*& d, const uint8_t*& s, size_t length) {
  const size_t head = std::min(length, size_t(-reinterpret_cast<uintptr_t>(d) & 15));
  for (size_t i = 0; i < head; ++i) *d++ = *s++;
  return length - head;
}

void CopyTail(uint8_t* d, const uint8_t* s, size_t length) {
  while (length-- > 0) *d++ = *s++;
  _mm_sfence();
}

void CopyPortable(void* destination, const void* source, size_t length) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  length = CopyHead(d, s, length);
  for (; length >= 16; length -= 16, d += 16, s += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  }
  CopyTail(d, s, length);
}

// Streaming loads where the source is aligned too.
__attribute__((target("sse4.1"))) void CopySse41(void* destination, const void* source, size_t length) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  length = CopyHead(d, s, length);
  if ((reinterpret_cast<uintptr_t>(s) & 15) == 0) {
    for (; length >= 16; length -= 16, d += 16, s += 16) {
      __m128i* from = reinterpret_cast<__m128i*>(const_cast<uint8_t*>(s));
      _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_stream_load_si128(from));
    }
  } else {
    for (; length >= 16; length -= 16, d += 16, s += 16) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    }
  }
  CopyTail(d, s, length);
}

// 16 start positions per step; a load never reaches past the data's end.
template <int kBytes>
__attribute__((target("sse4.1"))) const uint8_t* FindPatternSse41(const void* data, size_t length,
                                                                    uint32_t pattern) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t pos = 0;
  if (length >= 16 + kBytes - 1) {
    __m128i bytes[kBytes];
    for (int i = 0; i < kBytes; ++i) bytes[i] = _mm_set1_epi8(char(pattern >> (8 * i)));
    for (; pos + 16 + kBytes - 1 <= length; pos += 16) {
      __m128i match = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos)), bytes[0]);
      for (int i = 1; i < kBytes; ++i) {
        match = _mm_and_si128(
            match, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos + i)), bytes[i]));
      }
      const int mask = _mm_movemask_epi8(match);
      if (mask != 0) return p + pos + __builtin_ctz(unsigned(mask));
    }
  }
  return kBytes == 3 ? FindPattern3Portable(p + pos, length - pos, pattern)
                     : FindPattern4Portable(p + pos, length - pos, pattern);
}

const uint8_t* FindPattern3Sse41(const void* data, size_t length, uint32_t pattern) {
  return FindPatternSse41<3>(data, length, pattern);
}

const uint8_t* FindPattern4Sse41(const void* data, size_t length, uint32_t pattern) {
  return FindPatternSse41<4>(data, length, pattern);
}

__attribute__((target("sse4.2"))) uint32_t Crc32cSse42(const void* data, size_t length, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
#ifdef __x86_64__
  uint64_t value = crc;
  for (; length >= 16; length -= 16, p += 16) {
    uint64_t w[2];
    std::memcpy(w, p, 16);
    value = _mm_crc32_u64(value, w[0]);
    value = _mm_crc32_u64(value, w[1]);
  }
  crc = uint32_t(value);
#else
  for (; length >= 16; length -= 16, p += 16) {
    uint32_t w[4];
    std::memcpy(w, p, 16);
    for (uint32_t word : w) crc = _mm_crc32_u32(crc, word);
  }
#endif
  while (length-- > 0) crc = _mm_crc32_u8(crc, *p++);
  return crc;
}

#else

void CopyPortable(void* destination, const void* source, size_t length) {
  std::memcpy(destination, source, length);
}

#endif

const ProcessorRoutines::RoutineSet kPortable = {FindPattern3Portable, FindPattern4Portable, CopyPortable,
                                                 CopyPortable, Crc32cPortable};

struct Pointers {
  std::atomic<ProcessorRoutines::FindPatternRoutine> find_pattern3{FindPattern3Portable};
  std::atomic<ProcessorRoutines::FindPatternRoutine> find_pattern4{FindPattern4Portable};
  std::atomic<ProcessorRoutines::CopyRoutine> copy{CopyPortable};
  std::atomic<ProcessorRoutines::CopyRoutine> copy_aligned{CopyPortable};
  std::atomic<ProcessorRoutines::Crc32cRoutine> crc32c{Crc32cPortable};
};

// Constant-initialised, so calls made by other static initialisers find the
// portable versions.
constinit Pointers g_pointers;

const int g_dispatch_initialised = InitProcessorDispatch();

}  // namespace

namespace ProcessorRoutines {

bool HasSse41() {
#ifdef ZANTOR_X86
  return __builtin_cpu_supports("sse4.1");
#else
  return false;
#endif
}

bool HasSse42() {
#ifdef ZANTOR_X86
  return __builtin_cpu_supports("sse4.2");
#else
  return false;
#endif
}

const RoutineSet& Portable() {
  return kPortable;
}

const RoutineSet& Accelerated() {
  static const RoutineSet set = [] {
    RoutineSet s = kPortable;
#ifdef ZANTOR_X86
    if (HasSse41()) {
      s.find_pattern3 = FindPattern3Sse41;
      s.find_pattern4 = FindPattern4Sse41;
      s.copy = CopySse41;
      s.copy_aligned = CopySse41;
    }
    if (HasSse42()) s.crc32c = Crc32cSse42;
#endif
    return s;
  }();
  return set;
}

}  // namespace ProcessorRoutines

int InitProcessorDispatch() {
#ifdef ZANTOR_X86
  __builtin_cpu_init();
#endif
  const ProcessorRoutines::RoutineSet& set = ProcessorRoutines::Accelerated();
  g_pointers.find_pattern3.exchange(set.find_pattern3);
  g_pointers.find_pattern4.exchange(set.find_pattern4);
  g_pointers.copy.exchange(set.copy);
  g_pointers.copy_aligned.exchange(set.copy_aligned);
  g_pointers.crc32c.exchange(set.crc32c);
  (void)g_dispatch_initialised;
  return 1;
}

const uint8_t* FindPattern3(const void* data, size_t length, uint32_t pattern) {
  return g_pointers.find_pattern3.load(std::memory_order_relaxed)(data, length, pattern);
}

const uint8_t* FindPattern4(const void* data, size_t length, uint32_t pattern) {
  return g_pointers.find_pattern4.load(std::memory_order_relaxed)(data, length, pattern);
}

uint32_t Crc32c(const void* data, size_t length, uint32_t crc) {
  return g_pointers.crc32c.load(std::memory_order_relaxed)(data, length, crc);
}

void StreamCopy(void* destination, const void* source, size_t length) {
  g_pointers.copy.load(std::memory_order_relaxed)(destination, source, length);
}

void StreamCopyAligned(void* destination, const void* source, size_t length) {
  g_pointers.copy_aligned.load(std::memory_order_relaxed)(destination, source, length);
}

const uint8_t* FindStartCode(const void* data, size_t length) {
  return FindPattern3(data, length, 0x010000u);
}

const uint8_t* FindPattern(const void* data, size_t length, const void* pattern, size_t k) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto* pat = static_cast<const uint8_t*>(pattern);
  if (k == 0 || p == nullptr || pat == nullptr) return nullptr;
  if (k == 1) return static_cast<const uint8_t*>(std::memchr(p, pat[0], length));
  if (k == 2) {
    for (size_t i = 0; i + 1 < length; ++i) {
      if (p[i] == pat[0] && p[i + 1] == pat[1]) return p + i;
    }
    return nullptr;
  }
  if (k == 3) return FindPattern3(p, length, uint32_t(pat[0]) | uint32_t(pat[1]) << 8 | uint32_t(pat[2]) << 16);
  uint32_t first4;
  std::memcpy(&first4, pat, 4);  // little-endian: first byte lowest
  if (k == 4) return FindPattern4(p, length, first4);
  const uint8_t* end = p + length;
  const uint8_t* from = p;
  while (from < end) {
    const uint8_t* candidate = FindPattern4(from, size_t(end - from), first4);
    if (candidate == nullptr || size_t(end - candidate) < k) return nullptr;
    if (std::memcmp(candidate + 4, pat + 4, k - 4) == 0) return candidate;
    from = candidate + 1;
  }
  return nullptr;
}

}  // namespace Zantor
