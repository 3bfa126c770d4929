#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/dataset_records.h"

// Text forms of single values, the parameter key and the number readers.

namespace PlxPLC {

// The name lower-cased unit by unit (simple one-to-one mapping, surrogates
// unchanged), so its length never changes. Keys compare code unit by code unit.
std::u16string MakeParameterKey(std::u16string_view name);

// Leading blanks, a sign, the leading decimal digits; saturated at the type's limits.
int32_t ReadInt32Text(std::string_view text);
int64_t ReadInt64Text(std::string_view text);
// strtod in the C locale; 0.0 without a number.
double ReadDoubleText(const std::string& text);
// Truncated toward zero, saturated at the limits; NaN gives 0.
int32_t DoubleToInt32(double value);
int64_t DoubleToInt64(double value);

// Six significant digits: fixed notation from 0.1 to below one million with a
// written point kept ("2.", "0.5", "123457"), exponent notation otherwise
// ("1.23457e+06", "5.e-02"); "nan", "inf", "-inf".
std::u16string DoubleToText(double value);

// "{1, 2, 3, 4}": a Rect value's own text.
std::u16string RectValueText(const TPlcRect& rect);
// "{ 1, 2, 3, 4 }": the Rect of the XML form.
std::u16string RectToText(const TPlcRect& rect);

// Stored form: "1 2 3 4 5 'a', 6 7 8 9 10 'b'".
// Bracketed form: { { 1, 2, 3, 4, 5, "a" }, { 6, 7, 8, 9, 10, "b" } }.
enum class TDataSetTextForm { Stored, Bracketed };
std::u16string DataSetToText(const TPlcDataSetRecord* records, size_t count, TDataSetTextForm form);
// The records read in front of the first one that does not parse.
TPlxDataSetRecords DataSetFromText(std::u16string_view text, TDataSetTextForm form);

// Value texts of the XML property form.
std::u16string WideStringPropertyText(std::u16string_view text);       // "text"
std::u16string EventTypePropertyText(const TEventTypeID& event_type);  // { 12, "name" }
std::u16string ResourcePropertyText(const TResourceID& resource);      // { "guid", "name" }

}  // namespace PlxPLC
