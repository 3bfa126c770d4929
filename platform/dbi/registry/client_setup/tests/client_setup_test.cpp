// The setup object's parts a peer cannot see: the answer readers on their
// buffers, the template commands' bytes and checks, and the offline object.
// The requests on the wire are in tests/acceptance/test_plxdbi_client_setup.py.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/tree_streams.h"

namespace {

using Zantor::Buffer;
using Zantor::Guid;
using Zantor::ReferencePointer;
using raised_test::Catch;

constexpr const char* kServerRequired = "Server connection required for this operation.";
constexpr const char* kReadFailed = "read failed - not enough bytes in buffer";

Buffer::PtrType BufferOf(const std::vector<uint8_t>& bytes) {
  Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

std::vector<uint8_t> BytesOf(const Buffer& buffer, uint32_t from = 0) {
  return std::vector<uint8_t>(buffer.Data() + from, buffer.Data() + buffer.DataSize());
}

void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

std::vector<uint8_t> Int32(int32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// The chain of the tree at the path, as the server would send it.
std::vector<uint8_t> ChainOf(Zantor::TPlxRegistry& tree, const char* path) {
  Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  CSetupTCPOutStream out(buffer);
  tree.SaveToStream(out, path, Zantor::kRegSaveKeepMarks);
  return BytesOf(*buffer);
}

Guid GuidOf(uint8_t first) {
  Guid guid;
  uint8_t bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(first + i);
  std::memcpy(&guid, bytes, 16);
  return guid;
}

// A server-side tree: /System/MediaChannels/0000 with "GlobalNumber" 1, /A
// with "x" 7.
struct ServerTree {
  ServerTree() : tree(&root) {
    tree.GetNode("/System/MediaChannels/0000", true)->WriteInt32("GlobalNumber", 1);
    tree.GetNode("/A", true)->WriteInt32("x", 7);
  }
  Guid root = GuidOf(0xA0);
  Zantor::TPlxRegistry tree;
};

ReferencePointer<CPlxClientSetup> Offline() { return ReferencePointer<CPlxClientSetup>(new CPlxClientSetup(nullptr)); }

TEST(SetupAnswers, ARootChainReplacesTheTree) {
  ServerTree server;
  ReferencePointer<CPlxClientSetup> setup = Offline();
  setup->GetNode("/Old", true);
  std::vector<uint8_t> answer = Int32(1);
  Append(answer, ChainOf(server.tree, ""));
  LoadReadAnswer(BufferOf(answer), 1, *setup);
  EXPECT_EQ(setup->GetNode("/Old"), nullptr);
  EXPECT_EQ(setup->GetNode("/A")->ReadInt32("x"), 7);
  EXPECT_EQ(ChainOf(*setup, ""), ChainOf(server.tree, ""));
}

TEST(SetupAnswers, ReadCountAndCutChains) {
  ServerTree server;
  const std::vector<uint8_t> chain = ChainOf(server.tree, "/A");
  struct Case {
    const char* name;
    uint32_t count;
    std::vector<uint8_t> answer;
    std::string message;
    bool old_node_kept;
  };
  std::vector<uint8_t> two = Int32(2);
  Append(two, chain);
  std::vector<uint8_t> cut = Int32(1);
  Append(cut, std::vector<uint8_t>(chain.begin(), chain.end() - 3));
  std::vector<uint8_t> short_of_second = Int32(2);
  Append(short_of_second, chain);
  const Case cases[] = {
      {"count 2 announced for one request", 1, two, "CPlxClientSetup::RGRead: ReadCount not as expected.", true},
      {"no count at all", 1, {0x01, 0x00}, kReadFailed, true},
      {"cut inside the chain", 1, cut, kReadFailed, false},
      {"the second chain missing", 2, short_of_second, kReadFailed, false},
  };
  for (const Case& c : cases) {
    ReferencePointer<CPlxClientSetup> setup = Offline();
    setup->GetNode("/Old", true);
    const auto raised = Catch([&] { LoadReadAnswer(BufferOf(c.answer), c.count, *setup); });
    EXPECT_EQ(raised.message, c.message) << c.name;
    EXPECT_EQ(setup->GetNode("/Old") != nullptr, c.old_node_kept) << c.name;
  }
  // Count 0 answered with 0: an empty tree.
  ReferencePointer<CPlxClientSetup> setup = Offline();
  setup->GetNode("/Old", true);
  LoadReadAnswer(BufferOf(Int32(0)), 0, *setup);
  EXPECT_EQ(setup->Root()->SubNodeCount() + setup->Root()->ValueCount(), 0);
}

TEST(SetupAnswers, HardwareChainsPerFlagGroupWhileBytesRemain) {
  ServerTree server;
  const std::vector<uint8_t> first = ChainOf(server.tree, "/A");
  const std::vector<uint8_t> second = ChainOf(server.tree, "/System");
  std::vector<uint8_t> both = first;
  Append(both, second);
  struct Case {
    int32_t flags;
    std::vector<uint8_t> answer;
    bool a;
    bool system;
  };
  const Case cases[] = {
      {0x100, both, false, false},  // bit 8 is in no group
      {0x1, both, true, false},
      {0x1 | 0x8, both, true, true},
      {0x2 | 0x200, both, true, true},
      {0x7, first, true, false},  // the answer ends after one chain
      {0x7, {}, false, false},
  };
  for (const Case& c : cases) {
    ReferencePointer<CPlxClientSetup> setup = Offline();
    setup->GetNode("/Old", true);
    LoadHardwareAnswer(BufferOf(c.answer), c.flags, *setup);
    EXPECT_EQ(setup->GetNode("/Old"), nullptr) << c.flags;
    EXPECT_EQ(setup->GetNode("/A") != nullptr, c.a) << c.flags;
    EXPECT_EQ(setup->GetNode("/System/MediaChannels") != nullptr, c.system) << c.flags;
  }
}

TEST(SetupAnswers, UserRightsNeedExactlyEightBytes) {
  struct Case {
    std::vector<uint8_t> answer;
    int32_t rights;
    int32_t result;
  };
  const Case cases[] = {
      {{5, 0, 0, 0, 0, 0, 0, 0}, 5, 0},
      {{5, 0, 0, 0, 9, 0, 0, 0}, 5, 9},
      {{5, 0, 0, 0}, 0, 1},
      {{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1},
      {{}, 0, 1},
  };
  for (const Case& c : cases) {
    int32_t rights = -1;
    Buffer::PtrType answer = BufferOf(c.answer);
    EXPECT_EQ(ReadUserRightsAnswer(*answer, &rights), c.result) << c.answer.size();
    EXPECT_EQ(rights, c.rights) << c.answer.size();
  }
}

// Commands lying `step` bytes apart.
std::vector<uint8_t> CommandArray(const std::vector<TTemplateCommand>& commands, size_t step) {
  std::vector<uint8_t> memory(step * commands.size() + sizeof(TTemplateCommand));
  for (size_t i = 0; i < commands.size(); ++i) std::memcpy(memory.data() + i * step, &commands[i], sizeof commands[i]);
  return memory;
}

TTemplateCommand Command(uint32_t size, int32_t type, uint32_t handle) {
  TTemplateCommand command{};
  command.StructSize = size;
  command.TemplateType = type;
  command.Template = handle;
  for (int i = 0; i < 16; ++i) {
    command.MediaChannel[i] = static_cast<uint8_t>(0x10 + i);
    command.TemplateGuid[i] = static_cast<uint8_t>(0x20 + i);
  }
  return command;
}

TEST(TemplateCommands, KindChannelTemplateAndTheTemplatesRootChain) {
  ServerTree server;
  const TTemplateCommand commands[] = {Command(48, 0, 7), Command(48, 5, 0), Command(48, 110, 0)};
  Buffer::PtrType request = Zantor::BufferPool::Instance()->Allocate(0);
  WriteTemplateCommands(request, commands, 3,
                        [&](uint32_t handle) { return handle == 7 ? &server.tree : nullptr; });
  std::vector<uint8_t> expected = {0xC6, 0xD7, 0x41, 0xFC, 0x2C, 0x07, 0x87, 0x42,
                                   0x9C, 0x3C, 0x0E, 0xDA, 0x6F, 0x13, 0x2F, 0xD0};
  Append(expected, std::vector<uint8_t>(commands[0].MediaChannel, commands[0].MediaChannel + 16));
  Append(expected, std::vector<uint8_t>(commands[0].TemplateGuid, commands[0].TemplateGuid + 16));
  Append(expected, ChainOf(server.tree, ""));
  Append(expected, std::vector<uint8_t>(16, 0));  // type 5: no kind
  Append(expected, std::vector<uint8_t>(commands[1].MediaChannel, commands[1].MediaChannel + 32));
  const Guid without = TemplateCommandKind(110, false);
  const std::vector<uint8_t> kind(reinterpret_cast<const uint8_t*>(&without),
                                  reinterpret_cast<const uint8_t*>(&without) + 16);
  EXPECT_EQ(kind, (std::vector<uint8_t>{0x56, 0xC5, 0xCA, 0xFE, 0x6D, 0xD5, 0xBB, 0x44, 0xA4, 0x78, 0xE5, 0x6A,
                                        0xCF, 0xFD, 0xC1, 0x7A}));
  Append(expected, kind);
  Append(expected, std::vector<uint8_t>(commands[2].MediaChannel, commands[2].MediaChannel + 32));
  EXPECT_EQ(BytesOf(*request), expected);
}

TEST(TemplateCommands, StructSizesAndHandles) {
  const auto none = [](uint32_t) -> Zantor::TPlxRegistry* { return nullptr; };
  const std::vector<uint8_t> small = CommandArray({Command(40, 0, 0), Command(40, 0, 0)}, 40);
  const std::vector<uint8_t> third_differs =
      CommandArray({Command(56, 0, 0), Command(56, 2, 0), Command(48, 100, 0)}, 56);
  const std::vector<uint8_t> wider = CommandArray({Command(56, 0, 0), Command(56, 2, 0)}, 56);
  const auto* small_commands = reinterpret_cast<const TTemplateCommand*>(small.data());
  const auto* third_commands = reinterpret_cast<const TTemplateCommand*>(third_differs.data());
  const auto* wider_commands = reinterpret_cast<const TTemplateCommand*>(wider.data());
  const std::string text = "Invalid TTemplateCommand.StructSize.";

  EXPECT_EQ(Catch([&] { CheckTemplateCommands(small_commands, 2); }).message, text);
  EXPECT_EQ(Catch([&] { CheckTemplateCommands(third_commands, 3); }).code, 1000);
  EXPECT_EQ(Catch([&] { CheckTemplateCommands(third_commands, 3); }).message, text);
  EXPECT_EQ(Catch([&] { CheckTemplateCommands(wider_commands, 2); }).message, "nothing raised");
  EXPECT_EQ(Catch([&] { CheckTemplateCommands(nullptr, 5); }).message, "nothing raised");
  EXPECT_EQ(Catch([&] { CheckTemplateCommands(small_commands, 0); }).message, "nothing raised");

  struct Written {
    const char* name;
    const TTemplateCommand* commands;
    uint32_t count;
    size_t bytes;
    std::string message;
  };
  const Written cases[] = {
      {"first below 48 writes nothing", small_commands, 2, 0, "nothing raised"},
      {"count 0", wider_commands, 0, 0, "nothing raised"},
      {"null array", nullptr, 3, 0, "nothing raised"},
      {"two of 56 bytes apart", wider_commands, 2, 96, "nothing raised"},
      {"the third differs", third_commands, 3, 96, text},
  };
  for (const Written& c : cases) {
    Buffer::PtrType request = Zantor::BufferPool::Instance()->Allocate(0);
    EXPECT_EQ(Catch([&] { WriteTemplateCommands(request, c.commands, c.count, none); }).message, c.message)
        << c.name;
    EXPECT_EQ(request->DataSize(), c.bytes) << c.name;
  }
  const TTemplateCommand unknown = Command(48, 0, 9);
  Buffer::PtrType request = Zantor::BufferPool::Instance()->Allocate(0);
  EXPECT_EQ(Catch([&] { WriteTemplateCommands(request, &unknown, 1, none); }).message, "Invalid handle value");
  EXPECT_EQ(Catch([&] { WriteTemplateCommands(request, &unknown, 1, {}); }).message, "Invalid handle value");
}

TEST(TemplateCommands, TypesNodeNamesAndCommands) {
  struct Case {
    int32_t type;
    const char* node;
    uint32_t list;
    uint32_t read;
  };
  const Case cases[] = {{0, "CPA", 7, 8}, {2, "NPR", 14, 15}, {100, "CamCheck", 22, 23}, {110, "KARUSEN", 24, 25}};
  for (const Case& c : cases) {
    uint32_t list = 0, read = 0;
    ASSERT_TRUE(TemplateCommandsOf(c.type, list, read)) << c.type;
    EXPECT_EQ(std::string(TemplateNodeName(c.type)), c.node);
    EXPECT_EQ(list, c.list);
    EXPECT_EQ(read, c.read);
    EXPECT_NE(TemplateCommandKind(c.type, true), Guid{});
    EXPECT_NE(TemplateCommandKind(c.type, true), TemplateCommandKind(c.type, false));
  }
  uint32_t list = 0, read = 0;
  for (const int32_t other : {1, 5, 101, -1}) {
    EXPECT_FALSE(TemplateCommandsOf(other, list, read)) << other;
    EXPECT_EQ(TemplateNodeName(other), nullptr);
    EXPECT_EQ(TemplateCommandKind(other, true), Guid{});
  }
  // Another type returns at once, without a server.
  EXPECT_TRUE(EnumServerTemplates(nullptr, 5, Guid{}, 0).empty());
  Offline()->ReadTemplate(5, Guid{}, Guid{});
}

TEST(OfflineSetup, EveryServerOperationNeedsTheServer) {
  ReferencePointer<CPlxClientSetup> setup = Offline();
  setup->GetNode("/A", true)->WriteInt32("x", 1);
  setup->GetNode("/Templates/CPA", true);
  const TPlxSetupReadRequest read{"", 0};
  const TPlxSetupWriteRequest write{"", 0};
  TPlxWriteNodesEx record{};
  record.Size = sizeof record;
  record.Count = 1;
  record.Requests = &write;
  record.ReadBack = 1;
  const std::function<void()> calls[] = {
      [&] { setup->ReadSetup(false); },
      [&] { setup->ReadSetup(true); },
      [&] { setup->RGRead(&read, 1); },
      [&] { setup->WriteSetup(false, false, false, 0); },
      [&] { setup->WriteSetup(true, true, false, 0); },
      [&] { setup->WriteNodes(record); },
      [&] { setup->GetHardwareInfo(1); },
      [&] { setup->ReadTemplate(0, Guid{}, Guid{}); },
      [&] { EnumServerTemplates(nullptr, 0, Guid{}, 0); },
      [&] { QueryUserRights(nullptr, u"x", nullptr); },
      [&] { RequestServerDump(nullptr, 1, nullptr); },
      [&] { SendTemplateCommands(nullptr, nullptr, 0, {}); },
  };
  int index = 0;
  for (const auto& call : calls) {
    const auto raised = Catch(call);
    EXPECT_EQ(raised.message, kServerRequired) << index;
    EXPECT_EQ(raised.error_class, 1003) << index;
    ++index;
  }
  // The failed writes left the tree and its template store as they were.
  EXPECT_EQ(setup->GetNode("/A")->ReadInt32("x"), 1);
  EXPECT_NE(setup->GetNode("/Templates/CPA"), nullptr);
}

TEST(OfflineSetup, RequestArraysAreCheckedFirst) {
  ReferencePointer<CPlxClientSetup> setup = Offline();
  const auto null_read = Catch([&] { setup->RGRead(nullptr, 1); });
  EXPECT_EQ(null_read.message, "CPlxClientSetup::RGRead: TPlxSetupReadRequest* is NULL.");
  EXPECT_EQ(null_read.code, 1000);
  EXPECT_EQ(null_read.error_class, 6);
  const TPlxSetupWriteRequest write{"", 0};
  TPlxWriteNodesEx record{};
  record.Size = sizeof record;
  record.Requests = &write;
  const std::string text = "CPlxClientSetup::RGWrite: At least one TPlxSetupWriteRequest* is required.";
  EXPECT_EQ(Catch([&] { setup->WriteNodes(record); }).message, text);
  record.Count = 1;
  record.Requests = nullptr;
  EXPECT_EQ(Catch([&] { setup->WriteNodes(record); }).message, text);
}

}  // namespace
