#include "framework/base/variant_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/base/base64.h"
#include "framework/base/date_text.h"
#include "framework/base/number_text.h"
#include "framework/base/text_convert.h"

namespace Zantor::VariantText {

namespace {

using VariantExceptions::VariantStringConversionException;
using VariantExceptions::VariantStringToValueConversionException;

constexpr uint32_t kBinaryDataLineLength = 75;

// Removes the zeros at the end of the digits after the point, keeping the point.
void TrimFraction(std::string& text, size_t end) {
  const size_t point = text.find('.');
  if (point == std::string::npos || point > end) return;
  size_t last = end;
  while (last > point + 1 && text[last - 1] == '0') --last;
  text.erase(last, end - last);
}

// Text of a type whose formatting must not fail; any failure is reported as a conversion error.
template <class Make>
void Guarded(std::string& out, Make make) {
  try {
    out = make();
  } catch (const ZantorException&) {
    throw VariantStringConversionException();
  }
}

}  // namespace

std::string ShortDecimal(double value) {
  char text[349];
  if (!std::isfinite(value)) {
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }
  std::snprintf(text, sizeof text, "%.5e", value);
  const char* e = std::strchr(text, 'e');
  const int digits_before_point = std::atoi(e + 1) + 1;
  std::string out;
  if (digits_before_point >= 0 && digits_before_point <= 6) {
    std::snprintf(text, sizeof text, "%#.*f", 6 - digits_before_point, value);
    out = text;
    TrimFraction(out, out.size());
  } else {
    out = text;
    TrimFraction(out, out.find('e'));
  }
  return out;
}

int32_t ReadLong(const std::string& text) {
  const int64_t value = ReadInt64(text);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

int64_t ReadInt64(const std::string& text) {
  return std::strtoll(text.c_str(), nullptr, 10);  // saturates at the limits
}

void ToText(bool value, std::string& out) { out = value ? "1" : "0"; }
void ToText(char value, std::string& out) { out = std::to_string(int(value)); }
void ToText(unsigned char value, std::string& out) { out = std::to_string(unsigned(value)); }
void ToText(signed char value, std::string& out) { out = std::to_string(int(value)); }
void ToText(int16_t value, std::string& out) { out = std::to_string(value); }
void ToText(uint16_t value, std::string& out) { out = std::to_string(value); }
void ToText(uint32_t value, std::string& out) { out = std::to_string(value); }
void ToText(int32_t value, std::string& out) { out = std::to_string(value); }
void ToText(int64_t value, std::string& out) { out = std::to_string(value); }
void ToText(uint64_t value, std::string& out) { out = std::to_string(value); }
void ToText(VariantLong value, std::string& out) { out = std::to_string(int32_t(value)); }
void ToText(float value, std::string& out) { out = ShortDecimal(double(value)); }
void ToText(double value, std::string& out) { out = ShortDecimal(value); }
void ToText(const std::string& value, std::string& out) { out = value; }
void ToText(const std::u16string& value, std::string& out) { out = WideToUtf8(value); }

void ToText(const BinaryData& value, std::string& out) {
  out = "binarydata " + std::to_string(value.Size()) + " " +
        Base64Encode(value.Data(), value.Size(), kBinaryDataLineLength);
}

void ToText(const BlobPtr& value, std::string& out) {
  char text[64];
  std::snprintf(text, sizeof text, "blobptr %u%p", value.Size(), static_cast<void*>(value.Data()));
  out = text;
}

void ToText(const FileTime& value, std::string& out) {
  Guarded(out, [&] { return FileTimeToText(value, 0); });
}

void ToText(const TZantorDateTime& value, std::string& out) {
  Guarded(out, [&] { return value.ToText(); });
}

void ToText(const VariantReferencePointer& value, std::string& out) {
  out = value.Get() == nullptr ? "<nullref/>" : value.Get()->AsText();
}

void ToText(const Guid& value, std::string& out) {
  Guarded(out, [&] { return GuidToString(value); });
}

void FromText(bool& value, const std::string& text) { value = StringToBool(text); }
void FromText(char& value, const std::string& text) { value = char(ReadLong(text)); }
void FromText(unsigned char& value, const std::string& text) { value = static_cast<unsigned char>(ReadLong(text)); }
void FromText(signed char& value, const std::string& text) { value = static_cast<signed char>(ReadLong(text)); }
void FromText(int16_t& value, const std::string& text) { value = int16_t(ReadLong(text)); }
void FromText(uint16_t& value, const std::string& text) { value = uint16_t(ReadLong(text)); }
void FromText(uint32_t& value, const std::string& text) { value = uint32_t(ReadInt64(text)); }
void FromText(int32_t& value, const std::string& text) { value = ReadLong(text); }
void FromText(VariantLong& value, const std::string& text) { value = VariantLong(ReadLong(text)); }
void FromText(int64_t& value, const std::string& text) { value = ReadInt64(text); }
void FromText(uint64_t& value, const std::string& text) { value = uint64_t(ReadInt64(text)); }
void FromText(float& value, const std::string& text) { value = StringToFloat(text); }
void FromText(double& value, const std::string& text) { value = std::strtod(text.c_str(), nullptr); }
void FromText(std::string& value, const std::string& text) { value = text; }
void FromText(std::u16string& value, const std::string& text) { value = Utf8ToWide(text); }

// "binarydata", the size, then the Base64 text of the rest (line breaks skipped);
// at most size bytes are kept.
void FromText(BinaryData& value, const std::string& text) {
  auto refuse = [&] {
    throw VariantStringToValueConversionException("Tried to convert string to BinaryData: std::string = " + text);
  };
  auto is_blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t at = 0;
  auto word = [&] {
    while (at < text.size() && is_blank(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !is_blank(text[at])) ++at;
    return text.substr(start, at - start);
  };
  if (word() != "binarydata") refuse();
  const std::string size_text = word();
  if (size_text.empty() || size_text.find_first_not_of("0123456789") != std::string::npos) refuse();
  const uint64_t size = std::strtoull(size_text.c_str(), nullptr, 10);
  while (at < text.size() && is_blank(text[at])) ++at;
  std::vector<uint8_t> bytes;
  Base64Decode(text.substr(at), bytes);
  if (bytes.size() > size) bytes.resize(size_t(size));
  value.SetBytes(bytes.data(), uint32_t(bytes.size()));
}

// An address in a text is never turned into a blob.
void FromText(BlobPtr&, const std::string& text) {
  throw VariantStringToValueConversionException("Tried to convert string to BlobPtr: string = " + text);
}

void FromText(FileTime& value, const std::string& text) {
  FileTime read;
  try {
    read = StrToFileTime(text);
  } catch (const ZantorException&) {
    throw VariantStringConversionException();
  }
  value = read;
}

void FromText(TZantorDateTime& value, const std::string& text) {
  TZantorDateTime read;
  read.SetFromString(text);
  value = read;
}

void FromText(VariantReferencePointer&, const std::string& text) {
  throw VariantStringToValueConversionException("Tried to read VariantReferencePointer from string" + text);
}

void FromText(Guid& value, const std::string& text) {
  Guid read;
  StrToGuid(text.c_str(), read);
  value = read;
}

}  // namespace Zantor::VariantText
