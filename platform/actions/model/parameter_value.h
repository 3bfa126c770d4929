#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/dataset_records.h"

// One typed value of an action parameter. Setters reset the whole value
// first; getters convert where the type allows it and otherwise return false
// and leave their output alone. Two caches (the ANSI text, the DataSet
// records) are handed out by pointer and stay valid until the value changes,
// and so are the converted numbers; each has its own lock so that concurrent
// readers of one value are safe.
// Writers must not run beside readers.

namespace PlxPLC {

// Frees the record's BSTR, stores a copy of the text, type 5 and code 0.
void SetValueRecordText(TPlxValueRecord& record, std::u16string_view text);

// The parts of a value that a restore from event data sets one by one.
struct TPlxValueParts {
  int32_t int32 = 0;
  int64_t int64 = 0;
  double number = 0.0;
  TPlxGuid guid{};
  std::u16string text;
};

class TPlxParameterValue {
 public:
  explicit TPlxParameterValue(int32_t enum_type = 0) { Clear(enum_type); }
  TPlxParameterValue(const TPlxParameterValue& other);
  TPlxParameterValue& operator=(const TPlxParameterValue& other);

  // Type 0, numbers, GUID and text zero, the given enumeration type code.
  void Clear(int32_t enum_type = 0);

  int32_t Type() const { return type_; }
  int32_t EnumType() const { return enum_type_; }

  void SetBool(bool value);
  // Keeps the byte as it is (0 or 1 from a C bool).
  void SetBoolByte(uint8_t value);
  // Keeps the whole stored word (what the binary form carries).
  void SetBoolWord(int32_t value);
  void SetInt32(int32_t value, int32_t enum_type = 0);
  void SetInt64(int64_t value);
  void SetDouble(double value);
  // A null text stores an empty one.
  void SetString(const char16_t* text);
  void SetString(std::u16string_view text);
  void SetDateTime(const Zantor::TZantorDateTime& value);
  void SetGuid(const TPlxGuid& value);
  // A null name pointer stores an empty name.
  void SetEventType(const TEventTypeID& value);
  void SetMediaChannel(const TMediaChannelID& value);
  void SetResource(const TResourceID& value);
  void SetRect(const TPlcRect& value);
  void SetDataSet(const TPlcDataSetRecord* records, int32_t count);
  // The records' stored text as it stands.
  void SetDataSetText(std::u16string_view stored);
  // A type without value bytes (0, or outside 1 to 12), as a stored form carries it.
  void SetTypeOnly(int32_t type);
  // Setters reset the code; the stored forms give it back with every type.
  void SetEnumType(int32_t enum_type) { enum_type_ = enum_type; }

  bool AsBool(bool& out) const;
  bool AsInt32(int32_t& out) const;
  bool AsInt64(int64_t& out) const;
  bool AsDouble(double& out) const;
  bool AsText(std::u16string& out) const;
  // Points into the value's cache.
  bool AsTextA(const char*& out) const;
  // The wide text of AsText by pointer: the text field for the types whose
  // text it is, else the text kept beside the ANSI cache; valid until the
  // value changes.
  bool AsTextW(const char16_t*& out) const;
  // A new BSTR that the caller frees.
  bool AsBSTR(BSTR& out) const;
  bool GetDateTime(Zantor::TZantorDateTime& out) const;
  bool GetGuid(TPlxGuid& out) const;
  bool GetRect(TPlcRect& out) const;
  // Name pointers point into the value.
  bool GetEventType(TEventTypeID& out) const;
  bool GetMediaChannel(TMediaChannelID& out) const;
  bool GetResource(TResourceID& out) const;
  // The cached record array.
  bool GetDataSet(const TPlcDataSetRecord*& records, int32_t& count) const;
  // The address of the value's 8 bytes when it reads as a Rect (Rect, Int64), else null.
  const int64_t* RectBytes() const { return type_ == pvtRect || type_ == pvtInt64 ? &int64_ : nullptr; }
  // The address of a DateTime's 8 bytes, else null.
  const int64_t* DateTimeBytes() const { return type_ == pvtDateTime ? &int64_ : nullptr; }
  // The value read as int32, int64 or double, by address: the stored field
  // when the value is of that type (Bool and Int32 for int32), else the
  // converted number kept beside the value, which stays at its address while
  // the value lives; null when the value does not read so.
  const int32_t* KeptInt32() const;
  const int64_t* KeptInt64() const;
  const double* KeptDouble() const;

  // The value made of `parts` with this type and enumeration type code, as
  // they stand (nothing is converted).
  void SetParts(const TPlxValueParts& parts, int32_t type, int32_t enum_type);

  // Addresses inside the value for the event-data record, valid until the
  // value changes. The numbers are converted (AsInt32, AsInt64, AsDouble)
  // and kept in the value's own field of that kind, the type unchanged; null
  // when the value does not convert.
  const int32_t* Int32Field();
  const int64_t* Int64Field();
  const double* DoubleField();
  // The 8-byte time of GetDateTime.
  const TPlxDateTime* TimeField() const;
  // The text of AsTextW and its length in units; false when there is none.
  bool TextField(const char16_t*& text, int32_t& length) const;
  // The first (0) or last (1) eight bytes of the GUID of a Guid or Resource value, else null.
  const int64_t* GuidHalf(int half) const;

  // Converts in place; on success the enumeration type code becomes the one given.
  bool ChangeType(int32_t type, int32_t enum_type);

  // Exact comparison; values of type 0 are never equal.
  bool Equals(const TPlxParameterValue& other) const;
  // Template matching, this value being the template's.
  bool Matches(const TPlxParameterValue& other) const;

  // Fails for type 0. See TPlxValueRecord for who owns the record's BSTR.
  bool Export(TPlxValueRecord& record) const;
  // A type outside 1 to 12 gives type 0.
  void Import(const TPlxValueRecord& record);

 private:
  bool IsTextType() const;
  // Resets the value and sets the type.
  void Reset(int32_t type);

  mutable std::recursive_mutex ansi_lock_;
  mutable std::u16string ansi_source_;
  mutable std::recursive_mutex dataset_lock_;
  mutable TPlxDataSetRecords dataset_cache_;
  // Converted numbers handed out by address; written only when they change,
  // so that readers of an unchanged value never see a write.
  mutable std::mutex kept_lock_;
  mutable int32_t kept_int32_ = 0;
  mutable int64_t kept_int64_ = 0;
  mutable double kept_double_ = 0.0;
  int32_t int32_ = 0;
  int64_t int64_ = 0;
  double double_ = 0.0;
  // Aligned so that its halves can be handed out as int64 fields.
  alignas(8) TPlxGuid guid_{};
  std::u16string text_;
  int32_t type_ = pvtNone;
  int32_t enum_type_ = 0;
  mutable std::string ansi_text_;
};

}  // namespace PlxPLC
