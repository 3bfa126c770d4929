// The engine filters: conversion of every filter message, ranks, order and the
// tests on the record the scan stands on.
#include "actiondb/query_filters.h"

#include <gtest/gtest.h>

#include <cstring>

#include "actiondb/db_bytes.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;
using namespace tavidb;

namespace {

// Ranks of the alarm and action filter of every filter message (0: none).
TEST(QueryFilters, ConversionTableGivesTheRankedFilterOrNone) {
  CDB_QueryGetInfo_Alarm alarm(nullptr, nullptr);
  CDB_QueryGetInfo_Action action(nullptr, nullptr);
  const TQsmNativeDateTime t{1, 2};
  const struct {
    CDataBaseFilter* filter;
    int16_t alarm_rank;
    int16_t action_rank;
  } cases[] = {
      {new CDBFPK_LowEqu(1, 5), 0, 0},
      {new CDBFPK_GrtEqu(1, 5), 0, 0},
      {new CDBFLocalTime_GrtEqu(1, t), 121, 521},
      {new CDBFLocalTime_LowEqu(1, t), 122, 522},
      {new CDBFTypeID(1, 1, 2), 131, 531},
      {new CDBFStartMonitorGroupID(1, 1, 2), 132, 0},
      {new CDBFMonitorGroupID(1, 1, 2), 411, 0},
      {new CDBFWithQsmIIRelation(1, true), 141, 612},
      {new CDBFWithAck(1, true), 142, 0},
      {new CDBFWithQuit(1, true), 143, 0},
      {new CDBFText(1, "a", 0), 211, 611},
      {new CDBFTypeName(1, "a", 0), 311, 610},
      {new CDBFTypeDesc(1, "a", 0), 312, 0},
      {new CDBFStartMonitorGroupName(1, "a", 0), 321, 0},
      {new CDBFStartMonitorGroupDesc(1, "a", 0), 322, 0},
      {new CDBFActionKind(1, 1, 2), 0, 532},
      {new CDBFSenderID(1, 1, 2), 0, 533},
      {new CDBFSenderName(1, "a", 0), 0, 711},
      {new CDBFSenderDesc(1, "a", 0), 0, 712},
      {new CDBFMonitorGroupName(1, "a", 0), 451, 0},
      {new CDBFMonitorGroupDesc(1, "a", 0), 452, 0},
      {new CDBFActionList(1, "1"), 0, 540},
      {new CDBFQsmSystem(1, "a"), 0, 541},
      {new CDBFMrvSystem(1, "a"), 0, 542},
      {new CDBFPlavikSystem(1, "a"), 0, 543},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter->GetName());
    auto a = CreateAlarmFilter(*c.filter, alarm);
    auto b = CreateActionFilter(*c.filter, action);
    EXPECT_EQ(a ? a->Rank() : 0, c.alarm_rank);
    EXPECT_EQ(b ? b->Rank() : 0, c.action_rank);
    c.filter->Release();
  }
}

class FixedFilter : public CDB_QueryFilter_0 {
 public:
  FixedFilter(int16_t rank, bool result, std::vector<int>* log, int id)
      : CDB_QueryFilter_0(rank), result_(result), log_(log), id_(id) {}
  bool Test() override {
    log_->push_back(id_);
    return result_;
  }

 private:
  bool result_;
  std::vector<int>* log_;
  int id_;
};

TEST(QueryFilters, ListTestsByRankNewestFirstAndStopsAtTheFirstFailure) {
  std::vector<int> log;
  CDB_QueryFilterList0 list;
  EXPECT_TRUE(list.AllPass());
  list.Add(std::make_unique<FixedFilter>(211, true, &log, 1));
  list.Add(std::make_unique<FixedFilter>(131, true, &log, 2));
  list.Add(std::make_unique<FixedFilter>(211, true, &log, 3));
  list.Add(std::make_unique<FixedFilter>(121, true, &log, 4));
  EXPECT_TRUE(list.AllPass());
  EXPECT_EQ(log, (std::vector<int>{4, 2, 3, 1}));
  log.clear();
  list.Add(std::make_unique<FixedFilter>(131, false, &log, 5));
  EXPECT_FALSE(list.AllPass());
  EXPECT_EQ(log, (std::vector<int>{4, 5}));
}

// An alarm record with the fields the value filters look at.
std::vector<uint8_t> AlarmRecord(int32_t type, int32_t group, int64_t ack, int64_t quit, uint8_t qsm,
                                 TQsmNativeDateTime local) {
  std::vector<uint8_t> r(kAlarmRecordSize);
  PutI64(r.data(), 1);
  PutI32(r.data() + kAlmLocalTime, local.Time);
  PutI32(r.data() + kAlmLocalTime + 4, local.Date);
  PutI32(r.data() + kAlmTypeId, type);
  PutI32(r.data() + kAlmGroupId, group);
  PutI64(r.data() + kAlmAcknowledge, ack);
  PutI64(r.data() + kAlmQuit, quit);
  r[kAlmQsmRelation] = qsm;
  return r;
}

TEST(QueryFilters, AlarmValueFilters) {
  CDB_QueryGetInfo_Alarm info(nullptr, nullptr);
  const TQsmNativeDateTime noon{43200000, 739000};
  const struct {
    const char* name;
    CDataBaseFilter* filter;
    std::vector<uint8_t> record;
    bool expected;
  } cases[] = {
      {"type from 100 up", new CDBFTypeID(1, 100, 0), AlarmRecord(5000, 0, 0, 0, 0, noon), true},
      {"type below", new CDBFTypeID(1, 100, 0), AlarmRecord(99, 0, 0, 0, 0, noon), false},
      {"(0,0) takes non-negative", new CDBFTypeID(1, 0, 0), AlarmRecord(0, 0, 0, 0, 0, noon), true},
      {"(0,0) refuses negative", new CDBFTypeID(1, 0, 0), AlarmRecord(-1, 0, 0, 0, 0, noon), false},
      {"group in range", new CDBFStartMonitorGroupID(1, 5, 5), AlarmRecord(1, 5, 0, 0, 0, noon), true},
      {"group out of range", new CDBFStartMonitorGroupID(1, 5, 5), AlarmRecord(1, 6, 0, 0, 0, noon), false},
      {"acknowledged", new CDBFWithAck(1, true), AlarmRecord(1, 1, 7, 0, 0, noon), true},
      {"not acknowledged", new CDBFWithAck(1, true), AlarmRecord(1, 1, 0, 0, 0, noon), false},
      {"negative ack key", new CDBFWithAck(1, false), AlarmRecord(1, 1, -3, 0, 0, noon), true},
      {"quit", new CDBFWithQuit(1, false), AlarmRecord(1, 1, 0, 9, 0, noon), false},
      {"qsm relation", new CDBFWithQsmIIRelation(1, true), AlarmRecord(1, 1, 0, 0, 1, noon), true},
      {"time min, same day later", new CDBFLocalTime_GrtEqu(1, TQsmNativeDateTime{1000, 739000}),
       AlarmRecord(1, 1, 0, 0, 0, noon), true},
      {"time min, next day earlier ms", new CDBFLocalTime_GrtEqu(1, TQsmNativeDateTime{50000000, 738999}),
       AlarmRecord(1, 1, 0, 0, 0, noon), true},
      {"time max", new CDBFLocalTime_LowEqu(1, TQsmNativeDateTime{43199999, 739000}), AlarmRecord(1, 1, 0, 0, 0, noon),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    info.Load(c.record.data());
    auto filter = CreateAlarmFilter(*c.filter, info);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->Test(), c.expected);
    c.filter->Release();
  }
}

TEST(QueryFilters, ActionValueFilters) {
  CDB_QueryGetInfo_Action info(nullptr, nullptr);
  auto record = [](int16_t type, int64_t sender) {
    std::vector<uint8_t> r(kActionRecordSize);
    PutI64(r.data(), 1);
    r[kActTypeId] = uint8_t(type);
    r[kActTypeId + 1] = uint8_t(uint16_t(type) >> 8);
    PutI64(r.data() + kActSenderId, sender);
    return r;
  };
  const struct {
    const char* name;
    CDataBaseFilter* filter;
    std::vector<uint8_t> record;
    bool expected;
  } cases[] = {
      {"code in range", new CDBFTypeID(1, 200, 210), record(203, 0), true},
      {"code out of range", new CDBFTypeID(1, 200, 210), record(1, 0), false},
      {"sender id", new CDBFSenderID(1, 10, 20), record(1, 15), true},
      {"sender id above", new CDBFSenderID(1, 10, 20), record(1, 21), false},
      {"category of CrossSwitch is 4", new CDBFActionKind(1, 4, 4), record(100, 0), true},
      {"category of SystemStarted is 1", new CDBFActionKind(1, 4, 4), record(1, 0), false},
      {"list", new CDBFActionList(1, "1, 203"), record(203, 0), true},
      {"not in list", new CDBFActionList(1, "1, 203"), record(204, 0), false},
      {"empty list", new CDBFActionList(1, ""), record(204, 0), true},
      {"action name", new CDBFTypeName(1, "Cross*", 0), record(100, 0), true},
      {"unknown name", new CDBFTypeName(1, "-UnknownAction-", 0), record(-5, 0), true},
      {"recording product name", new CDBFTypeName(1, "MrvAction", 0), record(4100, 0), true},
      {"platform name", new CDBFTypeName(1, "PlavikAction", 0), record(9999, 0), true},
      {"system filter", new CDBFMrvSystem(1, "x"), record(1, 0), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    info.Load(c.record.data());
    auto filter = CreateActionFilter(*c.filter, info);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->Test(), c.expected);
    c.filter->Release();
  }
}

}  // namespace
