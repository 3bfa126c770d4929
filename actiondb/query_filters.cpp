#include "actiondb/query_filters.h"

#include <algorithm>

#include "actiondb/action_type_info.h"
#include "actiondb/query_text_match.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

bool CDB_QueryFilter_Text0::Matches(const std::string& text) const { return QueryTextMatches(text, text_, mode_); }

// ---- alarm filters ----

CDB_QueryFilter_Alarm::CDB_QueryFilter_Alarm(int16_t rank, TDB_FilterField field, const TDB_FilterParams& params,
                                             CDB_QueryGetInfo_Alarm& info)
    : CDB_QueryFilter_0(rank),
      CDB_QueryFilter_Text0(params.text, params.mode),
      field_(field),
      params_(params),
      info_(info) {}

bool CDB_QueryFilter_Alarm::LooksIntoActions() const {
  return Rank() == kRankAlarmPresentedOnMonRings || Rank() == kRankAlarmPresentedMonRingName ||
         Rank() == kRankAlarmPresentedMonRingDescription;
}

bool CDB_QueryFilter_Alarm::TestOwn() {
  switch (field_) {
    case TDB_FilterField::kTimeLocalMin:
      return TimeOrderValue(info_.LocalTime()) >= TimeOrderValue(params_.time);
    case TDB_FilterField::kTimeLocalMax:
      return TimeOrderValue(info_.LocalTime()) <= TimeOrderValue(params_.time);
    case TDB_FilterField::kTypeId:
      return InQueryRange<int64_t>(info_.TypeId(), params_.lower, params_.upper);
    case TDB_FilterField::kGroupId:
      return InQueryRange<int64_t>(info_.GroupId(), params_.lower, params_.upper);
    case TDB_FilterField::kQsmFlag:
      return info_.QsmFlag() == params_.flag;
    case TDB_FilterField::kAck:
      return uint8_t(info_.AckKey() > 0) == params_.flag;
    case TDB_FilterField::kQuit:
      return uint8_t(info_.QuitKey() > 0) == params_.flag;
    case TDB_FilterField::kText:
      return Matches(info_.Text());
    case TDB_FilterField::kTypeName:
      return Matches(info_.TypeName());
    case TDB_FilterField::kTypeDesc:
      return Matches(info_.TypeDesc());
    case TDB_FilterField::kGroupName:
      return Matches(info_.GroupName());
    case TDB_FilterField::kGroupDesc:
      return Matches(info_.GroupDesc());
    default:
      return false;
  }
}

bool CDB_QueryFilter_Alarm::Test() {
  if (TestOwn()) return true;
  if (!LooksIntoActions() || info_.Presented() == 0) return false;
  // The alarm was presented: one of its actions may have shown it on the group.
  TDB_FilterField field = field_ == TDB_FilterField::kGroupId     ? TDB_FilterField::kMonitorId
                          : field_ == TDB_FilterField::kGroupName ? TDB_FilterField::kGroupName
                                                                  : TDB_FilterField::kGroupDesc;
  int16_t rank = field == TDB_FilterField::kMonitorId   ? kRankActionMonitorID
                 : field == TDB_FilterField::kGroupName ? kRankActionMonitorName
                                                        : kRankActionMonitorDesc;
  return info_.AnyActionPasses(std::make_unique<CDB_QueryFilter_Action>(rank, field, params_, info_.ActionInfo()));
}

// ---- action filters ----

CDB_QueryFilter_Action::CDB_QueryFilter_Action(int16_t rank, TDB_FilterField field, const TDB_FilterParams& params,
                                               CDB_QueryGetInfo_Action& info)
    : CDB_QueryFilter_0(rank),
      CDB_QueryFilter_Text0(params.text, params.mode),
      field_(field),
      params_(params),
      info_(info) {
  if (field_ == TDB_FilterField::kActionList) types_ = ParseActionTypeList(params.text);
}

bool CDB_QueryFilter_Action::Test() {
  switch (field_) {
    case TDB_FilterField::kTimeLocalMin:
      return TimeOrderValue(info_.LocalTime()) >= TimeOrderValue(params_.time);
    case TDB_FilterField::kTimeLocalMax:
      return TimeOrderValue(info_.LocalTime()) <= TimeOrderValue(params_.time);
    case TDB_FilterField::kTypeId:
      return InQueryRange<int64_t>(info_.TypeId(), params_.lower, params_.upper);
    case TDB_FilterField::kActionKind:
      return InQueryRange<int64_t>(static_cast<int8_t>(ActionCategoryOfType(info_.TypeId())), params_.lower,
                                   params_.upper);
    case TDB_FilterField::kSenderId:
      return InQueryRange<int64_t>(info_.SenderId(), params_.lower, params_.upper);
    case TDB_FilterField::kActionList:
      return types_.empty() || types_.count(info_.TypeId()) != 0;
    case TDB_FilterField::kAlways:
      return true;
    case TDB_FilterField::kActionName:
      return Matches(ActionNameOfType(info_.TypeId()));
    case TDB_FilterField::kText:
      return Matches(info_.Text());
    case TDB_FilterField::kQsmFlag:
      return info_.QsmFlag() == params_.flag;
    case TDB_FilterField::kSenderName:
      return Matches(info_.SenderName());
    case TDB_FilterField::kSenderDesc:
      return Matches(info_.SenderDesc());
    case TDB_FilterField::kMonitorId:
      return InQueryRange<int64_t>(info_.VideoOutput(), params_.lower, params_.upper);
    case TDB_FilterField::kGroupName:
      return Matches(info_.GroupName());
    case TDB_FilterField::kGroupDesc:
      return Matches(info_.GroupDesc());
    default:
      return false;
  }
}

// ---- list ----

void CDB_QueryFilterList0::Add(std::unique_ptr<CDB_QueryFilter_0> filter) {
  const int16_t rank = filter->Rank();
  auto at = std::find_if(filters_.begin(), filters_.end(), [rank](const auto& f) { return f->Rank() >= rank; });
  filters_.insert(at, std::move(filter));
}

bool CDB_QueryFilterList0::AllPass() {
  for (auto& filter : filters_) {
    if (!filter->Test()) return false;
  }
  return true;
}

// ---- conversion ----

namespace {

using F = TDB_FilterField;

template <typename T>
const T* As(const CDataBaseFilter& filter) {
  return dynamic_cast<const T*>(&filter);
}

// Readers of the parameters of one filter class; false for a message of another class.
template <typename T>
bool ReadTime(const CDataBaseFilter& filter, TDB_FilterParams& p) {
  const T* f = As<T>(filter);
  if (f != nullptr) p.time = f->LocalTime();
  return f != nullptr;
}
template <typename T>
bool ReadRange(const CDataBaseFilter& filter, TDB_FilterParams& p) {
  const T* f = As<T>(filter);
  if (f != nullptr) p.lower = f->MinValue(), p.upper = f->MaxValue();
  return f != nullptr;
}
bool ReadSenderRange(const CDataBaseFilter& filter, TDB_FilterParams& p) {
  const auto* f = As<CDBFSenderID>(filter);
  if (f != nullptr) p.lower = f->MinSenderID(), p.upper = f->MaxSenderID();
  return f != nullptr;
}
template <typename T>
bool ReadFlag(const CDataBaseFilter& filter, TDB_FilterParams& p) {
  const T* f = As<T>(filter);
  if (f != nullptr) p.flag = f->Value() ? 1 : 0;
  return f != nullptr;
}
template <typename T>
bool ReadText(const CDataBaseFilter& filter, TDB_FilterParams& p) {
  const T* f = As<T>(filter);
  if (f != nullptr) p.text = f->Text(), p.mode = f->CompareMode();
  return f != nullptr;
}
bool ReadTypeList(const CDataBaseFilter& filter, TDB_FilterParams& p) {
  const auto* f = As<CDBFActionList>(filter);
  if (f != nullptr) p.text = f->TypeIDList();
  return f != nullptr;
}
bool ReadNothing(const CDataBaseFilter&, TDB_FilterParams&) { return true; }

struct TFilterConversion {
  int32_t type_id;
  bool (*read)(const CDataBaseFilter& filter, TDB_FilterParams& params);
  int16_t alarm_rank;  // 0: no alarm filter
  F alarm_field;
  int16_t action_rank;  // 0: no action filter
  F action_field;
};

// Type ids 41 and 42 (key bounds) have no engine filter.
const TFilterConversion kConversions[] = {
    {CDBFLocalTime_GrtEqu::TypeId, ReadTime<CDBFLocalTime_GrtEqu>, kRankAlarmTimeLocalMin, F::kTimeLocalMin,
     kRankActionTimeLocalMin, F::kTimeLocalMin},
    {CDBFLocalTime_LowEqu::TypeId, ReadTime<CDBFLocalTime_LowEqu>, kRankAlarmTimeLocalMax, F::kTimeLocalMax,
     kRankActionTimeLocalMax, F::kTimeLocalMax},
    {CDBFTypeID::TypeId, ReadRange<CDBFTypeID>, kRankAlarmTypeID, F::kTypeId, kRankActionActionCode, F::kTypeId},
    {CDBFStartMonitorGroupID::TypeId, ReadRange<CDBFStartMonitorGroupID>, kRankAlarmStartMonRingID, F::kGroupId, 0,
     F::kAlways},
    {CDBFMonitorGroupID::TypeId, ReadRange<CDBFMonitorGroupID>, kRankAlarmPresentedOnMonRings, F::kGroupId, 0,
     F::kAlways},
    {CDBFWithQsmIIRelation::TypeId, ReadFlag<CDBFWithQsmIIRelation>, kRankAlarmWithQsmEvent, F::kQsmFlag,
     kRankActionWithQsmEvent, F::kQsmFlag},
    {CDBFWithAck::TypeId, ReadFlag<CDBFWithAck>, kRankAlarmWithAck, F::kAck, 0, F::kAlways},
    {CDBFWithQuit::TypeId, ReadFlag<CDBFWithQuit>, kRankAlarmWithQuit, F::kQuit, 0, F::kAlways},
    {CDBFText::TypeId, ReadText<CDBFText>, kRankAlarmText, F::kText, kRankActionText, F::kText},
    {CDBFTypeName::TypeId, ReadText<CDBFTypeName>, kRankAlarmTypeName, F::kTypeName, kRankActionActionName,
     F::kActionName},
    {CDBFTypeDesc::TypeId, ReadText<CDBFTypeDesc>, kRankAlarmTypeDesc, F::kTypeDesc, 0, F::kAlways},
    {CDBFStartMonitorGroupName::TypeId, ReadText<CDBFStartMonitorGroupName>, kRankAlarmStartMonRingName, F::kGroupName,
     0, F::kAlways},
    {CDBFStartMonitorGroupDesc::TypeId, ReadText<CDBFStartMonitorGroupDesc>, kRankAlarmStartMonRingDescription,
     F::kGroupDesc, 0, F::kAlways},
    {CDBFActionKind::TypeId, ReadRange<CDBFActionKind>, 0, F::kAlways, kRankActionActionKind, F::kActionKind},
    {CDBFSenderID::TypeId, ReadSenderRange, 0, F::kAlways, kRankActionSourceClient, F::kSenderId},
    {CDBFSenderName::TypeId, ReadText<CDBFSenderName>, 0, F::kAlways, kRankActionSourceClientName, F::kSenderName},
    {CDBFSenderDesc::TypeId, ReadText<CDBFSenderDesc>, 0, F::kAlways, kRankActionSourceClientDesc, F::kSenderDesc},
    {CDBFMonitorGroupName::TypeId, ReadText<CDBFMonitorGroupName>, kRankAlarmPresentedMonRingName, F::kGroupName, 0,
     F::kAlways},
    {CDBFMonitorGroupDesc::TypeId, ReadText<CDBFMonitorGroupDesc>, kRankAlarmPresentedMonRingDescription, F::kGroupDesc,
     0, F::kAlways},
    {CDBFActionList::TypeId, ReadTypeList, 0, F::kAlways, kRankActionActionList, F::kActionList},
    {CDBFQsmSystem::TypeId, ReadNothing, 0, F::kAlways, kRankActionQsmSystem, F::kAlways},
    {CDBFMrvSystem::TypeId, ReadNothing, 0, F::kAlways, kRankActionMrvSystem, F::kAlways},
    {CDBFPlavikSystem::TypeId, ReadNothing, 0, F::kAlways, kRankActionPlavikSystem, F::kAlways},
};

// The conversion of a filter message with its parameters read; null when there is none.
const TFilterConversion* Convert(const CDataBaseFilter& filter, TDB_FilterParams& params) {
  for (const auto& c : kConversions) {
    if (c.type_id == filter.GetTypeId()) return c.read(filter, params) ? &c : nullptr;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<CDB_QueryFilter_0> CreateAlarmFilter(const CDataBaseFilter& filter, CDB_QueryGetInfo_Alarm& info) {
  TDB_FilterParams params;
  const TFilterConversion* c = Convert(filter, params);
  if (c == nullptr || c->alarm_rank == 0) return nullptr;
  return std::make_unique<CDB_QueryFilter_Alarm>(c->alarm_rank, c->alarm_field, params, info);
}

std::unique_ptr<CDB_QueryFilter_0> CreateActionFilter(const CDataBaseFilter& filter, CDB_QueryGetInfo_Action& info) {
  TDB_FilterParams params;
  const TFilterConversion* c = Convert(filter, params);
  if (c == nullptr || c->action_rank == 0) return nullptr;
  return std::make_unique<CDB_QueryFilter_Action>(c->action_rank, c->action_field, params, info);
}
