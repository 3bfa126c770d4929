#pragma once

#include <cstdint>
#include <string>

#include "framework/base/variant.h"

// The text form of each stored type and its reading from text. A failing
// reading raises before it stores anything.

namespace Zantor::VariantText {

void ToText(bool value, std::string& out);
void ToText(char value, std::string& out);
void ToText(unsigned char value, std::string& out);
void ToText(signed char value, std::string& out);
void ToText(int16_t value, std::string& out);
void ToText(uint16_t value, std::string& out);
void ToText(uint32_t value, std::string& out);
void ToText(int32_t value, std::string& out);
void ToText(int64_t value, std::string& out);
void ToText(uint64_t value, std::string& out);
void ToText(float value, std::string& out);
void ToText(double value, std::string& out);
void ToText(const std::string& value, std::string& out);
void ToText(const std::u16string& value, std::string& out);
void ToText(const BinaryData& value, std::string& out);
void ToText(const BlobPtr& value, std::string& out);
void ToText(const FileTime& value, std::string& out);
void ToText(const TZantorDateTime& value, std::string& out);
void ToText(const VariantReferencePointer& value, std::string& out);
void ToText(const Guid& value, std::string& out);
void ToText(VariantLong value, std::string& out);

void FromText(bool& value, const std::string& text);
void FromText(char& value, const std::string& text);
void FromText(unsigned char& value, const std::string& text);
void FromText(signed char& value, const std::string& text);
void FromText(int16_t& value, const std::string& text);
void FromText(uint16_t& value, const std::string& text);
void FromText(uint32_t& value, const std::string& text);
void FromText(int32_t& value, const std::string& text);
void FromText(int64_t& value, const std::string& text);
void FromText(uint64_t& value, const std::string& text);
void FromText(float& value, const std::string& text);
void FromText(double& value, const std::string& text);
void FromText(std::string& value, const std::string& text);
void FromText(std::u16string& value, const std::string& text);
void FromText(BinaryData& value, const std::string& text);
void FromText(BlobPtr& value, const std::string& text);
void FromText(FileTime& value, const std::string& text);
void FromText(TZantorDateTime& value, const std::string& text);
void FromText(VariantReferencePointer& value, const std::string& text);
void FromText(Guid& value, const std::string& text);
void FromText(VariantLong& value, const std::string& text);

// Decimal reading: leading white space and a sign, stops at the first other
// character, no digits give 0, values beyond the range give its limits.
int32_t ReadLong(const std::string& text);
int64_t ReadInt64(const std::string& text);

// 6 significant digits; fixed notation when the point falls within the
// digits, else one digit, the point, the exponent; trailing fraction zeros
// removed, the point kept ("1.", "0.1", "1.23457e+06").
std::string ShortDecimal(double value);

}  // namespace Zantor::VariantText
