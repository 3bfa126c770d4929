#include "actiondb/query_filters.h"

#include <algorithm>
#include <optional>

#include "actiondb/action_type_info.h"
#include "actiondb/query_text_match.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

bool CDB_QueryFilter_Text0::Matches(const std::string& text) const { return QueryTextMatches(text, text_, mode_); }

namespace {

// The tests that alarm and action filters make alike on their record information.
template <typename Info>
std::optional<bool> TestShared(Info& info, TDB_FilterField field, const TDB_FilterParams& p,
                               const CDB_QueryFilter_Text0& text) {
  switch (field) {
    case TDB_FilterField::kTimeLocalMin:
      return TimeOrderValue(info.LocalTime()) >= TimeOrderValue(p.time);
    case TDB_FilterField::kTimeLocalMax:
      return TimeOrderValue(info.LocalTime()) <= TimeOrderValue(p.time);
    case TDB_FilterField::kTypeId:
      return InQueryRange<int64_t>(info.TypeId(), p.lower, p.upper);
    case TDB_FilterField::kQsmFlag:
      return info.QsmFlag() == p.flag;
    case TDB_FilterField::kText:
      return text.Matches(info.Text());
    case TDB_FilterField::kGroupName:
      return text.Matches(info.GroupName());
    case TDB_FilterField::kGroupDesc:
      return text.Matches(info.GroupDesc());
    default:
      return std::nullopt;
  }
}

}  // namespace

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
  if (std::optional<bool> shared = TestShared(info_, field_, params_, *this)) return *shared;
  switch (field_) {
    case TDB_FilterField::kGroupId:
      return InQueryRange<int64_t>(info_.GroupId(), params_.lower, params_.upper);
    case TDB_FilterField::kAck:
      return uint8_t(info_.AckKey() > 0) == params_.flag;
    case TDB_FilterField::kQuit:
      return uint8_t(info_.QuitKey() > 0) == params_.flag;
    case TDB_FilterField::kTypeName:
      return Matches(info_.TypeName());
    case TDB_FilterField::kTypeDesc:
      return Matches(info_.TypeDesc());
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
  if (std::optional<bool> shared = TestShared(info_, field_, params_, *this)) return *shared;
  switch (field_) {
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
    case TDB_FilterField::kSenderName:
      return Matches(info_.SenderName());
    case TDB_FilterField::kSenderDesc:
      return Matches(info_.SenderDesc());
    case TDB_FilterField::kMonitorId:
      return InQueryRange<int64_t>(info_.VideoOutput(), params_.lower, params_.upper);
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

// Copies the parameters of a filter message of class T with set; false for a
// message of another class.
template <typename T, auto set>
bool Read(const CDataBaseFilter& filter, TDB_FilterParams& p) {
  const T* f = As<T>(filter);
  if (f != nullptr) set(*f, p);
  return f != nullptr;
}
constexpr auto kTime = [](const auto& f, TDB_FilterParams& p) { p.time = f.LocalTime(); };
constexpr auto kRange = [](const auto& f, TDB_FilterParams& p) { p.lower = f.MinValue(), p.upper = f.MaxValue(); };
constexpr auto kSenderRange = [](const auto& f, TDB_FilterParams& p) {
  p.lower = f.MinSenderID(), p.upper = f.MaxSenderID();
};
constexpr auto kFlag = [](const auto& f, TDB_FilterParams& p) { p.flag = f.Value() ? 1 : 0; };
constexpr auto kText = [](const auto& f, TDB_FilterParams& p) { p.text = f.Text(), p.mode = f.CompareMode(); };
constexpr auto kTypeList = [](const auto& f, TDB_FilterParams& p) { p.text = f.TypeIDList(); };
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
    {CDBFLocalTime_GrtEqu::TypeId, Read<CDBFLocalTime_GrtEqu, kTime>, kRankAlarmTimeLocalMin, F::kTimeLocalMin,
     kRankActionTimeLocalMin, F::kTimeLocalMin},
    {CDBFLocalTime_LowEqu::TypeId, Read<CDBFLocalTime_LowEqu, kTime>, kRankAlarmTimeLocalMax, F::kTimeLocalMax,
     kRankActionTimeLocalMax, F::kTimeLocalMax},
    {CDBFTypeID::TypeId, Read<CDBFTypeID, kRange>, kRankAlarmTypeID, F::kTypeId, kRankActionActionCode, F::kTypeId},
    {CDBFStartMonitorGroupID::TypeId, Read<CDBFStartMonitorGroupID, kRange>, kRankAlarmStartMonRingID, F::kGroupId, 0,
     F::kAlways},
    {CDBFMonitorGroupID::TypeId, Read<CDBFMonitorGroupID, kRange>, kRankAlarmPresentedOnMonRings, F::kGroupId, 0,
     F::kAlways},
    {CDBFWithQsmIIRelation::TypeId, Read<CDBFWithQsmIIRelation, kFlag>, kRankAlarmWithQsmEvent, F::kQsmFlag,
     kRankActionWithQsmEvent, F::kQsmFlag},
    {CDBFWithAck::TypeId, Read<CDBFWithAck, kFlag>, kRankAlarmWithAck, F::kAck, 0, F::kAlways},
    {CDBFWithQuit::TypeId, Read<CDBFWithQuit, kFlag>, kRankAlarmWithQuit, F::kQuit, 0, F::kAlways},
    {CDBFText::TypeId, Read<CDBFText, kText>, kRankAlarmText, F::kText, kRankActionText, F::kText},
    {CDBFTypeName::TypeId, Read<CDBFTypeName, kText>, kRankAlarmTypeName, F::kTypeName, kRankActionActionName,
     F::kActionName},
    {CDBFTypeDesc::TypeId, Read<CDBFTypeDesc, kText>, kRankAlarmTypeDesc, F::kTypeDesc, 0, F::kAlways},
    {CDBFStartMonitorGroupName::TypeId, Read<CDBFStartMonitorGroupName, kText>, kRankAlarmStartMonRingName,
     F::kGroupName, 0, F::kAlways},
    {CDBFStartMonitorGroupDesc::TypeId, Read<CDBFStartMonitorGroupDesc, kText>, kRankAlarmStartMonRingDescription,
     F::kGroupDesc, 0, F::kAlways},
    {CDBFActionKind::TypeId, Read<CDBFActionKind, kRange>, 0, F::kAlways, kRankActionActionKind, F::kActionKind},
    {CDBFSenderID::TypeId, Read<CDBFSenderID, kSenderRange>, 0, F::kAlways, kRankActionSourceClient, F::kSenderId},
    {CDBFSenderName::TypeId, Read<CDBFSenderName, kText>, 0, F::kAlways, kRankActionSourceClientName, F::kSenderName},
    {CDBFSenderDesc::TypeId, Read<CDBFSenderDesc, kText>, 0, F::kAlways, kRankActionSourceClientDesc, F::kSenderDesc},
    {CDBFMonitorGroupName::TypeId, Read<CDBFMonitorGroupName, kText>, kRankAlarmPresentedMonRingName, F::kGroupName, 0,
     F::kAlways},
    {CDBFMonitorGroupDesc::TypeId, Read<CDBFMonitorGroupDesc, kText>, kRankAlarmPresentedMonRingDescription,
     F::kGroupDesc, 0, F::kAlways},
    {CDBFActionList::TypeId, Read<CDBFActionList, kTypeList>, 0, F::kAlways, kRankActionActionList, F::kActionList},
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
