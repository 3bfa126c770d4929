// The parts of the remote server's commands that a peer cannot see: the
// batches' request sizes, the caller's record after a failed answer, the
// results of VCA items too small to hold one, and the parameter checks that
// come before the connection is taken. The commands on the wire are in
// tests/acceptance/test_plxdbi_server_commands.py.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/server/remote_answers.h"
#include "platform/dbi/server/remote_commands.h"
#include "platform/dbi/server/remote_server.h"

namespace {

using Zantor::Buffer;

Buffer::PtrType Answer(const std::vector<uint8_t>& bytes) {
  Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(bytes.size()));
  buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

std::vector<uint8_t> UInt32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

std::vector<uint8_t> Join(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(VcaBatches, AtMost128ItemsWith256BytesEach) {
  struct Case {
    size_t count;
    std::vector<std::vector<size_t>> batches;  // first, count, capacity
  };
  const Case cases[] = {
      {0, {}},
      {1, {{0, 1, 256}}},
      {128, {{0, 128, 32768}}},
      {129, {{0, 128, 32768}, {128, 1, 256}}},
      {300, {{0, 128, 32768}, {128, 128, 32768}, {256, 44, 11264}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<size_t>> batches;
    for (const VcaBatch& batch : VcaBatches(c.count)) batches.push_back({batch.first, batch.count, batch.capacity});
    EXPECT_EQ(batches, c.batches) << c.count;
  }
}

TEST(ServerAnswers, ASizedRecordIsLeftAsItWasWhenTheAnswerFails) {
  struct Case {
    const char* name;
    std::vector<uint8_t> answer;
  };
  const Case cases[] = {
      {"size 3", Join(UInt32(3), std::vector<uint8_t>(20, 7))},
      {"size 0", UInt32(0)},
      {"cut", Join(UInt32(60), std::vector<uint8_t>(10, 7))},
      {"no size", {1, 2}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record(32, 0xAB);
    std::memcpy(record.data(), UInt32(32).data(), 4);
    const std::vector<uint8_t> before = record;
    const Buffer::PtrType answer = Answer(c.answer);
    const raised_test::Raised raised = raised_test::Catch([&] { ReadSizedRecord(*answer, record.data()); });
    EXPECT_EQ(raised.message, "read failed - not enough bytes in buffer") << c.name;
    EXPECT_EQ(record, before) << c.name;
  }
}

TEST(ServerAnswers, ASizedRecordTakesTheSmallerSizeAndZeroesTheRest) {
  std::vector<uint8_t> bytes(56);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  for (const uint32_t own : {100u, 20u}) {
    std::vector<uint8_t> record(own, 0xAB);
    std::memcpy(record.data(), UInt32(own).data(), 4);
    const Buffer::PtrType answer = Answer(Join(UInt32(60), bytes));
    ReadSizedRecord(*answer, record.data());
    const uint32_t size = std::min(own, 60u);
    std::vector<uint8_t> expected = Join(UInt32(size), std::vector<uint8_t>(bytes.begin(), bytes.begin() + size - 4));
    expected.resize(own, 0);
    EXPECT_EQ(record, expected) << own;
  }
}

TEST(ServerAnswers, VcaItemsBelow120BytesTakeTheirResultsPlaceButAreNotWritten) {
  std::vector<TPlxVCAData> items(3);
  for (TPlxVCAData& item : items) {
    item.Size = sizeof item;
    item.Result = -1;
  }
  items[1].Size = 100;
  std::vector<TPlxVCAData*> pointers = {&items[0], &items[1], &items[2]};
  std::vector<uint8_t> answer = UInt32(3);
  for (const int64_t result : {11, 22, 33}) {
    for (int k = 0; k < 8; ++k) answer.push_back(static_cast<uint8_t>(uint64_t(result) >> (8 * k)));
  }
  ReadVcaResults(*Answer(answer), pointers);
  EXPECT_EQ(items[0].Result, 11);
  EXPECT_EQ(items[1].Result, -1);
  EXPECT_EQ(items[2].Result, 33);
}

TEST(RemoteCommands, BadCountsAndSizesAreRefusedBeforeTheConnectionIsTaken) {
  const Zantor::ReferencePointer<TPlxRemoteServer> server(new TPlxRemoteServer(u"Zentrale"));
  const int32_t list[] = {1};
  const int64_t wide_list[] = {1};
  const TDbeSetArchiveLevelDesc item{};
  const uint8_t data[] = {1};
  TPlxDirectoryAccess directory{};
  directory.Size = sizeof directory - 1;
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string message;
  };
  const Case cases[] = {
      {"negative list count",
       [&] { server->GetRingBufferStatisticsEx(nullptr, nullptr, nullptr, nullptr, nullptr, 0, -1, list, 0); },
       "Command 'GetRingBufferStatisticsEx' called with invalid parameter 'Count'."},
      {"negative media list count", [&] { server->GetMediaChannelStatistics(nullptr, nullptr, -1, wide_list); },
       "Command 'GetMediaChannelStatistics' called with invalid parameter 'Count'."},
      {"negative item count", [&] { server->DbeSetArchiveLevel(-1, &item); },
       "Command 'DbeSetArchiveLevel' called with invalid parameter 'ALDescItems'."},
      {"items of another size", [&] { server->DbeSetArchiveLevel(1, &item); },
       "Command 'DbeSetArchiveLevel' called with invalid parameter 'ALDescItems'."},
      {"no items", [&] { server->DbeSetArchiveLevel(2, nullptr); },
       "Command 'DbeSetArchiveLevel' called with invalid parameter 'ALDescItems'."},
      {"negative data size", [&] { server->SendLocalMachineData(1, -1, data, nullptr); },
       "Command 'SendLocalMachineData' called with invalid parameter 'Size'."},
      {"no data", [&] { server->SendLocalMachineData(1, 4, nullptr, nullptr); },
       "Command 'SendLocalMachineData' called with invalid parameter 'Size'."},
      {"short directory record", [&] { server->CheckDirectoryAccess(&directory); },
       "TPlxRemoteServer::CheckDirectoryAccess: StructSize to small!"},
  };
  for (const Case& c : cases) {
    const raised_test::Raised raised = raised_test::Catch(c.run);
    EXPECT_EQ(raised.error_class, 1010) << c.name;
    EXPECT_EQ(raised.message, c.message) << c.name;
  }
  // With counts and sizes in order, the next thing is the connection.
  const raised_test::Raised raised = raised_test::Catch([&] { server->SendLocalMachineData(1, 0, nullptr, nullptr); });
  EXPECT_EQ(raised.error_class, 1001);
}

}  // namespace
