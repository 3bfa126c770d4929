// The catalogue's exchange with the action library's match templates.
#include "dialogs/plavik/model/action_info.h"
#include "dialogs/plavik/model/value_record.h"

namespace PlxPLC {

void TPlavikPlcParameterInfo::ReadMatchAction(PlxAction* match) {
  TPlcValueRecord record;
  Assigned = PlavikMatchAct_GetParameterByName(match, Names.Name.c_str(), &record.Record);
  if (Assigned) Value.SetFromRecord(record.Record);
}

void TPlavikPlcParameterInfo::WriteMatchAction(PlxAction* match) const {
  TPlcValueRecord record;
  Value.StoreInRecord(record.Record);
  PlavikMatchAct_SetParameterByName(match, Names.Name.c_str(), &record.Record);
}

bool TPlavikPlcActionInfo::ReadMatchAction(PlxAction* match) {
  if (match == nullptr) return false;
  const char16_t* description = nullptr;
  MatchDescription = PlavikMatchAct_GetDescriptionW(match, &description) ? CopyText(description) : std::u16string();
  for (auto& parameter : Parameters) parameter.ReadMatchAction(match);
  return true;
}

PlxAction* TPlavikPlcActionInfo::CreateMatchAction() const {
  PlxAction* match = PlavikMatchAct_CreateActionByName(Names.Name.c_str());
  if (match == nullptr) return nullptr;
  try {
    PlavikMatchAct_SetDescriptionW(match, MatchDescription.c_str());
    for (const auto& parameter : Parameters) {
      if (parameter.Assigned) parameter.WriteMatchAction(match);
    }
  } catch (...) {
    PlxAct_CloseHandle(match);
    throw;
  }
  return match;
}

bool TPlavikPlcGenericParameterInfo::ReadMatchAction(PlxAction* match) {
  if (match == nullptr) return false;
  for (auto& parameter : Parameters) parameter.ReadMatchAction(match);
  return true;
}

bool TPlavikPlcGenericParameterInfo::WriteMatchAction(PlxAction* match) const {
  if (match == nullptr) return false;
  for (const auto& parameter : Parameters) {
    if (parameter.Assigned) parameter.WriteMatchAction(match);
  }
  return true;
}

TPlavikPlcActionInfo* TPlavikPlcActionInfoList::ReadMatchAction(PlxAction* match) {
  if (match == nullptr) return nullptr;
  int32_t code = 0;
  if (!PlavikMatchAct_GetActionCode(match, &code)) code = 0;
  TPlavikPlcActionInfo* action = FindByActionCode(code);
  if (action != nullptr) action->ReadMatchAction(match);
  return action;
}

}  // namespace PlxPLC
