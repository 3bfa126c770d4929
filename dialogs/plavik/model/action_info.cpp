#include "dialogs/plavik/model/action_info.h"

#include <utility>

#include "dialogs/common/enumerated_records.h"
#include "dialogs/plavik/model/value_texts.h"

namespace PlxPLC {

namespace {

std::vector<TPlavikParameterPlainInfo> ParameterRecords(int32_t action_code) {
  return EnumeratedRecords<TPlavikParameterPlainInfo>(
      Plavik_Action_GetNumberOfActionParameters(action_code), [action_code](auto* records, uint32_t capacity) {
        return Plavik_Action_EnumerateActionParameters(records, static_cast<int32_t>(capacity), action_code);
      });
}

// The parameters of the records from `first` on.
std::vector<TPlavikPlcParameterInfo> ParameterInfos(const std::vector<TPlavikParameterPlainInfo>& records,
                                                size_t first) {
  std::vector<TPlavikPlcParameterInfo> parameters;
  for (size_t i = first; i < records.size(); ++i) parameters.emplace_back(records[i]);
  return parameters;
}

}  // namespace

TPlavikPlcParameterInfo::TPlavikPlcParameterInfo(const TPlavikParameterPlainInfo& record) : Names(record) {
  Value.Type = record.ValueType;
  Value.View = record.Domain;
  Value.Priority = record.PriorityLevel;
  Value.EnumType = record.EnumType;
  Value.DbFieldMask = record.EventFields;
  if (Value.Type == pvtDateTime) {
    TextToDateTime(nullptr, 0, Value.DateTimeValue);
  } else if (Value.Type == pvtGuid || Value.Type == pvtResource) {
    TextToGuid(nullptr, 0, Value.GuidValue);
  }
}

TPlavikPlcActionInfo::TPlavikPlcActionInfo(const TPlavikActionPlainInfo& record)
    : ClassCode(record.ClassCode),
      ActionCode(record.ActionCode),
      Priority(record.Priority),
      Flags(record.Flags),
      Names(record),
      Parameters(ParameterInfos(ParameterRecords(record.ActionCode), 0)) {}

TPlavikPlcGenericParameterInfo::TPlavikPlcGenericParameterInfo() : Parameters(ParameterInfos(ParameterRecords(0), 1)) {}

TPlavikPlcActionInfoList::TPlavikPlcActionInfoList(int32_t class_code) {
  TPlavikParameterPlainInfo description{};
  Plavik_Action_GetMatchActionDescriptionInfo(&description);
  DescriptionInfo = TPlavikPlcParameterInfo(description);
  const std::vector<TPlavikActionPlainInfo> records = EnumeratedRecords<TPlavikActionPlainInfo>(
      Plavik_Action_GetNumberOfActions(), [](TPlavikActionPlainInfo* records, uint32_t capacity) {
        return Plavik_Action_EnumerateActions(records, static_cast<int32_t>(capacity));
      });
  for (const auto& record : records) {
    if (class_code == 0 || record.ClassCode == class_code) emplace_back(record);
  }
}

const TPlavikPlcActionInfo* TPlavikPlcActionInfoList::FindByActionCode(int32_t code) const {
  for (const auto& action : *this) {
    if (action.ActionCode == code) return &action;
  }
  return nullptr;
}

TPlavikPlcActionInfo* TPlavikPlcActionInfoList::FindByActionCode(int32_t code) {
  return const_cast<TPlavikPlcActionInfo*>(std::as_const(*this).FindByActionCode(code));
}

}  // namespace PlxPLC
