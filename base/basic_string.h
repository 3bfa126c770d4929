// CBasicString: one pointer to a shared, reference-counted text buffer with copy
// on write. All empty strings share one process-wide record that is never counted,
// written or freed. The text is 8-bit (UTF-8 bytes) and always NUL-terminated.
#pragma once

#include <atomic>
#include <cstdint>

class CBasicString {
 public:
  CBasicString();
  CBasicString(const char* text);  // NOLINT: converting on purpose
  CBasicString(const CBasicString& other);
  CBasicString(CBasicString&& other) noexcept;
  ~CBasicString();

  // Replace the contents with a C string (null counts as empty).
  int SetText(const char* text);           // returns the new length
  CBasicString& Assign(const char* text);  // returns the string
  CBasicString& operator=(const char* text) { return Assign(text); }
  // Share the other's record; assigning a string to itself does nothing.
  CBasicString& operator=(const CBasicString& other);
  CBasicString& operator=(CBasicString&& other) noexcept;

  // Append length bytes of text (nothing for null text or length <= 0).
  CBasicString& Append(const char* text, int length);
  CBasicString& operator+=(const char* text);
  CBasicString& operator+=(const CBasicString& other);

  bool Equals(const char* text) const;
  bool Equals(const CBasicString& other) const;
  bool NotEquals(const char* text) const { return !Equals(text); }
  bool NotEquals(const CBasicString& other) const { return !Equals(other); }
  // Without regard to ASCII letter case.
  bool EqualsNoCase(const char* text) const;
  bool EqualsNoCase(const CBasicString& other) const;
  bool NotEqualsNoCase(const char* text) const { return !EqualsNoCase(text); }
  bool NotEqualsNoCase(const CBasicString& other) const { return !EqualsNoCase(other); }
  bool operator==(const CBasicString& other) const { return Equals(other); }
  bool operator==(const char* text) const { return Equals(text); }

  const char* Text() const { return m_record->text; }
  const char* c_str() const { return m_record->text; }
  int Length() const { return m_record->length; }
  int Capacity() const { return m_record->capacity; }
  bool IsEmpty() const { return m_record->length == 0; }
  // References of the record; 0 for the shared empty record.
  int RefCount() const;
  // True when both strings use the same record.
  bool SharesRecordWith(const CBasicString& other) const { return m_record == other.m_record; }

  // Capacity of a record made for n characters: n rounded down to 16, plus 16.
  static int CapacityFor(int n) { return (n / 16) * 16 + 16; }

 private:
  struct Record {
    std::atomic<int32_t> refs;
    int32_t capacity;
    int32_t length;
    char text[1];
  };

  static Record* EmptyRecord();
  static Record* NewRecord(int length);
  void ReleaseRecord();
  void MakeWritable();

  Record* m_record;
};

CBasicString operator+(const CBasicString& left, const char* right);

// Replaces every occurrence of character in text, in place; returns how many.
int ReplaceChar(char* text, char character, char replacement);
