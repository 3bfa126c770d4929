/*
 * Builds the catalogue of platform actions from the library's count-and-fill calls and converts
 * parameter values between the editor's text, the library's value records and match templates. The
 * variant's own Type, together with IsEnumeration, picks the branch of a conversion, so a new type
 * code has to be added to Enumerated and to the four conversion switches alike. Enumeration texts
 * come from TPlxPlcEnumValuesInfo, date-time and GUID texts from the dialogs library. FindAndLoad
 * writes a template's values into the list's own action entry, and CreateHandle turns such an
 * entry into a new template.
 */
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
#include "compat/utf8.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/action_type_lookups.h"
#include "setup/actioneditor/catalogue_parts.h"
#include "setup/actioneditor/platform_conversions.h"
#include "setup/actioneditor/value_text_forms.h"

namespace PlxPLC {

namespace {

using namespace ValueTexts;
using CatalogueParts::ReadTable;

// The library's value types of its template records.
enum : int32_t {
  // These numbers go into TPlxValueRecord::Type and differ from the kPlx codes of the variant: a
  // Bool is 1 here but kPlxBool is 5 there. ToVariantBase does the mapping, so the two sets must
  // not be mixed.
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
// Marks an enumeration code: type number 10 + n of a parameter corresponds to code 0x1000 + n in
// the record.
constexpr int32_t kEnumerationFlag = 0x1000;
constexpr size_t kConversionBuffer = 64;

// Called where a date-time, GUID or resource parameter needs it. It throws std::runtime_error when
// the dialogs library is missing, so building the action list can fail with that too, not just a
// conversion.
const TPlatformConversions& Conversions() { return PlatformConversions(); }


// AllowedTexts stays empty here, because these types have no fixed list of texts to offer;
// GetValue fills it for enumerations.
[[noreturn]] void Refuse(int32_t type, const std::u16string& text) {
  TPlxPlcConversionException refusal;
  refusal.Type = type;
  refusal.Text = text;
  throw refusal;
}

// The pointer is cleared after the free, so a second call, for example from PutRecordText and
// later from ~TRecord, does nothing.
void FreeRecordText(TPlxValueRecord& record) {
  if (record.Text != nullptr) SysFreeString(record.Text);
  record.Text = nullptr;
}

// The record owns the new BSTR. An empty text still yields a non-null BSTR of length zero, so a
// null result means that memory ran out.
void PutRecordText(TPlxValueRecord& record, const std::u16string& text) {
  FreeRecordText(record);
  record.Text = SysAllocString(text.c_str());
  if (record.Text == nullptr) throw std::bad_alloc();
}

}  // namespace

// The flag is tested first because type numbers 100 to 102 are ambiguous: Type 100 with
// IsEnumeration is an enumeration, Type 100 without it is a Double. Codes outside the list, such
// as 12, count as enumerations without the flag.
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

// For an unflagged Type 12 this gives (12 - 10) | 0x1000 = 0x1002. A flagged value returns the
// code that BuildParameters took from the library's second table.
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

// Reads two tables of the same action and pairs them by index: the first gives type number and
// names, the second tells which Int32 parameters are enumerations. The pairing relies on both
// tables listing the parameters in the same order.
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
    // The bounds check lets the second table be shorter; a parameter beyond its end keeps
    // IsEnumeration false and is judged by its type number alone.
    if (i < plavik.size() && plavik[i].ValueType == kValueInt32 && plavik[i].EnumType != 0) {
      parameter.Value.IsEnumeration = true;
      parameter.Value.EnumType = plavik[i].EnumType;
    }
    // A null text of length 0 asks the library for its own start value. When the call fails, the
    // default-constructed DateTimeValue stays.
    if (parameter.Value.Type == kPlxDateTime) {
      TPlxDateTime now{};
      if (Conversions().StringToDateTime(nullptr, 0, &now))
        parameter.Value.DateTimeValue = std::bit_cast<Zantor::TZantorDateTime>(now);
    }
    // A resource is identified by a GUID as well, so both types get the library's value for no
    // text. The variant's GUID is zero before the call.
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
    // The filter compares class codes before BuildParameters runs, so skipped actions cost no
    // parameter queries.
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
    const std::u16string display = CopyText(record.DisplayNameW);
    // The key is (type, value), so the map is sorted by type and then by value, which GetValue
    // depends on. try_emplace keeps the first record when the library reports the same pair twice.
    Values.try_emplace({record.TypeNumber, record.Value}, TPlcNameStrings{CopyText(record.NameW), display, display});
  }
}

// Look-ups.

TPlxPlcActionInfo* TPlxPlcActionInfoList::Find(int32_t actionCode) {
  // The result points into the Actions vector and becomes invalid when that vector grows or is
  // reassigned.
  for (auto& action : Actions)
    if (action.ActionCode == actionCode) return &action;
  return nullptr;
}

TPlxPlcActionInfo* TPlxPlcActionInfoList::FindAndLoad(PlxAction* templateHandle) {
  if (templateHandle == nullptr) return nullptr;
  int32_t code = 0;
  // An unreadable code becomes kPlxAll, so the search normally ends without a match and the caller
  // gets null.
  if (!PlxMatchAct_GetActionCode(templateHandle, &code)) code = kPlxAll;
  TPlxPlcActionInfo* action = Find(code);
  // The list's own entry is overwritten, so the values of a template loaded earlier for the same
  // action are replaced, apart from parameters that the new template lacks.
  if (action != nullptr) action->LoadValues(templateHandle);
  return action;
}

// The reference leads into this table, either to a stored name or to the EmptyText member, so it
// must not outlive the table.
const std::u16string& TPlxPlcEnumValuesInfo::GetText(int32_t typeCode, int32_t value) const {
  const auto found = Values.find({typeCode, value});
  return found != Values.end() ? found->second.DisplayName : EmptyText;
}

int32_t TPlxPlcEnumValuesInfo::GetValue(int32_t typeCode, const std::u16string& text) const {
  // Folds just the ASCII letters A to Z; other letters, such as umlauts, have to match exactly.
  const auto fold = [](std::u16string s) {
    for (auto& c : s)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return s;
  };
  const std::u16string wanted = fold(text);
  TPlxPlcConversionException refusal;
  refusal.Type = typeCode;
  refusal.Text = text;
  // Starts at the smallest possible value of the type and stops at the next type. As values
  // ascend, the smallest one wins when two share a display name: with 1 and 4 both named "Auto",
  // the text "auto" gives 1.
  for (auto it = Values.lower_bound({typeCode, INT32_MIN}); it != Values.end() && it->first.first == typeCode; ++it) {
    if (fold(it->second.DisplayName) == wanted) return it->first.second;
    // Names are gathered while searching, so by the time of the throw the refusal holds the
    // display names of the whole type, or none if the type has no entries.
    refusal.AllowedTexts.push_back(it->second.DisplayName);
  }
  throw refusal;
}

// Conversions.

std::u16string ParameterValueToText(const TPlxPlcParameterVariant& value, const TPlxPlcEnumValuesInfo* table) {
  // This test has to come before the switch, since a flagged type 100 would otherwise be printed
  // as a Double. The table is asked by Type, the library's type number, and not by
  // EnumerationCode; a value it lacks gives an empty text.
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
      // An empty list has a text of its own, so the editor does not show a blank field for it.
      return value.WideStringValue.empty() ? std::u16string(kEmptyEntryList) : value.WideStringValue;
    default:
      return {};
  }
}

void ParameterTextToValue(TPlxPlcParameterVariant& value, const std::u16string& text,
                          const TPlxPlcEnumValuesInfo* table) {
  // With a table, GetValue throws before the assignment, so a refused name leaves Int32Value as it
  // was. Without one the text is read as a number.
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
      // Conversion works on a copy of the current value, which is written back after success; a
      // refused text therefore leaves DateTimeValue untouched. The GUID case below does the same.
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
      // A double quote anywhere in the text is refused before the value is changed.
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
  // Cleared first so that a reused record does not carry the enumeration code of an earlier value.
  record.EnumType = 0;
  // Enumerations travel as Int32 plus code: Type 12 with value 3 becomes Type kValueInt32, Int32 3
  // and EnumType 0x1002.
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
      // The name is borrowed from the variant, here and in the two cases below, so the variant
      // must stay alive and its string unchanged while the record is in use.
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

// The record's own Type is not looked at: the caller has to pass a record that holds the kind of
// value the variant expects. Texts are copied, so the record may be freed afterwards.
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
      value.WideStringValue = CopyText(record.Text);
      return;
    case kPlxBool:
      value.BoolValue = record.Value.Bool != 0;
      return;
    case kPlxGuid:
      value.GuidValue = record.Value.Guid;
      return;
    case kPlxEventType:
      value.Int64Value = record.Value.EventType.id;
      value.WideStringValue = CopyText(record.Value.EventType.name);
      return;
    case kPlxMediaChannel:
      value.Int64Value = record.Value.MediaChannel.id;
      value.Int32Value = record.Value.MediaChannel.number;
      value.WideStringValue = CopyText(record.Value.MediaChannel.name);
      return;
    case kPlxResource:
      value.GuidValue = record.Value.Resource.id;
      value.WideStringValue = CopyText(record.Value.Resource.name);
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
  // A copy would hold the same BSTR and free it a second time.
  TRecord(const TRecord&) = delete;
  TRecord& operator=(const TRecord&) = delete;
  ~TRecord() { FreeRecordText(Record); }
};

}  // namespace

bool TPlxPlcActionInfo::LoadValues(PlxAction* templateHandle) {
  if (templateHandle == nullptr) return false;
  const char16_t* description = nullptr;
  Text = PlxMatchAct_GetDescriptionW(templateHandle, &description) ? CopyText(description) : std::u16string();
  for (auto& parameter : Parameters) {
    // A fresh record for each parameter keeps one parameter's data from reaching the next and
    // frees the BSTR at the end of the pass.
    TRecord record;
    parameter.HasValue = PlavikMatchAct_GetParameterByName(templateHandle, parameter.Names.Name.c_str(), &record.Record);
    if (parameter.HasValue) FromVariantBase(parameter.Value, record.Record);
  }
  return true;
}

bool TPlxPlcActionInfo::CreateHandle(PlxAction*& templateHandle) const {
  // The caller's pointer stays null until the template is complete, so neither a false return nor
  // an exception hands out a half-filled one.
  templateHandle = nullptr;
  PlxAction* handle = PlavikMatchAct_CreateActionByName(Names.Name.c_str());
  if (handle == nullptr) return false;
  // ToVariantBase can throw std::bad_alloc when it allocates a BSTR; the template belongs to this
  // function until then and has to be closed before the exception goes on.
  try {
    PlavikMatchAct_SetDescriptionW(handle, Text.c_str());
    for (const auto& parameter : Parameters) {
      // A parameter without a value is not sent, so the new template keeps whatever the library
      // gave it at creation.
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

std::vector<TForeignActionClass> TPlxForeignCatalogue::Classes() const { return CatalogueParts::ForeignClasses(m_classes); }

std::vector<TForeignAction> TPlxForeignCatalogue::Actions() const { return CatalogueParts::ForeignActions(m_actions); }

std::optional<int32_t> TPlxForeignCatalogue::ActionClassOf(int32_t actionCode) const {
  // Asks the library instead of m_actions, so the answer does not depend on the class filter the
  // list was built with. A code the library rejects gives nullopt.
  TPlxActionPlainInfo record{};
  if (!PlxAct_GetActionInfo(&record, actionCode)) return std::nullopt;
  return record.ClassCode;
}

// The process-wide objects.

namespace {

TPlxPlcActionClassInfoList* g_classes = nullptr;
TPlxPlcActionInfoList* g_actions = nullptr;
TPlxPlcEnumValuesInfo* g_enumValues = nullptr;

}  // namespace

TPlxPlcActionClassInfoList* PlxActionClasses() { return g_classes; }
TPlxPlcActionInfoList* PlxActions() { return g_actions; }
TPlxPlcEnumValuesInfo* PlxEnumValues() { return g_enumValues; }

void RegisterPlxCatalogueParts() {
  CatalogueParts::RegisterParts<TPlxPlcActionClassInfoList, TPlxPlcActionInfoList, TPlxPlcEnumValuesInfo,
                                TPlxForeignCatalogue>(TModulePart::PlavikClasses, g_classes, g_actions, g_enumValues,
                                                      kPlxAll);
}

}  // namespace PlxPLC
