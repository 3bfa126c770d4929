#include "base/basic_string.h"

#include "base/debug_out.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <strings.h>

namespace {

// Largest length a record can be made for without overflowing int32.
constexpr int kMaxLength = 0x7FFFFF00;

int TextLength(const char* text) {
  if (text == nullptr) return 0;
  const size_t n = std::strlen(text);
  if (n > static_cast<size_t>(kMaxLength)) throw std::length_error("CBasicString: text too long");
  return static_cast<int>(n);
}

}  // namespace

CBasicString::Record* CBasicString::EmptyRecord() {
  static Record empty{{0}, 0, 0, {0}};
  return &empty;
}

CBasicString::Record* CBasicString::NewRecord(int length) {
  if (length < 0 || length > kMaxLength) throw std::length_error("CBasicString: text too long");
  const int capacity = CapacityFor(length);
  void* memory = std::malloc(offsetof(Record, text) + static_cast<size_t>(capacity) + 1);
  if (memory == nullptr) throw std::bad_alloc();
  Record* record = static_cast<Record*>(memory);
  new (&record->refs) std::atomic<int32_t>(1);
  record->capacity = capacity;
  record->length = 0;
  record->text[0] = '\0';
  return record;
}

CBasicString::CBasicString() : m_record(EmptyRecord()) {}

CBasicString::CBasicString(const char* text) : m_record(EmptyRecord()) { SetText(text); }

CBasicString::CBasicString(const CBasicString& other) : m_record(other.m_record) {
  if (m_record != EmptyRecord()) m_record->refs.fetch_add(1, std::memory_order_relaxed);
}

CBasicString::CBasicString(CBasicString&& other) noexcept : m_record(other.m_record) {
  other.m_record = EmptyRecord();
}

CBasicString::~CBasicString() {
  try {
    ReleaseRecord();
  } catch (...) {
    DebugOutError("UNHANDLED EXCEPTION ~CBasicString");
  }
}

void CBasicString::ReleaseRecord() {
  Record* record = m_record;
  m_record = EmptyRecord();
  if (record == EmptyRecord()) return;
  if (record->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    record->refs.~atomic();
    std::free(record);
  }
}

void CBasicString::MakeWritable() {
  if (m_record == EmptyRecord() || m_record->refs.load(std::memory_order_acquire) < 2) return;
  Record* copy = NewRecord(m_record->length);
  std::memcpy(copy->text, m_record->text, static_cast<size_t>(m_record->length) + 1);
  copy->length = m_record->length;
  ReleaseRecord();
  m_record = copy;
}

int CBasicString::RefCount() const {
  return m_record == EmptyRecord() ? 0 : m_record->refs.load(std::memory_order_relaxed);
}

int CBasicString::SetText(const char* text) {
  const int n = TextLength(text);
  if (n == 0) {
    ReleaseRecord();
    return 0;
  }
  const bool own = m_record != EmptyRecord() && m_record->refs.load(std::memory_order_acquire) == 1;
  if (!own || m_record->capacity < n) {
    // Copy before releasing: the text may lie inside the old record.
    Record* fresh = NewRecord(n);
    std::memcpy(fresh->text, text, static_cast<size_t>(n));
    ReleaseRecord();
    m_record = fresh;
  } else {
    std::memmove(m_record->text, text, static_cast<size_t>(n));
  }
  m_record->length = n;
  m_record->text[n] = '\0';
  return n;
}

CBasicString& CBasicString::Assign(const char* text) {
  SetText(text);
  return *this;
}

CBasicString& CBasicString::operator=(const CBasicString& other) {
  if (this == &other || m_record == other.m_record) return *this;
  Record* record = other.m_record;
  if (record != EmptyRecord()) record->refs.fetch_add(1, std::memory_order_relaxed);
  ReleaseRecord();
  m_record = record;
  return *this;
}

CBasicString& CBasicString::operator=(CBasicString&& other) noexcept {
  if (this != &other) {
    ReleaseRecord();
    m_record = other.m_record;
    other.m_record = EmptyRecord();
  }
  return *this;
}

CBasicString& CBasicString::Append(const char* text, int length) {
  if (text == nullptr || length <= 0) return *this;
  const int n = m_record->length;
  if (length > kMaxLength - n) throw std::length_error("CBasicString: text too long");
  MakeWritable();
  if (m_record->capacity < n + length) {
    Record* fresh = NewRecord(n + length);
    std::memcpy(fresh->text, m_record->text, static_cast<size_t>(n));
    std::memcpy(fresh->text + n, text, static_cast<size_t>(length));
    ReleaseRecord();
    m_record = fresh;
  } else {
    std::memmove(m_record->text + n, text, static_cast<size_t>(length));
  }
  m_record->length = n + length;
  m_record->text[n + length] = '\0';
  return *this;
}

CBasicString& CBasicString::operator+=(const char* text) { return Append(text, TextLength(text)); }

CBasicString& CBasicString::operator+=(const CBasicString& other) {
  // Keep the other's record alive while this one may be replaced (s += s).
  const CBasicString keep(other);
  return Append(keep.Text(), keep.Length());
}

bool CBasicString::Equals(const char* text) const {
  return std::strcmp(m_record->text, text == nullptr ? "" : text) == 0;
}

bool CBasicString::Equals(const CBasicString& other) const {
  if (m_record == other.m_record) return true;
  return m_record->length == other.m_record->length &&
         std::memcmp(m_record->text, other.m_record->text, static_cast<size_t>(m_record->length)) == 0;
}

bool CBasicString::EqualsNoCase(const char* text) const {
  return strcasecmp(m_record->text, text == nullptr ? "" : text) == 0;
}

bool CBasicString::EqualsNoCase(const CBasicString& other) const {
  return m_record->length == other.m_record->length &&
         strncasecmp(m_record->text, other.m_record->text, static_cast<size_t>(m_record->length)) == 0;
}

CBasicString operator+(const CBasicString& left, const char* right) {
  CBasicString result(left);
  result += right;
  return result;
}

int ReplaceChar(char* text, char character, char replacement) {
  if (text == nullptr) return 0;
  int count = 0;
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == character) {
      *p = replacement;
      ++count;
    }
  }
  return count;
}
