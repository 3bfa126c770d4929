#include "base/static_string.h"

#include "base/text_cut.h"

#include <cctype>
#include <cstring>

CStaticString::CStaticString(char* buffer, int capacity)
    : m_data(buffer), m_length(0), m_capacity(capacity < 0 ? 0 : capacity) {
  m_data[0] = '\0';
  m_data[m_capacity] = '\0';
}

CStaticString::CStaticString(char* buffer, int capacity, const char* text) : CStaticString(buffer, capacity) {
  SetText(text);
}

int CStaticString::SetText(const char* text) {
  return SetText(text, text == nullptr ? 0 : static_cast<int>(std::strlen(text)));
}

int CStaticString::SetText(const char* text, int length) {
  if (text == nullptr || length < 0) length = 0;
  m_length = static_cast<int32_t>(
      CopyTextCut(m_data, static_cast<size_t>(m_capacity) + 1, text, static_cast<size_t>(length)));
  return m_length;
}

CStaticString& CStaticString::operator=(const char* text) {
  SetText(text);
  return *this;
}

CStaticString& CStaticString::operator=(const CStaticString& other) {
  if (this != &other && m_data != other.m_data) SetText(other.m_data, other.m_length);
  return *this;
}

bool CStaticString::Equals(const CStaticString& other) const {
  if (m_data == other.m_data) return true;
  return m_length == other.m_length && std::memcmp(m_data, other.m_data, static_cast<size_t>(m_length)) == 0;
}

int CStaticString::CompareNoCase(const CStaticString& other) const {
  const int32_t n = m_length < other.m_length ? m_length : other.m_length;
  for (int32_t i = 0; i < n; ++i) {
    const int a = std::tolower(static_cast<unsigned char>(m_data[i]));
    const int b = std::tolower(static_cast<unsigned char>(other.m_data[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (m_length == other.m_length) return 0;
  return m_length < other.m_length ? -1 : 1;
}

void CStaticString::AppendTo(TTextOutput& output) const {
  if (output.pos == nullptr || output.limit == nullptr || output.pos >= output.limit) return;
  const size_t room = static_cast<size_t>(output.limit - output.pos);
  output.pos += CopyTextCut(output.pos, room, m_data, static_cast<size_t>(m_length));
}
