// The actions of the recording product with their parameters, as MrvActions
// lists them, and their exchange with MrvActions' match actions through the
// message buffer's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/mirrane/model/name_strings.h"
#include "dialogs/mirrane/model/parameter_variant.h"
#include "mrv_actions.h"

namespace MrvPLC {

class CInternalDlgsMessageBuffer;

// The code that stands for no action; no catalogue entry has it.
inline constexpr int32_t kNoActionCode = 2147483647;

struct TPlcParameterInfo {
  bool set = false;  // the parameter has a value
  TPlcParameterVariant value;
  TPlcNameStrings names;  // the display name captions the parameter's row

  TPlcParameterInfo() = default;
  explicit TPlcParameterInfo(const TMrvParameterPlainInfo& record);
};

struct TPlcActionInfo {
  int32_t classNumber = 0;
  int32_t code = 0;
  TPlcNameStrings names;
  std::u16string comment;  // the match action's description
  // In MrvActions' order, which is also the order of their entries.
  std::vector<TPlcParameterInfo> parameters;

  TPlcActionInfo() = default;
  // The action of the record with its parameters from MrvActions.
  explicit TPlcActionInfo(const TMrvActionPlainInfo& record);

  // The comment and every parameter's value and set flag from a match action
  // of this action; false, with nothing changed, for one of another action or
  // without bytes, and false for bytes that end early.
  bool ReadFromMatchAction(MRVACTIONHANDLE match);
  // The same from the bytes of a match action in a read buffer.
  bool ReadFromMessageBuffer(CInternalDlgsMessageBuffer& buffer);
  // A new match action (the caller's) of this action, its comment and its set
  // parameters; null when MrvActions refuses the bytes.
  MRVACTIONHANDLE CreateMatchAction() const;
  // The header and every parameter's entry, its set flag as presence.
  void WriteToMessageBuffer(CInternalDlgsMessageBuffer& buffer) const;
};

struct TPlcActionInfoList {
  // The comment's names, then every action, in MrvActions' order.
  TPlcActionInfoList();

  // The first entry of the code, or null.
  TPlcActionInfo* FindByCode(int32_t code);
  const TPlcActionInfo* FindByCode(int32_t code) const;
  // The entry of the match action's action, filled from it whether or not
  // every value could be read; null for a null handle or an action the list
  // lacks.
  TPlcActionInfo* LoadFromMatchAction(MRVACTIONHANDLE match);

  std::vector<TPlcActionInfo> actions;
  // The match action's comment, shown as a pseudo-parameter above the others.
  TPlcParameterInfo descriptionInfo;
};

// The action code of a match action, or kNoActionCode when MrvActions gives none.
int32_t GetMatchActionCode(MRVACTIONHANDLE match);

}  // namespace MrvPLC
