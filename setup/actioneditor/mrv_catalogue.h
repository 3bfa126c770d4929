// The setup program's catalogue of the recording product's actions, read
// once from libMrvActions.so: the action classes, the actions with their
// parameters and the editor's current values of them, and the enumeration
// values; the conversions between a parameter's value and the editor's text;
// and the exchange of an action's values with a handle of the library through
// its binary form and the message buffer of libMrvActionsDlgs.so. The
// date-time, GUID and 8-bit texts are those of libPlxActionsDlgs.so.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/date_time.h"
#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"
#include "setup/actioneditor/catalogue_names.h"
#include "setup/actioneditor/foreign_catalogues.h"

namespace MrvPLC {

// Type codes (MrvParameterType); every other code is an enumeration type.
using MrvParameterType = int32_t;
inline constexpr MrvParameterType kMrvInt32 = 0;
inline constexpr MrvParameterType kMrvInt64 = 1;
inline constexpr MrvParameterType kMrvDateTime = 2;
inline constexpr MrvParameterType kMrvString = 3;
inline constexpr MrvParameterType kMrvWideString = 4;
inline constexpr MrvParameterType kMrvBool = 5;
inline constexpr MrvParameterType kMrvGuid = 6;
inline constexpr MrvParameterType kMrvEventType = 7;
inline constexpr MrvParameterType kMrvMediaChannel = 8;
inline constexpr MrvParameterType kMrvResource = 9;
inline constexpr MrvParameterType kMrvDouble = 100;
inline constexpr MrvParameterType kMrvInt16x4 = 101;
inline constexpr MrvParameterType kMrvEntryList = 102;

inline constexpr int32_t kMrvAll = 2147483647;

using TPlcNameStrings = TCatalogueNames;

struct TPlcParameterVariant {
  MrvParameterType Type = kMrvInt32;
  int32_t Int32Value = 0;
  int64_t Int64Value = 0;
  double DoubleValue = 0;
  Zantor::TZantorDateTime DateTimeValue;
  std::string StringValue;  // 8-bit, the system code page (UTF-8)
  std::u16string WideStringValue;
  TPlxGuid GuidValue{};
  bool BoolValue = false;
  int32_t EnumValue = 0;

  bool Enumerated() const;
};

struct TPlcParameterInfo {
  bool HasValue = false;
  TPlcParameterVariant Value;
  TPlcNameStrings Names;

  TPlcParameterInfo() = default;
  explicit TPlcParameterInfo(const TMrvParameterPlainInfo& record);
};

struct TPlcActionInfo {
  int32_t ClassCode = 0;
  int32_t ActionCode = 0;
  TPlcNameStrings Names;
  std::u16string Text;
  std::vector<TPlcParameterInfo> Parameters;

  // Text and every parameter from the handle's binary form; false when it
  // cannot be read, is of another action (nothing changes then) or ends early.
  bool LoadValues(MRVACTIONHANDLE handle);
  // A new action handle (the caller's) of the code, Text and the values;
  // false and null when the library takes none.
  bool CreateHandle(MRVACTIONHANDLE& handle) const;
};

struct TPlcActionClassInfo {
  int32_t ClassCode = 0;
  TPlcNameStrings Names;
};

class TPlcActionClassInfoList {
 public:
  TPlcActionClassInfoList();
  std::vector<TPlcActionClassInfo> Classes;
};

class TPlcActionInfoList {
 public:
  explicit TPlcActionInfoList(int32_t classFilter);

  TPlcActionInfo* Find(int32_t actionCode);
  // The entry of the template's action, loaded from it whatever the load
  // reports; none for a null handle (no call) or an action the list lacks.
  TPlcActionInfo* FindAndLoad(MRVACTIONHANDLE templateHandle);

  std::vector<TPlcActionInfo> Actions;
  TPlcParameterInfo MatchDescription;
};

class TPlcConversionException {
 public:
  int32_t Type = 0;
  std::u16string Text;
  std::vector<std::u16string> AllowedTexts;
};

class TPlcEnumValuesInfo {
 public:
  TPlcEnumValuesInfo();
  const std::u16string& GetText(int32_t type, int32_t value) const;
  // Compared upper-cased; the smallest matching value. Throws
  // TPlcConversionException with the type's display texts.
  int32_t GetValue(int32_t type, const std::u16string& text) const;

  std::map<std::pair<int32_t, int32_t>, TPlcNameStrings> Values;
  const std::u16string EmptyText;
};

std::u16string ParameterValueToText(const TPlcParameterVariant& value, const TPlcEnumValuesInfo* table);
void ParameterTextToValue(TPlcParameterVariant& value, const std::u16string& text, const TPlcEnumValuesInfo* table);

// One value with its presence between the variant and a message buffer of
// libMrvActionsDlgs.so; the buffer's valid flag.
bool ReadParameterValue(void* buffer, bool& present, TPlcParameterVariant& value);
bool WriteParameterValue(void* buffer, bool present, const TPlcParameterVariant& value);
// The handle's binary form into bytes (240 first, then the size the library
// asks for); its size, 0 when the library refuses both.
int32_t StoreActionToBytes(std::vector<uint8_t>& bytes, MRVACTIONHANDLE handle);

// The editor's Mirrane catalogue of the registry.
class TMrvForeignCatalogue final : public IForeignActionCatalogue {
 public:
  TMrvForeignCatalogue(const TPlcActionClassInfoList& classes, const TPlcActionInfoList& actions)
      : m_classes(classes), m_actions(actions) {}
  int32_t Base() const override;
  std::vector<TForeignActionClass> Classes() const override;
  std::vector<TForeignAction> Actions() const override;
  std::optional<int32_t> ActionClassOf(int32_t actionCode) const override;

 private:
  const TPlcActionClassInfoList& m_classes;
  const TPlcActionInfoList& m_actions;
};

// The three process-wide objects of the editor module (null before and after).
TPlcActionClassInfoList* MrvActionClasses();
TPlcActionInfoList* MrvActions();
TPlcEnumValuesInfo* MrvEnumValues();
void RegisterMrvCatalogueParts();

}  // namespace MrvPLC
