// What the action selection dialog's parameter grid asks of the model: which
// generic parameters it lists, how a row is edited and what its pick list
// offers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/plavik/model/parameter_variant.h"

namespace PlxPLC {

class TPlavikPlcEnumValuesInfo;

// While its switch of DialogSettings() (dialog_settings.h) is on: the name
// is one of the generic audit parameters ("ClientAccount", "ClientHost",
// "ClientType", "User1", "User2") or of the generic center-PLC parameters
// ("PLCServer", "TargetPLCServer"), letter case counting.
bool IsGenericAuditParameter(const std::u16string& name);
bool IsGenericCenterPlcParameter(const std::u16string& name);

enum class TParameterEditStyle : uint8_t { esSimple, esPickList };

// The properties of one parameter row that the dialog maps onto its grid.
struct TParameterItemProp {
  TParameterEditStyle EditStyle = TParameterEditStyle::esSimple;
};

// A pick list for Bool, and for Int32 with bit 0x1000 in its enumeration
// type; a simple editor for everything else.
void SetParameterEditStyle(const TPlavikPlcParameterVariant& value, TParameterItemProp& row);

// The list emptied, then the parameter's offers: "Sysadmin" for a String
// holding a user name (View 1); the present moment's text for a DateTime; the
// null GUID's text for a GUID; the display names of Bool's values, or of an
// Int32's enumeration type (bit 0x1000), by ascending value. A clock the
// date-time cannot hold throws Zantor::EZantorDateTime, the list empty.
void FillParameterPickList(const TPlavikPlcEnumValuesInfo& values, const TPlavikPlcParameterVariant& value,
                           std::vector<std::u16string>& list);

}  // namespace PlxPLC
