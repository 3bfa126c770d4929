#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "compat/signal_safe.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/crash_dump.h"
#include "framework/base/crash_handler.h"
#include "framework/base/deliverable.h"
#include "framework/base/exception.h"
#include "framework/base/module.h"
#include "framework/base/network_state.h"

namespace Zantor {
namespace {

using CrashHandler::DumpKind;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CrashHandlerTest, ExceptionCodeNames) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0xC0000005, "STATUS_ACCESS_VIOLATION"},  {0xC000001D, "STATUS_ILLEGAL_INSTRUCTION"},
      {0xC00000FD, "STATUS_STACK_OVERFLOW"},    {0x40010005, "DBG_CONTROL_C"},
      {0x80000003, "STATUS_BREAKPOINT"},        {0xC00002C9, "STATUS_REG_NAT_CONSUMPTION"},
      {0x00112233, "USER_EXCEPTION_MINI_DUMP"}, {0xC0000004, "UKNOWN EXCEPTION"},
      {0, "UKNOWN EXCEPTION"},
  };
  for (const auto& [code, name] : cases) EXPECT_STREQ(CrashHandler::ExceptionCodeName(code), name) << code;
}

TEST(CrashHandlerTest, ExceptionInfoLines) {
  char buffer[512];
  compat::SafeText text(buffer, sizeof buffer);
  CrashHandler::FaultRecord fault;
  fault.code = 0xC000001D;
  fault.exception_address = 0x55AA00401A2F;
  WriteExceptionInfoToDebugOut(text, &fault);
  EXPECT_EQ(text.view(),
            "Win64 exception catched: STATUS_ILLEGAL_INSTRUCTION\r\n"
            "ExceptionCode:   C000001D\r\n"
            "ExceptionFlags:  0\r\n"
            "ExceptionAddress:000055AA00401A2F\r\n"
            "NumberParameters:0\r\n"
            "Exit process.....\r\n");
  text.Clear();
  fault.code = 0xC0000005;
  WriteExceptionInfoToDebugOut(text, &fault);
  EXPECT_NE(text.view().find("NumberParameters:2\r\n"), std::string_view::npos);
  text.Clear();
  WriteExceptionInfoToDebugOut(text, nullptr);
  EXPECT_EQ(text.view(), "Invalid exception record pointer in WriteExceptionInfoToDebugOut");
}

class DumpNameTest : public ::testing::Test {
 protected:
  void TearDown() override { SelectDeliverable("PlxDBI"); }
  compat::testing::TempDir temp_;
  const std::string program_ = ModuleFileNameA(nullptr, kModulePath);
};

TEST_F(DumpNameTest, NamesOfEachDeliverableForm) {
  struct Case {
    const char* deliverable;
    DumpKind kind;
    int index;
    std::string expected;
  };
  const Case cases[] = {
      {"PlxDBI", DumpKind::kMini, 0, program_ + ".mini.dmp"},
      {"PlxDBI", DumpKind::kFull, 1, program_ + "#2.full.dmp"},
      {"PlxDBI", DumpKind::kMini, 10, program_ + "#11.mini.dmp"},
      {"MrvActionsDlgs", DumpKind::kMini, 0, program_ + ".MiniDump.dmp"},
      {"MrvActionsDlgs", DumpKind::kFull, 2, program_ + "#3.FullDump.dmp"},
      {"TRAVO", DumpKind::kMini, 4, program_ + "MiniDump.dmp"},  // the program has no extension
      {"TaviPlavik", DumpKind::kFull, 0, program_ + "FullDump.dmp"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SelectDeliverable(c.deliverable));
    EXPECT_EQ(CrashHandler::MakeDumpFileName(c.kind, c.index, true), c.expected) << c.deliverable << " " << c.index;
  }
}

TEST_F(DumpNameTest, OtherUsersWriteIntoTheLocalDataFolder) {
  compat::testing::ScopedEnv data("XDG_DATA_HOME", temp_ / "data");
  const std::string folder = temp_ / "data/PLAVIK/Dumpfiles";
  EXPECT_EQ(CrashHandler::MakeDumpFileName(DumpKind::kFull, 3, false), folder + "/framework_tests#4.full.dmp");
  struct stat info;
  EXPECT_EQ(stat(folder.c_str(), &info), 0);
  // Beside the program whoever runs it.
  ASSERT_TRUE(SelectDeliverable("MrvActionsDlgs"));
  EXPECT_EQ(CrashHandler::MakeDumpFileName(DumpKind::kMini, 0, false), program_ + ".MiniDump.dmp");
}

TEST_F(DumpNameTest, MissingLocalDataFolderRaises) {
  std::ofstream(temp_ / "file") << "x";
  compat::testing::ScopedEnv data("XDG_DATA_HOME", temp_ / "file");
  try {
    CrashHandler::MakeDumpFileName(DumpKind::kMini, 0, false);
    FAIL() << "no exception";
  } catch (const SystemException& e) {
    EXPECT_NE(e.Message().find("Zantor::GetFolderPath"), std::string::npos) << e.Message();
  }
}

TEST(DumpWriterTest, DumpOfTheCaller) {
  compat::testing::TempDir temp;
  EXPECT_EQ(CrashHandler::WriteDumpOfCaller(CrashHandler::kMiniDumpNormal, nullptr), 3u);
  EXPECT_EQ(CrashHandler::WriteDumpOfCaller(CrashHandler::kMiniDumpNormal, std::string(261, 'a').c_str()), 3u);
  EXPECT_EQ(CrashHandler::WriteDumpOfCaller(CrashHandler::kMiniDumpNormal, (temp / "none/x.dmp").c_str()), 4u);

  const std::string mini = temp / "caller.mini.dmp";
  ASSERT_EQ(CrashHandler::WriteDumpOfCaller(CrashHandler::kMiniDumpNormal, mini.c_str()), 0u);
  const std::string text = ReadFile(mini);
  EXPECT_EQ(text.rfind("HALCYRA CRASH DUMP 1\nkind: mini\nreport:\n\nend report\nsignal: 0 none\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nregisters:\n"), std::string::npos);
  EXPECT_NE(text.find("\nstack 0x"), std::string::npos);
  EXPECT_NE(text.find(ModuleFileNameA(nullptr, kModulePath)), std::string::npos);
  EXPECT_EQ(text.find("\nmemory 0x"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 5), "\nend\n");
  struct stat info;
  ASSERT_EQ(stat(mini.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string full = temp / "caller.full.dmp";
  ASSERT_EQ(CrashHandler::WriteDumpOfCaller(CrashHandler::kMiniDumpFull, full.c_str()), 0u);
  const std::string all = ReadFile(full);
  EXPECT_NE(all.find("kind: full\n"), std::string::npos);
  EXPECT_NE(all.find("\nmemory 0x"), std::string::npos);
}

TEST(DumpWriterTest, LastDumpFileName) {
  CrashHandler::SetLastDumpFileName("/tmp/a.mini.dmp");
  EXPECT_EQ(CrashHandler::LastDumpFileName(), "/tmp/a.mini.dmp");
  char small[6];
  EXPECT_EQ(CrashHandler::CopyLastDumpFileName(small, sizeof small), 5u);
  EXPECT_STREQ(small, "/tmp/");
  CrashHandler::SetLastDumpFileName(nullptr);
  EXPECT_EQ(CrashHandler::LastDumpFileName(), "");
}

TEST(NetworkStateTest, CopiesLeaveTheReceivedInfo) {
  NetworkStateInfo info;
  info.name = "n";
  info.network_name = "w";
  info.guid = "g";
  info.special_state = 3;
  info.state = 2;
  info.received_info = "from 10.0.0.1";
  info.version = "1.2.3.4";
  info.process_id = "77";
  const NetworkStateInfo copy(info);
  EXPECT_EQ(copy.received_info, "");
  EXPECT_EQ(copy.name + copy.network_name + copy.guid + copy.version + copy.process_id, "nwg1.2.3.477");
  EXPECT_EQ(copy.special_state, 3);
  EXPECT_EQ(copy.state, 2);
  NetworkStateInfo assigned;
  EXPECT_EQ(assigned.state, -1);
  assigned.received_info = "own";
  assigned = info;
  EXPECT_EQ(assigned.received_info, "own");
  EXPECT_EQ(assigned.guid, "g");
}

TEST(NetworkStateTest, OneEntryPerGuidNameAndNetworkName) {
  NetworkStateTable table;
  NetworkStateInfo info;
  info.guid = "g";
  info.name = "n";
  info.network_name = "w";
  NetworkStateSender first;
  first.host_name = u"first";
  first.port = 1;
  EXPECT_FALSE(table.AddOrUpdate(first, info));
  std::vector<NetworkStateEntry> entries;
  table.Snapshot(entries);
  ASSERT_EQ(entries.size(), 1u);
  const TZantorDateTime added = entries[0].last_update;

  NetworkStateSender second;
  second.host_name = u"second";
  second.port = 2;
  info.state = 5;
  EXPECT_TRUE(table.AddOrUpdate(second, info));
  info.network_name = "x";
  EXPECT_FALSE(table.AddOrUpdate(second, info));
  info.guid = "a";
  EXPECT_FALSE(table.AddOrUpdate(second, info));
  entries.clear();
  table.Snapshot(entries);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].info.guid, "a");  // key order
  EXPECT_EQ(entries[1].info.network_name, "w");
  EXPECT_EQ(entries[1].info.state, 5);
  EXPECT_EQ(entries[1].sender.host_name, u"second");
  EXPECT_EQ(entries[1].sender.port, 2);
  EXPECT_GE(entries[1].last_update.UTCMilliseconds(), added.UTCMilliseconds());
  EXPECT_EQ(entries[2].info.network_name, "x");
}

TEST(NetworkStateTest, ModuleWithoutVersionRecordHasNoVersionText) {
  EXPECT_EQ(ModuleFileVersionText(GetModuleOfAddress(reinterpret_cast<const void*>(&std::fopen))), "");
  EXPECT_EQ(TFileVersionInfo(nullptr).FileVersionText(), "");
}

}  // namespace
}  // namespace Zantor
