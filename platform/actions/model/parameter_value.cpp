/*
 * Holds one typed value and converts it to the forms callers ask for. A setter takes what it needs
 * from its input, clears the content through Reset and fills the fields its type uses; a getter
 * that does not fit the type returns false. Converted texts, records and numbers that are handed
 * out by pointer are kept in the value under locks and rewritten only when the result differs, so
 * earlier pointers survive equal reads. The setters take no lock: a value must not be changed
 * while another thread reads it.
 */
#include "platform/actions/model/parameter_value.h"

#include <array>
#include <bit>

#include "framework/base/guid.h"
#include "framework/base/text_convert.h"
#include "platform/actions/model/bstr.h"
#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

namespace {

// A null name becomes an empty text, so the record getters later give an empty name, not null.
std::u16string NameOf(const char16_t* name) { return name ? std::u16string(name) : std::u16string(); }

}  // namespace

TPlxParameterValue::TPlxParameterValue(const TPlxParameterValue& other) { *this = other; }

// The locks stay with their objects; only what they guard is copied.
TPlxParameterValue& TPlxParameterValue::operator=(const TPlxParameterValue& other) {
  if (this == &other) return *this;
  int32_ = other.int32_;
  int64_ = other.int64_;
  double_ = other.double_;
  guid_ = other.guid_;
  text_ = other.text_;
  type_ = other.type_;
  enum_type_ = other.enum_type_;
  {
    // A const reader of the other value may be refilling its kept text right now; the lock keeps
    // source and converted text a matching pair.
    std::lock_guard lock(other.ansi_lock_);
    ansi_source_ = other.ansi_source_;
    ansi_text_ = other.ansi_text_;
  }
  std::lock_guard lock(other.dataset_lock_);
  dataset_cache_ = other.dataset_cache_;
  return *this;
}

// The kept texts, records and numbers are left alone on purpose of their pointers: after Int32 7
// was read as text, SetInt64(7) yields the same text, and AsTextA returns the same buffer.
void TPlxParameterValue::Reset(int32_t type) {
  int32_ = 0;
  int64_ = 0;
  double_ = 0.0;
  guid_ = TPlxGuid{};
  text_.clear();
  type_ = type;
  enum_type_ = 0;
}

void TPlxParameterValue::Clear(int32_t enum_type) {
  Reset(pvtNone);
  enum_type_ = enum_type;
}

// The types whose text lies ready in text_; for the others a text has to be built first.
bool TPlxParameterValue::IsTextType() const {
  switch (type_) {
    case pvtWideString:
    case pvtEventType:
    case pvtMediaChannel:
    case pvtResource:
    case pvtDataSet:
      return true;
    default:
      return false;
  }
}

// Texts are copied before the reset: a caller may pass names that point into this value.

void TPlxParameterValue::SetBool(bool value) {
  Reset(pvtBool);
  int32_ = value ? 1 : 0;
}

void TPlxParameterValue::SetBoolByte(uint8_t value) { SetBoolWord(value); }

// The word is kept whole: 2 is true for AsBool, 2 for AsInt32 and "2" for AsText. SetBool stores
// only 0 or 1.
void TPlxParameterValue::SetBoolWord(int32_t value) {
  Reset(pvtBool);
  int32_ = value;
}

void TPlxParameterValue::SetInt32(int32_t value, int32_t enum_type) {
  Reset(pvtInt32);
  int32_ = value;
  enum_type_ = enum_type;
}

void TPlxParameterValue::SetInt64(int64_t value) {
  Reset(pvtInt64);
  int64_ = value;
}

void TPlxParameterValue::SetDouble(double value) {
  Reset(pvtDouble);
  double_ = value;
}

void TPlxParameterValue::SetString(const char16_t* text) {
  // A string view must not be built from a null pointer. Null gives an empty text here, while the
  // map's SetString removes the entry.
  SetString(text ? std::u16string_view(text) : std::u16string_view());
}

void TPlxParameterValue::SetString(std::u16string_view text) {
  std::u16string copy(text);
  Reset(pvtWideString);
  text_ = std::move(copy);
}

void TPlxParameterValue::SetDateTime(const Zantor::TZantorDateTime& value) {
  // The bytes go unconverted into int64_, the field that Int64 and Rect use too; this is why
  // GetDateTime and GetRect can also read an Int64.
  const auto raw = std::bit_cast<int64_t>(value);
  Reset(pvtDateTime);
  int64_ = raw;
}

void TPlxParameterValue::SetGuid(const TPlxGuid& value) {
  // Reset zeroes guid_, so a reference to this value's own guid_ would read as zeros without the
  // copy.
  const TPlxGuid copy = value;
  Reset(pvtGuid);
  guid_ = copy;
}

void TPlxParameterValue::SetEventType(const TEventTypeID& value) {
  std::u16string name = NameOf(value.name);
  const int64_t id = value.id;
  Reset(pvtEventType);
  int64_ = id;
  text_ = std::move(name);
}

// The id goes to int64_ and the number to int32_, so AsInt64 gives the id and AsInt32 the number.
void TPlxParameterValue::SetMediaChannel(const TMediaChannelID& value) {
  std::u16string name = NameOf(value.name);
  const int64_t id = value.id;
  const int32_t number = value.number;
  Reset(pvtMediaChannel);
  int64_ = id;
  int32_ = number;
  text_ = std::move(name);
}

void TPlxParameterValue::SetResource(const TResourceID& value) {
  std::u16string name = NameOf(value.name);
  const TPlxGuid id = value.id;
  Reset(pvtResource);
  guid_ = id;
  text_ = std::move(name);
}

void TPlxParameterValue::SetRect(const TPlcRect& value) {
  const auto raw = std::bit_cast<int64_t>(value);
  Reset(pvtRect);
  int64_ = raw;
}

// The records are kept as text in the Stored form, which GetDataSet parses back.
void TPlxParameterValue::SetDataSet(const TPlcDataSetRecord* records, int32_t count) {
  const size_t n = records != nullptr && count > 0 ? static_cast<size_t>(count) : 0;
  std::u16string text = DataSetToText(records, n, TDataSetTextForm::Stored);
  Reset(pvtDataSet);
  text_ = std::move(text);
}

// The text is taken unchecked and must already be in the Stored form.
void TPlxParameterValue::SetDataSetText(std::u16string_view stored) {
  std::u16string text(stored);
  Reset(pvtDataSet);
  text_ = std::move(text);
}

// Leaves a zero or empty value of that type: an Int32 made this way reads as 0.
void TPlxParameterValue::SetTypeOnly(int32_t type) { Reset(type); }

bool TPlxParameterValue::AsBool(bool& out) const {
  switch (type_) {
    case pvtBool:
    case pvtInt32:
      out = int32_ != 0;
      return true;
    case pvtInt64:
    case pvtDateTime:
      out = int64_ != 0;
      return true;
    case pvtDouble:
      out = double_ != 0.0;
      return true;
    case pvtWideString:
    case pvtEventType:
    case pvtMediaChannel:
    case pvtResource:
    case pvtDataSet:
      // Only emptiness counts, not the meaning: the text "0" is true. Guid and Rect have no truth
      // value and return false with the output untouched.
      out = !text_.empty();
      return true;
    default:
      return false;
  }
}

bool TPlxParameterValue::AsInt32(int32_t& out) const {
  switch (type_) {
    case pvtBool:
    case pvtInt32:
    case pvtMediaChannel:
      out = int32_;
      return true;
    case pvtInt64:
      // Keeps the low 32 bits without a range check: 4294967301, which is 2^32 + 5, gives 5.
      out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(int64_)));
      return true;
    case pvtDouble:
      out = DoubleToInt32(double_);
      return true;
    case pvtWideString:
      out = ReadInt32Text(Zantor::WideToUtf8(text_));
      return true;
    case pvtDateTime:
      // A time converts only to set or not set; GetDateTime gives the full value.
      out = int64_ != 0 ? 1 : 0;
      return true;
    default:
      return false;
  }
}

// Takes EventType and Rect too, which AsInt32 refuses: the id of the one, the raw 8 bytes of the
// other.
bool TPlxParameterValue::AsInt64(int64_t& out) const {
  switch (type_) {
    case pvtBool:
    case pvtInt32:
      out = int32_;
      return true;
    case pvtInt64:
    case pvtEventType:
    case pvtMediaChannel:
    case pvtRect:
      out = int64_;
      return true;
    case pvtDouble:
      out = DoubleToInt64(double_);
      return true;
    case pvtWideString:
      out = ReadInt64Text(Zantor::WideToUtf8(text_));
      return true;
    case pvtDateTime:
      out = int64_ != 0 ? 1 : 0;
      return true;
    default:
      return false;
  }
}

bool TPlxParameterValue::AsDouble(double& out) const {
  switch (type_) {
    case pvtBool:
    case pvtInt32:
      out = int32_;
      return true;
    case pvtInt64:
      // Exact up to 2^53; beyond that it rounds, so 9007199254740993 becomes 9007199254740992.
      out = static_cast<double>(int64_);
      return true;
    case pvtDouble:
      out = double_;
      return true;
    case pvtWideString:
      out = ReadDoubleText(Zantor::WideToUtf8(text_));
      return true;
    case pvtDateTime:
      out = int64_ != 0 ? 1.0 : 0.0;
      return true;
    default:
      return false;
  }
}

bool TPlxParameterValue::AsText(std::u16string& out) const {
  switch (type_) {
    case pvtBool:
    case pvtInt32:
      // A Bool gives its number, "1" rather than "true".
      out = Zantor::AnsiToWide(std::to_string(int32_));
      return true;
    case pvtInt64:
      out = Zantor::AnsiToWide(std::to_string(int64_));
      return true;
    case pvtDouble:
      out = DoubleToText(double_);
      return true;
    case pvtWideString:
    case pvtEventType:
    case pvtMediaChannel:
    case pvtResource:
    case pvtDataSet:
      out = text_;
      return true;
    case pvtDateTime: {
      Zantor::TZantorDateTime time;
      // The type was matched by the case, so the getter cannot fail and its result needs no test.
      GetDateTime(time);
      out = Zantor::AnsiToWide(time.ToText());
      return true;
    }
    case pvtGuid: {
      out = Zantor::GuidToWideString(std::bit_cast<Zantor::Guid>(guid_), false);
      return true;
    }
    case pvtRect: {
      TPlcRect rect;
      GetRect(rect);
      out = RectValueText(rect);
      return true;
    }
    default:
      return false;
  }
}

// The pointer leads to one buffer shared by all callers and lasts until a call finds a different
// text: after a change from 7 to 8 the next read replaces it.
bool TPlxParameterValue::AsTextA(const char*& out) const {
  std::lock_guard lock(ansi_lock_);
  if (IsTextType()) {
    if (text_ != ansi_source_) {
      ansi_text_ = Zantor::WideToAnsi(text_);
      ansi_source_ = text_;
    }
  } else {
    // Remade only when the text differs too, so earlier pointers stay valid.
    std::u16string text;
    // Runs with ansi_lock_ held, so AsText must not take that lock itself.
    if (!AsText(text)) return false;
    if (text != ansi_source_) {
      ansi_text_ = Zantor::WideToAnsi(text);
      ansi_source_ = std::move(text);
    }
  }
  out = ansi_text_.c_str();
  return true;
}

bool TPlxParameterValue::AsTextW(const char16_t*& out) const {
  if (IsTextType()) {
    out = text_.c_str();
    return true;
  }
  const char* ansi = nullptr;
  // Called for its side effect: it leaves the wide text in ansi_source_, which is what is handed
  // out. It takes ansi_lock_ itself, so the lock below may come only after it.
  if (!AsTextA(ansi)) return false;
  std::lock_guard lock(ansi_lock_);
  out = ansi_source_.c_str();
  return true;
}

// Makes a new BSTR at each call, while AsTextA and AsTextW lend a text kept in the value.
bool TPlxParameterValue::AsBSTR(BSTR& out) const {
  std::u16string text;
  if (!AsText(text)) return false;
  out = NewBstr(text);
  return true;
}

bool TPlxParameterValue::GetDateTime(Zantor::TZantorDateTime& out) const {
  if (type_ != pvtDateTime && type_ != pvtInt64) return false;
  out = std::bit_cast<Zantor::TZantorDateTime>(int64_);
  return true;
}

// For a Resource this is the id without its name.
bool TPlxParameterValue::GetGuid(TPlxGuid& out) const {
  if (type_ != pvtGuid && type_ != pvtResource) return false;
  out = guid_;
  return true;
}

bool TPlxParameterValue::GetRect(TPlcRect& out) const {
  if (type_ != pvtRect && type_ != pvtInt64) return false;
  out = std::bit_cast<TPlcRect>(int64_);
  return true;
}

// The name points into text_ and is good only until the value changes.
bool TPlxParameterValue::GetEventType(TEventTypeID& out) const {
  if (type_ != pvtEventType) return false;
  out.id = int64_;
  out.name = text_.c_str();
  return true;
}

bool TPlxParameterValue::GetMediaChannel(TMediaChannelID& out) const {
  if (type_ != pvtMediaChannel) return false;
  out.id = int64_;
  out.name = text_.c_str();
  out.number = int32_;
  return true;
}

bool TPlxParameterValue::GetResource(TResourceID& out) const {
  if (type_ != pvtResource) return false;
  out.id = guid_;
  out.name = text_.c_str();
  return true;
}

bool TPlxParameterValue::GetDataSet(const TPlcDataSetRecord*& records, int32_t& count) const {
  if (type_ != pvtDataSet) return false;
  std::lock_guard lock(dataset_lock_);
  TPlxDataSetRecords parsed = DataSetFromText(text_, TDataSetTextForm::Stored);
  // The text is parsed at each call, but equal records leave the kept ones in place, so repeated
  // reads of an unchanged data set give the same address.
  if (!(parsed == dataset_cache_)) dataset_cache_ = std::move(parsed);
  records = dataset_cache_.Data();
  count = static_cast<int32_t>(dataset_cache_.Count());
  return true;
}

namespace {

// Stores `value` in `kept` unless it holds it already (bit for bit).
template <class T>
const T* Keep(std::mutex& lock, T& kept, T value) {
  std::lock_guard guard(lock);
  // Comparing bits rather than values matters for doubles: a NaN never equals itself and would be
  // rewritten each time, and -0.0 equals 0.0 and would keep the wrong sign.
  if (std::bit_cast<std::array<unsigned char, sizeof(T)>>(kept) !=
      std::bit_cast<std::array<unsigned char, sizeof(T)>>(value)) {
    kept = value;
  }
  return &kept;
}

}  // namespace

// A Bool or Int32 lends its own field, so the pointer shows later changes at once. Other types
// lend a converted copy, which stays as it is until the next call; null means no conversion.
const int32_t* TPlxParameterValue::KeptInt32() const {
  if (type_ == pvtBool || type_ == pvtInt32) return &int32_;
  int32_t value;
  return AsInt32(value) ? Keep(kept_lock_, kept_int32_, value) : nullptr;
}

// Only Int64 lends its field. A DateTime also lives in int64_ but converts to 0 or 1, so it needs
// the kept copy.
const int64_t* TPlxParameterValue::KeptInt64() const {
  if (type_ == pvtInt64) return &int64_;
  int64_t value;
  return AsInt64(value) ? Keep(kept_lock_, kept_int64_, value) : nullptr;
}

// An Int32 of 3 gives the address of a kept 3.0.
const double* TPlxParameterValue::KeptDouble() const {
  if (type_ == pvtDouble) return &double_;
  double value;
  return AsDouble(value) ? Keep(kept_lock_, kept_double_, value) : nullptr;
}

}  // namespace PlxPLC
