#include "setup/actioneditor/plx_catalogue.h"

#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "compat/com/com.h"
#include "compat/library_loader.h"
#include "compat/utf8.h"
#include "dialogs/plavik/plx_actions_dlgs.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/action_type_lookups.h"

namespace PlxPLC {

namespace {

// The library's value types of its template records.
enum : int32_t {
  kValueBool = 1,
  kValueInt32 = 2,
  kValueInt64 = 3,
  kValueDouble = 4,
  kValueString = 5,
  kValueDateTime = 6,
  kValueGuid = 7,
  kValueEventType = 8,
  kValueMediaChannel = 9,
  kValueResource = 10,
  kValueInt16x4 = 11,
  kValueEntryList = 12,
};
constexpr int32_t kEnumerationFlag = 0x1000;
constexpr size_t kConversionBuffer = 64;
constexpr char16_t kEmptyEntryList[] = u"0 0 0 0 0 ''";

// The date-time and GUID conversions of the platform dialogs library. Its
// names are shared with the recording-product dialogs library: they are
// taken from a handle of the platform library itself.
struct TDialogConversions {
  decltype(&PlxActDlgs_ConvertStringToTZantorDateTime) StringToDateTime = nullptr;
  decltype(&PlxActDlgs_ConvertTZantorDateTimeToString) DateTimeToString = nullptr;
  decltype(&PlxActDlgs_ConvertStringToGuid) StringToGuid = nullptr;
  decltype(&PlxActDlgs_ConvertGuidToString) GuidToString = nullptr;
};

const TDialogConversions& Conversions() {
  static const TDialogConversions bound = [] {
    std::string error;
    void* library = compat::LoadLibrary("libPlxActionsDlgs.so", &error);
    if (library == nullptr) throw std::runtime_error("libPlxActionsDlgs.so: " + error);
    TDialogConversions calls;
    if (!compat::BindSymbol(library, "MrvActDlgs_ConvertStringToTZantorDateTime", calls.StringToDateTime) ||
        !compat::BindSymbol(library, "MrvActDlgs_ConvertTZantorDateTimeToString", calls.DateTimeToString) ||
        !compat::BindSymbol(library, "MrvActDlgs_ConvertStringToGuid", calls.StringToGuid) ||
        !compat::BindSymbol(library, "MrvActDlgs_ConvertGuidToString", calls.GuidToString))
      throw std::runtime_error("libPlxActionsDlgs.so lacks its conversion exports");
    return calls;
  }();
  return bound;
}

std::u16string Copy(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

template <class Record>
TPlcNameStrings NamesOf(const Record& record) {
  return {Copy(record.NameW), Copy(record.DisplayNameW), Copy(record.DescriptionW)};
}

// The records of one table: the count, then one fill of an array of that size.
template <class Record, class Count, class Fill>
std::vector<Record> ReadTable(Count count, Fill fill) {
  const int32_t n = count();
  if (n <= 0) return {};
  std::vector<Record> records(static_cast<size_t>(n));
  const int32_t filled = fill(records.data(), n);
  records.resize(static_cast<size_t>(filled < 0 ? 0 : (filled < n ? filled : n)));
  return records;
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// A decimal number from pos by the stream rules (blanks, sign, digits); pos
// after it. False, pos unchanged, when there is none or it exceeds 64 bits.
bool ReadNumber(std::u16string_view text, size_t& pos, int64_t& value) {
  size_t at = pos;
  while (at < text.size() && IsBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  const size_t digits = at;
  uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    if (magnitude > (uint64_t{1} << 63) / 10) return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(text[at] - u'0');
  }
  if (at == digits || magnitude > (uint64_t{1} << 63) - (negative ? 0 : 1)) return false;
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  pos = at;
  return true;
}

template <class T>
bool ReadNumberIn(std::u16string_view text, size_t& pos, int64_t low, int64_t high, T& out) {
  size_t at = pos;
  int64_t value = 0;
  if (!ReadNumber(text, at, value) || value < low || value > high) return false;
  out = static_cast<T>(value);
  pos = at;
  return true;
}

// The leading number of a text as an int32; false when it yields none.
bool LeadingInt32(const std::u16string& text, int32_t& out) {
  size_t pos = 0;
  return ReadNumberIn(text, pos, INT32_MIN, INT32_MAX, out);
}

[[noreturn]] void Refuse(int32_t type, const std::u16string& text) {
  TPlxPlcConversionException refusal;
  refusal.Type = type;
  refusal.Text = text;
  throw refusal;
}

std::u16string Int16x4Text(int64_t packed) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text += ' ';
    text += std::to_string(static_cast<int16_t>(static_cast<uint64_t>(packed) >> (16 * i)));
  }
  return Ascii(text);
}

void ReadInt16x4(const std::u16string& text, int64_t& packed) {
  uint64_t parts = static_cast<uint64_t>(packed);
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    int64_t number = 0;
    if (!ReadNumber(text, pos, number)) break;
    parts &= ~(uint64_t{0xFFFF} << (16 * i));
    parts |= (static_cast<uint64_t>(number) & 0xFFFF) << (16 * i);
    if (number < -32768 || number > 65535) break;
  }
  packed = static_cast<int64_t>(parts);
}

// One entry of an entry list: four 16-bit numbers, an unsigned 32-bit one and a quoted text.
struct TPlcVideoResultData {
  int16_t Numbers[4] = {};
  uint32_t Last = 0;
  std::u16string Text;  // with its quotes
};

std::u16string ParseEntryList(const std::u16string& text) {
  std::u16string output;
  std::u16string_view input(text);
  for (;;) {
    TPlcVideoResultData entry;
    size_t pos = 0;
    bool read = true;
    for (int i = 0; i < 4 && read; ++i) read = ReadNumberIn(input, pos, -32768, 65535, entry.Numbers[i]);
    if (!read || !ReadNumberIn(input, pos, 0, UINT32_MAX, entry.Last) || pos == input.size()) break;
    const size_t open = input.find(u'\'', pos);
    if (open == std::u16string_view::npos) break;
    const size_t close = input.find(u'\'', open + 1);
    if (close == std::u16string_view::npos) break;
    entry.Text = std::u16string(input.substr(open, close - open + 1));
    if (!output.empty()) output += u", ";
    std::string numbers;
    for (int16_t number : entry.Numbers) numbers += std::to_string(number) + ' ';
    numbers += std::to_string(entry.Last) + ' ';
    output += Ascii(numbers) + entry.Text;
    input = input.substr(close + 1);
    while (!input.empty() && IsBlank(input.front())) input.remove_prefix(1);
    if (input.empty() || input.front() != u',') break;
    while (!input.empty() && (input.front() == u',' || IsBlank(input.front()))) input.remove_prefix(1);
  }
  return output.empty() ? std::u16string(kEmptyEntryList) : output;
}

std::u16string DoubleText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return Ascii(text);
}

// The leading number in the stream's form: blanks, a sign, digits with a
// point, an exponent; what follows is ignored.
bool ReadDouble(const std::u16string& text, double& value) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  std::string number;
  const auto digits = [&] {
    size_t n = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at, ++n) number += static_cast<char>(text[at]);
    return n;
  };
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) number += static_cast<char>(text[at++]);
  size_t mantissa = digits();
  if (at < text.size() && text[at] == u'.') {
    number += '.';
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
    const size_t mark = at;
    const size_t kept = number.size();
    number += 'e';
    ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) number += static_cast<char>(text[at++]);
    if (digits() == 0) {
      at = mark;
      number.resize(kept);
    }
  }
  char* end = nullptr;
  const double parsed = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size()) return false;
  value = parsed;
  return true;
}

void FreeRecordText(TPlxValueRecord& record) {
  if (record.Text != nullptr) SysFreeString(record.Text);
  record.Text = nullptr;
}

void PutRecordText(TPlxValueRecord& record, const std::u16string& text) {
  FreeRecordText(record);
  record.Text = SysAllocString(text.c_str());
  if (record.Text == nullptr) throw std::bad_alloc();
}

}  // namespace

bool TPlxPlcParameterVariant::Enumerated() const {
  if (IsEnumeration) return true;
  switch (Type) {
    case kPlxInt32: case kPlxInt64: case kPlxDateTime: case kPlxAnsiString: case kPlxString: case kPlxBool:
    case kPlxGuid: case kPlxEventType: case kPlxMediaChannel: case kPlxResource: case kPlxDouble:
    case kPlxInt16x4: case kPlxEntryList:
      return false;
    default:
      return true;
  }
}

int32_t TPlxPlcParameterVariant::EnumerationCode() const {
  return IsEnumeration ? EnumType : ((Type - kPlxEnumerationBase) | kEnumerationFlag);
}

// Building.

TPlxPlcActionClassInfoList::TPlxPlcActionClassInfoList() {
  for (const auto& record : ReadTable<TPlxActionClassPlainInfo>(
           [] { return PlxAct_GetNumberOfActionClasses(); },
           [](TPlxActionClassPlainInfo* records, int32_t n) { return PlxAct_EnumerateActionClasses(records, n); }))
    Classes.push_back({record.Code, NamesOf(record)});
}

namespace {

std::vector<TPlxPlcParameterInfo> BuildParameters(int32_t actionCode) {
  const auto records = ReadTable<TPlxParameterPlainInfo>(
      [&] { return PlxAct_GetNumberOfActionParameters(actionCode); },
      [&](TPlxParameterPlainInfo* r, int32_t n) { return PlxAct_EnumerateActionParameters(r, n, actionCode); });
  // The same parameters with the library's value types and enumeration codes.
  const auto plavik = ReadTable<TPlavikParameterPlainInfo>(
      [&] { return Plavik_Action_GetNumberOfActionParameters(actionCode); },
      [&](TPlavikParameterPlainInfo* r, int32_t n) { return Plavik_Action_EnumerateActionParameters(r, n, actionCode); });
  std::vector<TPlxPlcParameterInfo> parameters;
  for (size_t i = 0; i < records.size(); ++i) {
    TPlxPlcParameterInfo parameter;
    parameter.Value.Type = records[i].TypeNumber;
    parameter.Names = NamesOf(records[i]);
    if (i < plavik.size() && plavik[i].ValueType == kValueInt32 && plavik[i].EnumType != 0) {
      parameter.Value.IsEnumeration = true;
      parameter.Value.EnumType = plavik[i].EnumType;
    }
    if (parameter.Value.Type == kPlxDateTime) {
      TPlxDateTime now{};
      if (Conversions().StringToDateTime(nullptr, 0, &now))
        parameter.Value.DateTimeValue = std::bit_cast<Zantor::TZantorDateTime>(now);
    }
    if (parameter.Value.Type == kPlxGuid || parameter.Value.Type == kPlxResource)
      Conversions().StringToGuid(nullptr, 0, &parameter.Value.GuidValue);
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

}  // namespace

TPlxPlcActionInfoList::TPlxPlcActionInfoList(int32_t classFilter) {
  for (const auto& record : ReadTable<TPlxActionPlainInfo>(
           [] { return PlxAct_GetNumberOfActions(); },
           [](TPlxActionPlainInfo* records, int32_t n) { return PlxAct_EnumerateActions(records, n); })) {
    if (classFilter != kPlxAll && classFilter != record.ClassCode) continue;
    TPlxPlcActionInfo action;
    action.ClassCode = record.ClassCode;
    action.ActionCode = record.ActionCode;
    action.Names = NamesOf(record);
    action.Parameters = BuildParameters(record.ActionCode);
    Actions.push_back(std::move(action));
  }
}

TPlxPlcEnumValuesInfo::TPlxPlcEnumValuesInfo() {
  for (const auto& record : ReadTable<TPlxEnumPlainInfo>(
           [] { return PlxAct_GetNumberOfEnumValues(kPlxAll); },
           [](TPlxEnumPlainInfo* records, int32_t n) { return PlxAct_EnumerateEnumValues(records, n, kPlxAll); })) {
    const std::u16string display = Copy(record.DisplayNameW);
    Values.try_emplace({record.TypeNumber, record.Value}, TPlcNameStrings{Copy(record.NameW), display, display});
  }
}

// Look-ups.

TPlxPlcActionInfo* TPlxPlcActionInfoList::Find(int32_t actionCode) {
  for (auto& action : Actions)
    if (action.ActionCode == actionCode) return &action;
  return nullptr;
}

TPlxPlcActionInfo* TPlxPlcActionInfoList::FindAndLoad(PlxAction* templateHandle) {
  if (templateHandle == nullptr) return nullptr;
  int32_t code = 0;
  if (!PlxMatchAct_GetActionCode(templateHandle, &code)) code = kPlxAll;
  TPlxPlcActionInfo* action = Find(code);
  if (action != nullptr) action->LoadValues(templateHandle);
  return action;
}

const std::u16string& TPlxPlcEnumValuesInfo::GetText(int32_t typeCode, int32_t value) const {
  const auto found = Values.find({typeCode, value});
  return found != Values.end() ? found->second.DisplayName : EmptyText;
}

int32_t TPlxPlcEnumValuesInfo::GetValue(int32_t typeCode, const std::u16string& text) const {
  const auto fold = [](std::u16string s) {
    for (auto& c : s)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
  };
  const std::u16string wanted = fold(text);
  TPlxPlcConversionException refusal;
  refusal.Type = typeCode;
  refusal.Text = text;
  for (auto it = Values.lower_bound({typeCode, INT32_MIN}); it != Values.end() && it->first.first == typeCode; ++it) {
    if (fold(it->second.DisplayName) == wanted) return it->first.second;
    refusal.AllowedTexts.push_back(it->second.DisplayName);
  }
  throw refusal;
}

// Conversions.

std::u16string ParameterValueToText(const TPlxPlcParameterVariant& value, const TPlxPlcEnumValuesInfo* table) {
  if (value.Enumerated() && value.Type != kPlxBool) {
    return table != nullptr ? table->GetText(value.Type, value.Int32Value) : Ascii(std::to_string(value.Int32Value));
  }
  switch (value.Type) {
    case kPlxInt32:
    case kPlxMediaChannel:
      return Ascii(std::to_string(value.Int32Value));
    case kPlxInt64:
      return Ascii(std::to_string(value.Int64Value));
    case kPlxDateTime: {
      char16_t buffer[kConversionBuffer] = {};
      const TPlxDateTime record = std::bit_cast<TPlxDateTime>(value.DateTimeValue);
      return Conversions().DateTimeToString(buffer, kConversionBuffer, &record) ? std::u16string(buffer)
                                                                                : std::u16string();
    }
    case kPlxAnsiString:
    case kPlxString:
    case kPlxEventType:
    case kPlxResource:
      return value.WideStringValue;
    case kPlxBool:
      return table != nullptr ? table->GetText(kPlxBool, value.BoolValue ? 1 : 0) : (value.BoolValue ? u"1" : u"0");
    case kPlxGuid: {
      char16_t buffer[kConversionBuffer] = {};
      return Conversions().GuidToString(buffer, kConversionBuffer, &value.GuidValue) ? std::u16string(buffer)
                                                                                     : std::u16string();
    }
    case kPlxDouble:
      return DoubleText(value.DoubleValue);
    case kPlxInt16x4:
      return Int16x4Text(value.Int64Value);
    case kPlxEntryList:
      return value.WideStringValue.empty() ? std::u16string(kEmptyEntryList) : value.WideStringValue;
    default:
      return {};
  }
}

void ParameterTextToValue(TPlxPlcParameterVariant& value, const std::u16string& text,
                          const TPlxPlcEnumValuesInfo* table) {
  if (value.Enumerated() && value.Type != kPlxBool) {
    if (table != nullptr) {
      value.Int32Value = table->GetValue(value.Type, text);
    } else {
      LeadingInt32(text, value.Int32Value);
    }
    return;
  }
  switch (value.Type) {
    case kPlxInt32:
    case kPlxMediaChannel:
      LeadingInt32(text, value.Int32Value);
      return;
    case kPlxInt64: {
      size_t pos = 0;
      ReadNumber(text, pos, value.Int64Value);
      return;
    }
    case kPlxDateTime: {
      TPlxDateTime record = std::bit_cast<TPlxDateTime>(value.DateTimeValue);
      if (!Conversions().StringToDateTime(text.c_str(), static_cast<int32_t>(text.size()), &record))
        Refuse(value.Type, text);
      value.DateTimeValue = std::bit_cast<Zantor::TZantorDateTime>(record);
      return;
    }
    case kPlxAnsiString:
    case kPlxString:
    case kPlxEventType:
    case kPlxResource:
      if (text.find(u'"') != std::u16string::npos) Refuse(value.Type, text);
      value.WideStringValue = text;
      return;
    case kPlxBool:
      if (table != nullptr) {
        value.BoolValue = table->GetValue(kPlxBool, text) != 0;
      } else if (int32_t number = 0; LeadingInt32(text, number) && (number == 0 || number == 1)) {
        value.BoolValue = number == 1;
      }
      return;
    case kPlxGuid: {
      TPlxGuid guid = value.GuidValue;
      if (!Conversions().StringToGuid(text.c_str(), static_cast<int32_t>(text.size()), &guid))
        Refuse(value.Type, text);
      value.GuidValue = guid;
      return;
    }
    case kPlxDouble:
      ReadDouble(text, value.DoubleValue);
      return;
    case kPlxInt16x4:
      ReadInt16x4(text, value.Int64Value);
      return;
    case kPlxEntryList:
      value.WideStringValue = ParseEntryList(text);
      return;
    default:
      return;
  }
}

// The library's records.

void ToVariantBase(const TPlxPlcParameterVariant& value, TPlxValueRecord& record) {
  record.EnumType = 0;
  if (value.Enumerated() && value.Type != kPlxBool) {
    record.Type = kValueInt32;
    record.Value.Int32 = value.Int32Value;
    record.EnumType = value.EnumerationCode();
    return;
  }
  switch (value.Type) {
    case kPlxInt32:
      record.Type = kValueInt32;
      record.Value.Int32 = value.Int32Value;
      return;
    case kPlxInt64:
      record.Type = kValueInt64;
      record.Value.Int64 = value.Int64Value;
      return;
    case kPlxDateTime:
      record.Type = kValueDateTime;
      record.Value.DateTime = std::bit_cast<TPlxDateTime>(value.DateTimeValue);
      return;
    case kPlxAnsiString:
    case kPlxString:
      record.Type = kValueString;
      PutRecordText(record, value.WideStringValue);
      return;
    case kPlxBool:
      record.Type = kValueBool;
      record.Value.Bool = value.BoolValue ? 1 : 0;
      return;
    case kPlxGuid:
      record.Type = kValueGuid;
      record.Value.Guid = value.GuidValue;
      return;
    case kPlxEventType:
      record.Type = kValueEventType;
      record.Value.EventType.id = value.Int64Value;
      record.Value.EventType.name = value.WideStringValue.c_str();
      return;
    case kPlxMediaChannel:
      record.Type = kValueMediaChannel;
      record.Value.MediaChannel.id = value.Int64Value;
      record.Value.MediaChannel.name = value.WideStringValue.c_str();
      record.Value.MediaChannel.number = value.Int32Value;
      return;
    case kPlxResource:
      record.Type = kValueResource;
      record.Value.Resource.id = value.GuidValue;
      record.Value.Resource.name = value.WideStringValue.c_str();
      return;
    case kPlxDouble:
      record.Type = kValueDouble;
      record.Value.Double = value.DoubleValue;
      return;
    case kPlxInt16x4:
      record.Type = kValueInt16x4;
      record.Value.Int64 = value.Int64Value;
      return;
    case kPlxEntryList:
      record.Type = kValueEntryList;
      PutRecordText(record, value.WideStringValue);
      return;
    default:
      return;
  }
}

void FromVariantBase(TPlxPlcParameterVariant& value, const TPlxValueRecord& record) {
  if (value.Enumerated() && value.Type != kPlxBool) {
    value.Int32Value = record.Value.Int32;
    return;
  }
  switch (value.Type) {
    case kPlxInt32:
      value.Int32Value = record.Value.Int32;
      return;
    case kPlxInt64:
    case kPlxInt16x4:
      value.Int64Value = record.Value.Int64;
      return;
    case kPlxDateTime:
      value.DateTimeValue = std::bit_cast<Zantor::TZantorDateTime>(record.Value.DateTime);
      return;
    case kPlxAnsiString:
    case kPlxString:
    case kPlxEntryList:
      value.WideStringValue = Copy(record.Text);
      return;
    case kPlxBool:
      value.BoolValue = record.Value.Bool != 0;
      return;
    case kPlxGuid:
      value.GuidValue = record.Value.Guid;
      return;
    case kPlxEventType:
      value.Int64Value = record.Value.EventType.id;
      value.WideStringValue = Copy(record.Value.EventType.name);
      return;
    case kPlxMediaChannel:
      value.Int64Value = record.Value.MediaChannel.id;
      value.Int32Value = record.Value.MediaChannel.number;
      value.WideStringValue = Copy(record.Value.MediaChannel.name);
      return;
    case kPlxResource:
      value.GuidValue = record.Value.Resource.id;
      value.WideStringValue = Copy(record.Value.Resource.name);
      return;
    case kPlxDouble:
      value.DoubleValue = record.Value.Double;
      return;
    default:
      return;
  }
}

// Templates.

namespace {

// A value record that frees its BSTR when it goes.
struct TRecord {
  TPlxValueRecord Record{};
  TRecord() = default;
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;
  ~TRecord() { FreeRecordText(Record); }
};

}  // namespace

bool TPlxPlcActionInfo::LoadValues(PlxAction* templateHandle) {
  if (templateHandle == nullptr) return false;
  const char16_t* description = nullptr;
  Text = PlxMatchAct_GetDescriptionW(templateHandle, &description) ? Copy(description) : std::u16string();
  for (auto& parameter : Parameters) {
    TRecord record;
    parameter.HasValue = PlavikMatchAct_GetParameterByName(templateHandle, parameter.Names.Name.c_str(), &record.Record);
    if (parameter.HasValue) FromVariantBase(parameter.Value, record.Record);
  }
  return true;
}

bool TPlxPlcActionInfo::CreateHandle(PlxAction*& templateHandle) const {
  templateHandle = nullptr;
  PlxAction* handle = PlavikMatchAct_CreateActionByName(Names.Name.c_str());
  if (handle == nullptr) return false;
  try {
    PlavikMatchAct_SetDescriptionW(handle, Text.c_str());
    for (const auto& parameter : Parameters) {
      if (!parameter.HasValue) continue;
      TRecord record;
      ToVariantBase(parameter.Value, record.Record);
      PlavikMatchAct_SetParameterByName(handle, parameter.Names.Name.c_str(), &record.Record);
    }
  } catch (...) {
    PlxAct_CloseHandle(handle);
    throw;
  }
  templateHandle = handle;
  return true;
}

// The editor's seam.

int32_t TPlxForeignCatalogue::Base() const { return kPlavikActionBase; }

std::vector<TForeignActionClass> TPlxForeignCatalogue::Classes() const {
  std::vector<TForeignActionClass> classes;
  for (const auto& entry : m_classes.Classes) classes.push_back({entry.ClassCode, entry.Names.DisplayName});
  return classes;
}

std::vector<TForeignAction> TPlxForeignCatalogue::Actions() const {
  std::vector<TForeignAction> actions;
  for (const auto& entry : m_actions.Actions)
    actions.push_back({entry.ClassCode, entry.ActionCode, entry.Names.DisplayName});
  return actions;
}

std::optional<int32_t> TPlxForeignCatalogue::ActionClassOf(int32_t actionCode) const {
  TPlxActionPlainInfo record{};
  if (!PlxAct_GetActionInfo(&record, actionCode)) return std::nullopt;
  return record.ClassCode;
}

// The process-wide objects.

namespace {

TPlxPlcActionClassInfoList* g_classes = nullptr;
TPlxPlcActionInfoList* g_actions = nullptr;
TPlxPlcEnumValuesInfo* g_enumValues = nullptr;

template <class Object>
class TModuleObject final : public IActionEditorModulePart {
 public:
  template <class... Args>
  explicit TModuleObject(Object*& slot, Args&&... args) : m_object(std::forward<Args>(args)...), m_slot(slot) {
    m_slot = &m_object;
  }
  ~TModuleObject() override { m_slot = nullptr; }
  Object& Get() { return m_object; }

 private:
  Object m_object;
  Object*& m_slot;
};

// The action list with the registry's Plavik catalogue over it and the class list.
class TActionsPart final : public IActionEditorModulePart {
 public:
  TActionsPart() : m_actions(g_actions, kPlxAll), m_catalogue(*g_classes, m_actions.Get()) {
    ForeignCatalogues().Install(m_catalogue);
  }
  ~TActionsPart() override { ForeignCatalogues().Remove(kPlavikActionBase); }

 private:
  TModuleObject<TPlxPlcActionInfoList> m_actions;
  TPlxForeignCatalogue m_catalogue;
};

}  // namespace

TPlxPlcActionClassInfoList* PlxActionClasses() { return g_classes; }
TPlxPlcActionInfoList* PlxActions() { return g_actions; }
TPlxPlcEnumValuesInfo* PlxEnumValues() { return g_enumValues; }

void RegisterPlxCatalogueParts() {
  SetModulePartBuilder(TModulePart::PlavikClasses,
                       [] { return std::make_unique<TModuleObject<TPlxPlcActionClassInfoList>>(g_classes); });
  SetModulePartBuilder(TModulePart::PlavikActions, []() -> std::unique_ptr<IActionEditorModulePart> {
    if (g_classes == nullptr) throw std::logic_error("the Plavik actions need the class list");
    return std::make_unique<TActionsPart>();
  });
  SetModulePartBuilder(TModulePart::PlavikEnumValues,
                       [] { return std::make_unique<TModuleObject<TPlxPlcEnumValuesInfo>>(g_enumValues); });
}

}  // namespace PlxPLC
