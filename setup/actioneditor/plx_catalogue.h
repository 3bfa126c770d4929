// The setup program's catalogue of the platform's actions, read once from
// libPlxActions.so: the action classes, the actions with their parameters and
// the editor's current values of them, and the enumeration values; the
// conversions between a parameter's value and the editor's text; and the
// exchange of an action's values with a match template of the library by
// parameter name. The date-time and GUID texts are those of
// libPlxActionsDlgs.so (its conversion exports, taken from a handle of it
// opened RTLD_LOCAL: libMrvActionsDlgs.so exports the same names).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "platform/actions/include/plx_actions.h"
#include "setup/actioneditor/catalogue_names.h"
#include "setup/actioneditor/foreign_catalogues.h"

namespace PlxPLC {

// Type codes of the library's records, and the editor's own.
using PlxParameterType = int32_t;
inline constexpr PlxParameterType kPlxInt32 = 0;
inline constexpr PlxParameterType kPlxInt64 = 1;
inline constexpr PlxParameterType kPlxDateTime = 2;
inline constexpr PlxParameterType kPlxAnsiString = 3;  // handled as kPlxString
inline constexpr PlxParameterType kPlxString = 4;
inline constexpr PlxParameterType kPlxBool = 5;
inline constexpr PlxParameterType kPlxGuid = 6;
inline constexpr PlxParameterType kPlxEventType = 7;
inline constexpr PlxParameterType kPlxMediaChannel = 8;
inline constexpr PlxParameterType kPlxResource = 9;
inline constexpr PlxParameterType kPlxEnumerationBase = 10;  // 10 + n: enumeration type 0x1000 + n
inline constexpr PlxParameterType kPlxDouble = 100;
inline constexpr PlxParameterType kPlxInt16x4 = 101;
inline constexpr PlxParameterType kPlxEntryList = 102;

// "Every class" / "every action" / "every enumeration type".
inline constexpr int32_t kPlxAll = 2147483647;

using TPlcNameStrings = TCatalogueNames;

struct TPlxPlcParameterVariant {
  PlxParameterType Type = kPlxInt32;
  // An Int32 of an enumeration type whatever Type says: the library's type
  // numbers 100 to 102 of enumeration types 0x105A to 0x105C collide with the
  // editor's own codes. EnumType is then the enumeration's code.
  bool IsEnumeration = false;
  int32_t EnumType = 0;
  int32_t Int32Value = 0;
  int64_t Int64Value = 0;
  double DoubleValue = 0;
  Zantor::TZantorDateTime DateTimeValue;
  std::u16string WideStringValue;
  TPlxGuid GuidValue{};
  bool BoolValue = false;

  // An enumeration by the flag or by its code (10 + n outside the other codes).
  bool Enumerated() const;
  // The enumeration type code of an enumerated value.
  int32_t EnumerationCode() const;
};

struct TPlxPlcParameterInfo {
  bool HasValue = false;
  TPlxPlcParameterVariant Value;
  TPlcNameStrings Names;
};

struct TPlxPlcActionInfo {
  int32_t ClassCode = 0;
  int32_t ActionCode = 0;
  TPlcNameStrings Names;
  std::u16string Text;  // the description of the template last loaded
  std::vector<TPlxPlcParameterInfo> Parameters;

  // False for a null handle. Text and every parameter from the template: one
  // it lacks ends with HasValue false and its earlier value.
  bool LoadValues(PlxAction* templateHandle);
  // A new template (the caller's) of this action with Text as its description
  // and every parameter with a value; false and null when the library makes none.
  bool CreateHandle(PlxAction*& templateHandle) const;
};

struct TPlxPlcActionClassInfo {
  int32_t ClassCode = 0;
  TPlcNameStrings Names;
};

class TPlxPlcActionClassInfoList {
 public:
  TPlxPlcActionClassInfoList();
  std::vector<TPlxPlcActionClassInfo> Classes;
};

class TPlxPlcActionInfoList {
 public:
  // kPlxAll: every action; else only those of the class.
  explicit TPlxPlcActionInfoList(int32_t classFilter);

  TPlxPlcActionInfo* Find(int32_t actionCode);
  // The action of the template loaded with its values; none for a null
  // handle or an action the list lacks.
  TPlxPlcActionInfo* FindAndLoad(PlxAction* templateHandle);

  std::vector<TPlxPlcActionInfo> Actions;
};

// A refused value text.
class TPlxPlcConversionException {
 public:
  int32_t Type = 0;
  std::u16string Text;
  std::vector<std::u16string> AllowedTexts;
};

class TPlxPlcEnumValuesInfo {
 public:
  TPlxPlcEnumValuesInfo();

  // The display name, or EmptyText.
  const std::u16string& GetText(int32_t typeCode, int32_t value) const;
  // The value whose display name is the text in any letter case (the
  // smallest); throws TPlxPlcConversionException with the type's display names.
  int32_t GetValue(int32_t typeCode, const std::u16string& text) const;

  std::map<std::pair<int32_t, int32_t>, TPlcNameStrings> Values;
  const std::u16string EmptyText;
};

// The editor's text of a value (enumerations and Bool by their display names
// when a table is given).
std::u16string ParameterValueToText(const TPlxPlcParameterVariant& value, const TPlxPlcEnumValuesInfo* table);
// The value of a text; a refused text throws TPlxPlcConversionException and
// leaves the value.
void ParameterTextToValue(TPlxPlcParameterVariant& value, const std::u16string& text,
                          const TPlxPlcEnumValuesInfo* table);

// Into the library's record (names point into the variant; a BSTR already in
// the record is freed first) and out of it by the variant's own type.
void ToVariantBase(const TPlxPlcParameterVariant& value, TPlxValueRecord& record);
void FromVariantBase(TPlxPlcParameterVariant& value, const TPlxValueRecord& record);

// The editor's Plavik catalogue of the registry: classes and actions of the
// process-wide objects, the class of a code as the library tells it.
class TPlxForeignCatalogue final : public IForeignActionCatalogue {
 public:
  TPlxForeignCatalogue(const TPlxPlcActionClassInfoList& classes, const TPlxPlcActionInfoList& actions)
      : m_classes(classes), m_actions(actions) {}
  int32_t Base() const override;
  std::vector<TForeignActionClass> Classes() const override;
  std::vector<TForeignAction> Actions() const override;
  std::optional<int32_t> ActionClassOf(int32_t actionCode) const override;

 private:
  const TPlxPlcActionClassInfoList& m_classes;
  const TPlxPlcActionInfoList& m_actions;
};

// The three process-wide objects, made by the editor module's start-up (null before and after).
TPlxPlcActionClassInfoList* PlxActionClasses();
TPlxPlcActionInfoList* PlxActions();
TPlxPlcEnumValuesInfo* PlxEnumValues();
// Sets the module's builders of the three objects (the class list also
// installs the registry's Plavik catalogue while it lives).
void RegisterPlxCatalogueParts();

}  // namespace PlxPLC
