// The program's event source: its registry key and the source of later lines.
#include "base/event_source.h"

#include <gtest/gtest.h>

#include "base/debug_out.h"
#include "base/tests/test_support.h"
#include "compat/registry.h"

namespace {

using test_support::DatagramListener;
using test_support::ScopedEnv;
using test_support::TempDir;
using compat::RegistryHive;
using compat::RegistryKey;
using compat::RegistryStatus;
using compat::RegistryType;

// Ends in the source name, so it must match the name registered in the test below.
constexpr const char* kKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\TaviSetTest";

class EventSourceTest : public ::testing::Test {
 protected:
  // A registered name stays in force for the whole process, so it is reset for the tests that
  // follow.
  void TearDown() override { SetDebugOutputEventSourceName(nullptr); }
  TempDir dir_;
  // Keeps the registry in the temporary folder, so each test starts without keys from another.
  ScopedEnv registry_{"HALCYRA_REGISTRY", dir_.path() + "/registry"};
  ScopedEnv socket_{"HALCYRA_SYSLOG_SOCKET", dir_.path() + "/syslog"};
  DatagramListener syslog_{dir_.path() + "/syslog"};
};

TEST_F(EventSourceTest, KeyHoldsTheProgramAndTypesAndLinesTakeTheName) {
  ASSERT_TRUE(syslog_.valid());
  ASSERT_TRUE(RegisterEventSourceName("TaviSetTest"));
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, kKey, &key), RegistryStatus::kOk);
  uint32_t types = 0;
  EXPECT_EQ(key.ReadDword("TypesSupported", &types), RegistryStatus::kOk);
  // 7 is error (1), warning (2) and information (4) together.
  EXPECT_EQ(types, 7u);
  RegistryType type{};
  ASSERT_EQ(key.QueryType("EventMessageFile", &type), RegistryStatus::kOk);
  EXPECT_EQ(type, RegistryType::kExpandString);
  std::string file;
  key.ReadString("EventMessageFile", &file);
  // The key names the running program, so this depends on the test executable being called
  // base_tests.
  EXPECT_NE(file.find("base_tests"), std::string::npos) << file;

  DebugOutEventLog(DEBUGOUT_EVENT_INFORMATION, "hello");
  auto line = syslog_.Receive(2000);
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->find("TaviSetTest["), std::string::npos) << *line;
}

TEST_F(EventSourceTest, EmptyNameOrRefusedKeyKeepsTheFormerSource) {
  ASSERT_TRUE(syslog_.valid());
  EXPECT_FALSE(RegisterEventSourceName(""));
  // A registry folder that cannot be made: a file stands in its way.
  ScopedEnv blocked{"HALCYRA_REGISTRY", "/proc/version/registry"};
  EXPECT_FALSE(RegisterEventSourceName("Elsewhere"));
  DebugOutEventLog(DEBUGOUT_EVENT_INFORMATION, "still here");
  auto line = syslog_.Receive(2000);
  ASSERT_TRUE(line.has_value());
  // The refused name must not have become the source even though the line itself is still
  // delivered.
  EXPECT_EQ(line->find("Elsewhere["), std::string::npos) << *line;
}

}  // namespace
