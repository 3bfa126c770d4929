#include "platform/dbi/data/field_values.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "framework/base/date_text.h"
#include "framework/base/float_truncate.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/packet_reader.h"
#include "platform/dbi/sql/vocabulary.h"

namespace sql = Zantor::Sql;

namespace {

const char* const kTypeNames[] = {"Bool",   "UInt8",  "UInt16", "UInt32",   "Int16", "Int32",      "Int64",
                                  "Float",  "Double", "String", "DateTime", "Blob",  "Int64Vector"};

template <class T>
T Load(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// What a stored value is for the conversions: a Bool's byte, an integer
// widened to 64 bits with its signedness, a floating value widened to double.
enum class Kind { kBool, kInteger, kFloating, kDateTime, kOther };

struct Stored {
  Kind kind = Kind::kOther;
  int64_t integer = 0;
  double floating = 0;
};

Stored Inspect(const uint8_t* value, int32_t type) {
  switch (type) {
    case sql::kTypeBool:
      return {Kind::kBool, value[0]};
    case sql::kTypeUInt8:
      return {Kind::kInteger, value[0]};
    case sql::kTypeUInt16:
      return {Kind::kInteger, Load<uint16_t>(value)};
    case sql::kTypeUInt32:
      return {Kind::kInteger, Load<uint32_t>(value)};
    case sql::kTypeInt16:
      return {Kind::kInteger, Load<int16_t>(value)};
    case sql::kTypeInt32:
      return {Kind::kInteger, Load<int32_t>(value)};
    case sql::kTypeInt64:
      return {Kind::kInteger, Load<int64_t>(value)};
    case sql::kTypeFloat:
      return {Kind::kFloating, 0, Load<float>(value)};
    case sql::kTypeDouble:
      return {Kind::kFloating, 0, Load<double>(value)};
    case sql::kTypeDateTime:
      return {Kind::kDateTime, static_cast<int64_t>(Load<Zantor::TZantorDateTime>(value).UTCMilliseconds())};
    default:
      return {};
  }
}

int64_t CutToInt32(double value) { return Zantor::TruncateToInteger<int32_t>(value); }

int64_t CutToInt64(double value) { return Zantor::TruncateToInteger<int64_t>(value); }

// A conversion of the table: `from_bool` takes a Bool's byte, `from_integer`
// the widened integer, `from_floating` the widened floating value; the other
// types raise the mismatch for `method`.
template <class T, class FromBool, class FromInteger, class FromFloating>
bool Convert(const uint8_t* value, int32_t type, T& out, const char* method, FromBool from_bool,
             FromInteger from_integer, FromFloating from_floating) {
  out = T();
  if (value == nullptr) return false;
  const Stored stored = Inspect(value, type);
  switch (stored.kind) {
    case Kind::kBool:
      out = static_cast<T>(from_bool(stored.integer));
      return true;
    case Kind::kInteger:
      out = static_cast<T>(from_integer(stored.integer));
      return true;
    case Kind::kFloating:
      out = static_cast<T>(from_floating(stored.floating));
      return true;
    case Kind::kDateTime:
    case Kind::kOther:
      break;
  }
  RaiseFieldTypeMismatch(method, type);
}

int64_t IsNonZero(int64_t value) { return value != 0; }
int64_t Same(int64_t value) { return value; }

// The integer reads: a Bool as 0 or 1, an integer's low bits, a floating
// value cut by `cut` and then its low bits.
template <class T>
bool ReadInteger(const uint8_t* value, int32_t type, T& out, const char* method, int64_t (*cut)(double)) {
  return Convert(value, type, out, method, IsNonZero, Same, cut);
}

std::string Decimal(int64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

std::string Formatted(const char* format, double value) {
  char text[kFieldTextSize];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string DateTimeText(const uint8_t* value) {
  const auto time = Load<Zantor::TZantorDateTime>(value);
  char text[kFieldTextSize];
  const size_t length =
      Zantor::DateTimeToStrA(text, sizeof text, time.ToLocalSystemTime(), Zantor::dtsmFormatSlash);
  return std::string(text, length) + Zantor::BiasToStr(time.Bias(), " GMT");
}

std::string ValueText(const uint8_t* value, int32_t type, const char* method) {
  const Stored stored = Inspect(value, type);
  switch (type) {
    case sql::kTypeBool:
      return stored.integer != 0 ? "TRUE" : "FALSE";
    case sql::kTypeFloat:
      return Formatted("%.7g", stored.floating);
    case sql::kTypeDouble:
      return Formatted("%.15g", stored.floating);
    case sql::kTypeDateTime:
      return DateTimeText(value);
    case sql::kTypeBlob:
      return Decimal(Load<uint32_t>(value));
    default:
      break;
  }
  if (stored.kind == Kind::kInteger) return Decimal(stored.integer);
  RaiseFieldTypeMismatch(method, type);
}

}  // namespace

const char* FieldTypeName(int32_t type) {
  if (type < 1 || type > static_cast<int32_t>(std::size(kTypeNames))) return "Unknown";
  return kTypeNames[type - 1];
}

void RaiseFieldTypeMismatch(const char* method, int32_t type) {
  char text[256];
  std::snprintf(text, sizeof text, kTextFieldTypeMismatch, FieldTypeName(type), method);
  RaiseEDBI(text, kFieldTypeMismatch);
}

bool AsBool(const uint8_t* value, int32_t type, uint8_t& out) {
  // NaN is not 0 either.
  return Convert(value, type, out, "AsBool", Same, IsNonZero, [](double f) { return f != 0; });
}

bool AsByte(const uint8_t* value, int32_t type, uint8_t& out) {
  return ReadInteger(value, type, out, "AsByte", CutToInt32);
}

bool AsWord(const uint8_t* value, int32_t type, uint16_t& out) {
  return ReadInteger(value, type, out, "AsWord", CutToInt32);
}

bool AsDWord(const uint8_t* value, int32_t type, uint32_t& out) {
  return ReadInteger(value, type, out, "AsDWord", CutToInt64);
}

bool AsInt(const uint8_t* value, int32_t type, int32_t& out) {
  return ReadInteger(value, type, out, "AsInt", CutToInt32);
}

bool AsInt64(const uint8_t* value, int32_t type, int64_t& out) {
  if (value != nullptr && type == sql::kTypeDateTime) {
    out = Inspect(value, type).integer;
    return true;
  }
  return ReadInteger(value, type, out, "AsInt64", CutToInt64);
}

bool AsFloat(const uint8_t* value, int32_t type, double& out) {
  return Convert(value, type, out, "AsFloat", IsNonZero, [](int64_t i) { return double(i); },
                 [](double f) { return f; });
}

bool AsDateTime(const uint8_t* value, int32_t type, Zantor::TZantorDateTime& out) {
  out = Zantor::TZantorDateTime();
  if (value == nullptr) return false;
  if (type != sql::kTypeDateTime) RaiseFieldTypeMismatch("AsDateTime", type);
  out = Load<Zantor::TZantorDateTime>(value);
  return true;
}

bool StringA(const uint8_t* value, char (&out)[kFieldTextSize], int32_t type) {
  out[0] = '\0';
  if (value == nullptr) return false;
  const std::string text = ValueText(value, type, "StringA");
  const size_t length = std::min(text.size(), kFieldTextSize - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
  return true;
}

bool StringW(const uint8_t* value, char16_t (&out)[kFieldTextSize], int32_t type) {
  out[0] = u'\0';
  if (value == nullptr) return false;
  // The texts are ASCII: each character widens to one unit.
  const std::string text = ValueText(value, type, "StringW");
  const size_t length = std::min(text.size(), kFieldTextSize - 1);
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[length] = u'\0';
  return true;
}

std::string Int64VectorText(const uint8_t* value) {
  static constexpr size_t kEllipsis = 3;
  const TPlxValueData data = VectorData(value);
  const size_t count = data.Size / sizeof(int64_t);
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const std::string piece = (i == 0 ? "" : ";") + Decimal(Load<int64_t>(data.Data + i * sizeof(int64_t)));
    const bool last = i + 1 == count;
    if (text.size() + piece.size() + (last ? 0 : kEllipsis) > kVectorTextLength) {
      text += "...";
      break;
    }
    text += piece;
    if (!last && kVectorTextLength - text.size() <= 4) {
      text += "...";
      break;
    }
  }
  return text;
}
