// The command table of the PLC client and what its commands refuse before
// anything is sent; the requests themselves against a platform server are in
// tests/acceptance/test_plxdbi_plc_commands.py.
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "platform/dbi/plc/plc_client.h"
#include "platform/dbi/plc/plc_commands.h"
#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/server/tests/test_bytes.h"

namespace {

using Zantor::ReferencePointer;

int32_t CodeOf(const std::function<void()>& body, int32_t* class_value = nullptr) {
  try {
    body();
  } catch (const Zantor::ZantorException& e) {
    if (class_value != nullptr) *class_value = e.ClassValue();
    return e.ErrorCode();
  }
  return -1;
}

TEST(PLCCommandTable, EveryCommandTheClientSendsOnceAndTheSharedNumbersTwice) {
  // Numbers the client never sends: the server's messages and the unused ones.
  const std::set<uint32_t> not_sent = {9, 10, 11, 12, 24, 25, 26, 27, 28, 29, 73, 75};
  std::map<uint32_t, int> rows_of;
  std::set<PLCOperation> operations;
  uint32_t previous = 0;
  for (const PLCCommandRow& row : PLCCommandTable()) {
    EXPECT_GE(row.command, previous) << row.name << ": rows in command order";
    previous = row.command;
    ++rows_of[row.command];
    operations.insert(row.operation);
    EXPECT_EQ(&PLCCommandOf(row.operation, row.variant), &row) << row.name;
    EXPECT_EQ(row.answer == PLCAnswer::kRecords, row.record_type != kPLCNotifyNone) << row.name;
    if (row.answer == PLCAnswer::kRecords) {
      EXPECT_EQ(row.payload, PLCPayload::kNone) << row.name;
      EXPECT_EQ(row.channel, PLCChannelRule::kRequired) << row.name;
    }
  }
  for (uint32_t command = 2; command <= 76; ++command) {
    const int expected = not_sent.count(command) ? 0 : (command == 72 || command == 74 || command == 76) ? 2 : 1;
    EXPECT_EQ(rows_of[command], expected) << command;
  }
  EXPECT_EQ(operations.size(), size_t(PLCOperation::kCheckTimerSubscriptionByID) + 1) << "every operation has a row";
  // The variants: enumerations by their flag, the action by NoResponseOnSendAction.
  const std::tuple<PLCOperation, uint32_t, uint32_t> variants[] = {
      {PLCOperation::kEnumerateEvents, 20, 23},          {PLCOperation::kEnumerateBlockingFilters, 35, 34},
      {PLCOperation::kEnumerateTours, 57, 72},           {PLCOperation::kEnumerateCycles, 58, 74},
      {PLCOperation::kEnumerateTimers, 59, 76},          {PLCOperation::kSendAction, 13, 14},
  };
  for (const auto& [operation, plain, variant] : variants) {
    EXPECT_EQ(PLCCommandOf(operation, false).command, plain);
    EXPECT_EQ(PLCCommandOf(operation, true).command, variant);
  }
  EXPECT_EQ(PLCCommandOf(PLCOperation::kSendAction, true).answer, PLCAnswer::kOneWay);
  EXPECT_EQ(PLCCommandOf(PLCOperation::kCheckTourSubscriptionByID, true).command, 72u) << "no variant: the one row";
  EXPECT_EQ(PLCCommandOf(PLCOperation::kUnsubscribeAll).channel, PLCChannelRule::kOptional);
}

TEST(PLCCommandPayload, RefusalsAppendNothing) {
  const int32_t codes[] = {1, 2};
  const struct {
    PLCOperation operation;
    int32_t count;
    const void* items;
  } cases[] = {
      {PLCOperation::kSubscribeActionsByCode, -1, codes},
      {PLCOperation::kSubscribeToursByID, 2, nullptr},
      {PLCOperation::kSubscribeEventsByName, 1, nullptr},
      {PLCOperation::kSetBlockingFilterByID, -3, codes},
  };
  for (const auto& c : cases) {
    PLCArguments args;
    args.count = c.count;
    args.items = c.items;
    Zantor::Buffer::PtrType buffer = BufferOf({});
    EXPECT_EQ(CodeOf([&] { WritePLCPayload(PLCCommandOf(c.operation), args, *buffer); }), PlxPLC::kWrongParameter);
    EXPECT_EQ(buffer->DataSize(), 0u);
  }
  PLCArguments action;
  action.size = 4;
  Zantor::Buffer::PtrType buffer = BufferOf({});
  EXPECT_EQ(CodeOf([&] { WritePLCPayload(PLCCommandOf(PLCOperation::kSendAction), action, *buffer); }),
            PlxPLC::kWrongParameter);
  // Null names count as empty texts.
  const char16_t* names[] = {nullptr};
  PLCArguments list;
  list.count = 1;
  list.items = names;
  WritePLCPayload(PLCCommandOf(PLCOperation::kSubscribeEventsByName), list, *buffer);
  EXPECT_EQ(Bytes(buffer->Data(), buffer->Data() + buffer->DataSize()), (Bytes{1, 0, 0, 0, 12, 2, 0, 0, 0, 0, 0}));
}

class PLCCommandChecks : public ::testing::Test {
 protected:
  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  PLCNotificationList notifications_;
  // Without a server every command that gets past its checks raises EDBI 1003.
  ReferencePointer<TPlxPLCClient> client_{new TPlxPLCClient(nullptr, notifications_)};
};

TEST_F(PLCCommandChecks, ChannelRuleFirstThenTheEventRecordSizes) {
  for (const PLCCommandRow& row : PLCCommandTable()) {
    PLCArguments args;
    args.variant = row.variant;
    int32_t class_value = 0;
    const int32_t code = CodeOf([&] { client_->Run(row.operation, args); }, &class_value);
    if (row.channel == PLCChannelRule::kRequired) {
      EXPECT_EQ(std::make_pair(class_value, code), std::make_pair(1008, PlxPLC::kCallbackNotInstalled)) << row.name;
    } else if (row.channel == PLCChannelRule::kOptional) {
      EXPECT_EQ(code, -1) << row.name << ": nothing without a channel";
    } else if (row.answer == PLCAnswer::kEventResult || row.answer == PLCAnswer::kText) {
      EXPECT_EQ(std::make_pair(class_value, code), std::make_pair(1008, PlxPLC::kWrongParameter))
          << row.name << ": no result record";
    } else {
      EXPECT_EQ(class_value, 1003) << row.name << ": reaches the server";
    }
  }
  TPlxPlcEventValues values{};
  TPlxPlcEventResult result{};
  PLCArguments args;
  args.result = &result;
  // values Size, result Size, refusal class
  const std::tuple<int32_t, int32_t, int32_t, int32_t> cases[] = {
      {272, 24, 1003, 0}, {152, 24, 1008, 8}, {272, 16, 1008, 8}, {0, 0, 1008, 8}};
  for (const auto& [values_size, result_size, class_expected, code_expected] : cases) {
    values.Size = values_size;
    result.Size = result_size;
    args.values = &values;
    int32_t class_value = 0;
    const int32_t code = CodeOf([&] { client_->Run(PLCOperation::kStopEventByName, args); }, &class_value);
    EXPECT_EQ(class_value, class_expected) << values_size << " " << result_size;
    if (class_expected == 1008) {
      EXPECT_EQ(code, code_expected);
    }
  }
  args.values = nullptr;
  result.Size = 24;
  int32_t class_value = 0;
  CodeOf([&] { client_->Run(PLCOperation::kStartEventByTypeID, args); }, &class_value);
  EXPECT_EQ(class_value, 1003) << "no values: only the result's size counts";
}

}  // namespace
