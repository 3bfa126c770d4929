// The eight conversions of a variant, chosen by its type code.
#include <cstring>

#include "framework/base/float_truncate.h"
#include "framework/base/number_text.h"
#include "framework/base/text_convert.h"
#include "framework/base/variant.h"
#include "framework/base/variant_text.h"

namespace Zantor {

namespace {

enum class Source { kInteger, kFloating, kString, kText };

Source SourceOf(uint8_t code) {
  if (code <= kVariantInt64 || code == kVariantLong) return Source::kInteger;
  if (code == kVariantFloat || code == kVariantDouble) return Source::kFloating;
  if (code == kVariantString) return Source::kString;
  return Source::kText;
}

template <class T>
T Stored(const Variant& value) {
  T out;
  std::memcpy(&out, value.Storage(), sizeof out);
  return out;
}

// An integer code's value, sign- or zero-extended as its type is.
int64_t Integer(const Variant& value, uint8_t code) {
  switch (code) {
    case kVariantBool: return Stored<bool>(value) ? 1 : 0;
    case kVariantChar: return Stored<char>(value);
    case kVariantUInt8: return Stored<unsigned char>(value);
    case kVariantInt8: return Stored<signed char>(value);
    case kVariantInt16: return Stored<int16_t>(value);
    case kVariantUInt16: return Stored<uint16_t>(value);
    case kVariantUInt32: return Stored<uint32_t>(value);
    case kVariantInt32:
    case kVariantLong: return Stored<int32_t>(value);
    default: return Stored<int64_t>(value);
  }
}

double Floating(const Variant& value, uint8_t code) {
  return code == kVariantFloat ? double(Stored<float>(value)) : Stored<double>(value);
}

// The text that a string-reading conversion reads: the string itself or the value's text form.
std::string SourceText(const Variant& value, Source source) {
  if (source == Source::kString) return *value.TryGet<std::string>();
  std::string text;
  value.ToText(text);
  return text;
}

}  // namespace

void Variant::ConvertToString(std::string& out) const {
  if (const auto* text = TryGet<std::string>()) {
    out = *text;
    return;
  }
  switch (TypeCode()) {
    case kVariantWString: out = WideToUtf8(*TryGet<std::u16string>()); return;
    case kVariantGuid: out = GuidToString(Stored<Guid>(*this)); return;
    default: ToText(out); return;
  }
}

std::string Variant::ConvertToString() const {
  std::string out;
  ConvertToString(out);
  return out;
}

std::u16string Variant::ConvertToWString(std::u16string& out) const {
  if (const auto* text = TryGet<std::u16string>()) {
    out = *text;
  } else {
    out = Utf8ToWide(ConvertToString());
  }
  return out;
}

std::u16string Variant::ConvertToWString() const {
  std::u16string out;
  return ConvertToWString(out);
}

bool Variant::ToBool() const {
  const uint8_t code = TypeCode();
  switch (SourceOf(code)) {
    case Source::kInteger: return Integer(*this, code) != 0;
    case Source::kFloating: return Floating(*this, code) != 0;
    default: return StringToBool(SourceText(*this, SourceOf(code)));
  }
}

uint8_t Variant::ToUInt8() const {
  const uint8_t code = TypeCode();
  switch (SourceOf(code)) {
    case Source::kInteger: return uint8_t(Integer(*this, code));
    case Source::kFloating: return uint8_t(TruncateToInteger<int32_t>(Floating(*this, code)));
    default: return uint8_t(VariantText::ReadLong(SourceText(*this, SourceOf(code))));
  }
}

uint32_t Variant::ToUInt32() const {
  const uint8_t code = TypeCode();
  switch (SourceOf(code)) {
    case Source::kInteger: return uint32_t(Integer(*this, code));
    case Source::kFloating: return TruncateToInteger<uint32_t>(Floating(*this, code));
    default: return uint32_t(VariantText::ReadInt64(SourceText(*this, SourceOf(code))));
  }
}

int32_t Variant::ToInt32() const {
  const uint8_t code = TypeCode();
  switch (SourceOf(code)) {
    case Source::kInteger: return int32_t(uint32_t(Integer(*this, code)));
    case Source::kFloating: return TruncateToInteger<int32_t>(Floating(*this, code));
    default: return VariantText::ReadLong(SourceText(*this, SourceOf(code)));
  }
}

int64_t Variant::ToInt64() const {
  const uint8_t code = TypeCode();
  switch (SourceOf(code)) {
    case Source::kInteger: return Integer(*this, code);
    case Source::kFloating: return TruncateToInteger<int64_t>(Floating(*this, code));
    default: return VariantText::ReadInt64(SourceText(*this, SourceOf(code)));
  }
}

Guid Variant::ToGuid() const {
  if (const auto* guid = TryGet<Guid>()) return *guid;
  Guid out;
  StrToGuid(SourceText(*this, TryGet<std::string>() ? Source::kString : Source::kText).c_str(), out);
  return out;
}

}  // namespace Zantor
