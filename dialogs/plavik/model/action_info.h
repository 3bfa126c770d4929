// The platform action catalogue of the dialogs as the action library lists
// it: every action with its parameters, the generic parameters that every
// match template may carry, and the match-description pseudo-parameter; and
// the exchange of their values with the library's match templates by
// parameter name. Everything is copied out of the library when built; each
// dialog builds its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/plavik/model/name_strings.h"
#include "dialogs/plavik/model/parameter_variant.h"
#include "platform/actions/include/plx_actions.h"

namespace PlxPLC {

struct TPlavikPlcParameterInfo {
  bool Assigned = false;  // set in the template read or by the user; only these are written
  TPlavikPlcParameterVariant Value;
  TPlcNameStrings Names;

  TPlavikPlcParameterInfo() = default;
  // The record's descriptor with every value 0, false or empty, but for a
  // DateTime (the present moment) and a GUID or Resource (the null GUID).
  explicit TPlavikPlcParameterInfo(const TPlavikParameterPlainInfo& record);

  // Assigned := the template holds a value under Name (in any letter case);
  // then Value from it. A template without it leaves Value as it was.
  void ReadMatchAction(PlxAction* match);
  // Value into the template under Name; the library's result is not looked at.
  void WriteMatchAction(PlxAction* match) const;
};

struct TPlavikPlcActionInfo {
  int32_t ClassCode = 0;
  int32_t ActionCode = 0;
  int32_t Priority = 0;  // listed only while the priority level is at least this
  int32_t Flags = 0;
  TPlcNameStrings Names;
  std::u16string MatchDescription;
  std::vector<TPlavikPlcParameterInfo> Parameters;  // in the library's order

  TPlavikPlcActionInfo() = default;
  // The action of the record with its parameters from the library (none for
  // a code it does not know).
  explicit TPlavikPlcActionInfo(const TPlavikActionPlainInfo& record);

  // MatchDescription (empty when the library gives none) and every
  // parameter from the template; false, nothing changed, for null.
  bool ReadMatchAction(PlxAction* match);
  // A new template of this action (the caller's handle) with MatchDescription
  // and every assigned parameter; null when the library makes none.
  PlxAction* CreateMatchAction() const;
};

struct TPlavikPlcGenericParameterInfo {
  // The library's generic parameters but its first, the match description.
  TPlavikPlcGenericParameterInfo();

  // Every parameter from the template; false for null.
  bool ReadMatchAction(PlxAction* match);
  // Every assigned parameter into the template; false for null.
  bool WriteMatchAction(PlxAction* match) const;

  std::vector<TPlavikPlcParameterInfo> Parameters;
};

class TPlavikPlcActionInfoList : public std::vector<TPlavikPlcActionInfo> {
 public:
  // Every action in the library's order (class code 0), or only those of the class.
  explicit TPlavikPlcActionInfoList(int32_t class_code);

  // The first action of the code, or null.
  TPlavikPlcActionInfo* FindByActionCode(int32_t code);
  const TPlavikPlcActionInfo* FindByActionCode(int32_t code) const;
  // The action of the template, filled from it; null for a null handle or an
  // action that the list lacks (nothing changes then).
  TPlavikPlcActionInfo* ReadMatchAction(PlxAction* match);

  // The match description's names; built from a zeroed record when the
  // library has none.
  TPlavikPlcParameterInfo DescriptionInfo;
};

}  // namespace PlxPLC
