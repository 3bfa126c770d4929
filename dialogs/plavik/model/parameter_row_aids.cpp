#include "dialogs/plavik/model/parameter_row_aids.h"

#include <algorithm>
#include <string_view>

#include "dialogs/plavik/model/dialog_settings.h"
#include "dialogs/plavik/model/enum_values_info.h"

namespace PlxPLC {

namespace {

constexpr int32_t kEnumerationBit = 0x1000;
constexpr int32_t kUserNameView = 1;

constexpr std::u16string_view kAuditNames[] = {u"ClientAccount", u"ClientHost", u"ClientType", u"User1", u"User2"};
constexpr std::u16string_view kCenterPlcNames[] = {u"PLCServer", u"TargetPLCServer"};

template <size_t N>
bool OneOf(const std::u16string& name, const std::u16string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), std::u16string_view(name)) != std::end(names);
}

bool IsEnumeration(const TPlavikPlcParameterVariant& value) {
  return value.Type == pvtInt32 && (value.EnumType & kEnumerationBit) != 0;
}

}  // namespace

bool IsGenericAuditParameter(const std::u16string& name) {
  return DialogSettings().Audit() && OneOf(name, kAuditNames);
}

bool IsGenericCenterPlcParameter(const std::u16string& name) {
  return DialogSettings().CenterPlc() && OneOf(name, kCenterPlcNames);
}

void SetParameterEditStyle(const TPlavikPlcParameterVariant& value, TParameterItemProp& row) {
  row.EditStyle = value.Type == pvtBool || IsEnumeration(value) ? TParameterEditStyle::esPickList
                                                                : TParameterEditStyle::esSimple;
}

void FillParameterPickList(const TPlavikPlcEnumValuesInfo& values, const TPlavikPlcParameterVariant& value,
                           std::vector<std::u16string>& list) {
  list.clear();
  switch (value.Type) {
    case pvtWideString:
      if (value.View == kUserNameView) list.emplace_back(u"Sysadmin");
      break;
    case pvtDateTime: {
      Zantor::TZantorDateTime now;
      now.SetNow();
      const std::string text = now.ToText();
      list.emplace_back(text.begin(), text.end());
      break;
    }
    case pvtGuid:
      list.emplace_back(u"00000000-0000-0000-0000-000000000000");
      break;
    case pvtBool:
      list = values.PlainNames(1);
      break;
    default:
      if (IsEnumeration(value)) list = values.PlainNames(static_cast<uint32_t>(value.EnumType));
      break;
  }
}

}  // namespace PlxPLC
