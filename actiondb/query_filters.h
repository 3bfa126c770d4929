// Engine filters of the database queries: each tests the record a scan stands
// on (through the query's record information) and has a rank; a query keeps
// its filters sorted by rank and passes a record only when all accept it.
// CreateAlarmFilter and CreateActionFilter turn a filter message into the
// engine filter of an alarm or an action query, or none where it does not apply.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actiondb/query_record_info.h"

namespace TaviAPI_Namespace {
class CDataBaseFilter;
}

class CDB_QueryFilter_0 {
 public:
  explicit CDB_QueryFilter_0(int16_t rank) : rank_(rank) {}
  virtual ~CDB_QueryFilter_0() = default;
  virtual bool Test() = 0;
  int16_t Rank() const { return rank_; }

 private:
  int16_t rank_;
};

// Compare mode and text of the filters that compare a text.
class CDB_QueryFilter_Text0 {
 public:
  CDB_QueryFilter_Text0(std::string text, int32_t mode) : text_(std::move(text)), mode_(mode) {}
  bool Matches(const std::string& text) const;
  const std::string& FilterText() const { return text_; }
  int32_t Mode() const { return mode_; }

 private:
  std::string text_;
  int32_t mode_;
};

// Ranks.
enum : int16_t {
  kRankAlarmTimeLocalMin = 121,
  kRankAlarmTimeLocalMax = 122,
  kRankAlarmTypeID = 131,
  kRankAlarmStartMonRingID = 132,
  kRankAlarmWithQsmEvent = 141,
  kRankAlarmWithAck = 142,
  kRankAlarmWithQuit = 143,
  kRankAlarmText = 211,
  kRankAlarmTypeName = 311,
  kRankAlarmTypeDesc = 312,
  kRankAlarmStartMonRingName = 321,
  kRankAlarmStartMonRingDescription = 322,
  kRankAlarmPresentedOnMonRings = 411,
  kRankAlarmPresentedMonRingName = 451,
  kRankAlarmPresentedMonRingDescription = 452,
  kRankActionTimeLocalMin = 521,
  kRankActionTimeLocalMax = 522,
  kRankActionActionCode = 531,
  kRankActionActionKind = 532,
  kRankActionSourceClient = 533,
  kRankActionActionList = 540,
  kRankActionQsmSystem = 541,
  kRankActionMrvSystem = 542,
  kRankActionPlavikSystem = 543,
  kRankActionActionName = 610,
  kRankActionText = 611,
  kRankActionWithQsmEvent = 612,
  kRankActionMonitorID = 613,
  kRankActionSourceClientName = 711,
  kRankActionSourceClientDesc = 712,
  kRankActionMonitorName = 721,
  kRankActionMonitorDesc = 722,
};

// Value >= lower and (upper == 0 or value <= upper).
template <typename T>
bool InQueryRange(T value, T lower, T upper) {
  return value >= lower && (upper == 0 || value <= upper);
}

// What an alarm or action filter tests, as a value of the record information.
enum class TDB_FilterField : uint8_t {
  kTimeLocalMin,
  kTimeLocalMax,
  kTypeId,
  kGroupId,
  kQsmFlag,
  kAck,
  kQuit,
  kActionKind,
  kSenderId,
  kText,
  kTypeName,
  kTypeDesc,
  kGroupName,
  kGroupDesc,
  kActionName,
  kSenderName,
  kSenderDesc,
  kMonitorId,
  kAlways,
  kActionList,
};

// Parameters of one filter message, in the form the engine filters keep.
struct TDB_FilterParams {
  TQsmNativeDateTime time;
  int64_t lower = 0, upper = 0;
  uint8_t flag = 0;
  std::string text;
  int32_t mode = 0;
};

class CDB_QueryFilter_Alarm : public CDB_QueryFilter_0, public CDB_QueryFilter_Text0 {
 public:
  CDB_QueryFilter_Alarm(int16_t rank, TDB_FilterField field, const TDB_FilterParams& params,
                        CDB_QueryGetInfo_Alarm& info);
  bool Test() override;

 private:
  bool TestOwn();
  // The filters that also look into the alarm's actions (ranks 411, 451, 452).
  bool LooksIntoActions() const;

  TDB_FilterField field_;
  TDB_FilterParams params_;
  CDB_QueryGetInfo_Alarm& info_;
};

class CDB_QueryFilter_Action : public CDB_QueryFilter_0, public CDB_QueryFilter_Text0 {
 public:
  CDB_QueryFilter_Action(int16_t rank, TDB_FilterField field, const TDB_FilterParams& params,
                         CDB_QueryGetInfo_Action& info);
  bool Test() override;

 private:
  TDB_FilterField field_;
  TDB_FilterParams params_;
  std::set<int32_t> types_;
  CDB_QueryGetInfo_Action& info_;
};

// Owns its filters, sorted by rank; a new one goes in front of those of equal rank.
class CDB_QueryFilterList0 {
 public:
  void Add(std::unique_ptr<CDB_QueryFilter_0> filter);
  void Clear() { filters_.clear(); }
  bool AllPass();
  int32_t Count() const { return int32_t(filters_.size()); }
  const CDB_QueryFilter_0& At(int32_t index) const { return *filters_[size_t(index)]; }

 private:
  std::vector<std::unique_ptr<CDB_QueryFilter_0>> filters_;
};

// The engine filter of a filter message in an alarm or an action query; null
// when the message has none there (and for the two key bounds, which the
// worker keeps itself).
std::unique_ptr<CDB_QueryFilter_0> CreateAlarmFilter(const TaviAPI_Namespace::CDataBaseFilter& filter,
                                                     CDB_QueryGetInfo_Alarm& info);
std::unique_ptr<CDB_QueryFilter_0> CreateActionFilter(const TaviAPI_Namespace::CDataBaseFilter& filter,
                                                      CDB_QueryGetInfo_Action& info);
