#include <gtest/gtest.h>

#include <string>

#include "base/registry_values.h"
#include "base/tests/test_support.h"
#include "io/io_settings.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

std::string ReadString(const char* name) {
  char buffer[256] = {};
  return ReadRegistryString(ConnectionRegistryKey().c_str(), name, buffer, sizeof buffer) ? buffer : "<none>";
}

TEST(ConnectionDefaults, FirstRunWritesThemAndLaterValuesReplaceThem) {
  test_support::TempDir dir;
  test_support::ScopedEnv registry("HALCYRA_REGISTRY", dir.path());
  EXPECT_EQ(ConnectionRegistryKey(), "SOFTWARE\\Quandrel\\Halcyra\\TaviIO\\Connection\\");
  ASSERT_TRUE(WriteRegistryDWord(ConnectionRegistryKey().c_str(), "Servername", 7));
  LoadConnectionDefaults();
  EXPECT_EQ(ReadString("Servername"), "localhost");
  EXPECT_EQ(ReadString("Devicename"), "TaviIO_01");
  EXPECT_EQ(DefaultServerName(), "localhost");
  EXPECT_EQ(DevicePassword(), "kkttpprrzzwwqqookkttpprrzzwwqqoo");

  ASSERT_TRUE(WriteRegistryString(ConnectionRegistryKey().c_str(), "Devicename", "Hall"));
  ASSERT_TRUE(WriteRegistryString(ConnectionRegistryKey().c_str(), "DevicePassword", "other"));
  LoadConnectionDefaults();
  EXPECT_EQ(DefaultClientName(), "Hall");
  EXPECT_EQ(DevicePassword(), "other");
  ASSERT_TRUE(WriteRegistryString(ConnectionRegistryKey().c_str(), "Devicename", "TaviIO_01"));
  LoadConnectionDefaults();
}

TEST(Reports, CarryGroupNumberAndText) {
  struct Case {
    CAction* action;
    int32_t type;
    int32_t group;
    int32_t number;
    const char* text;
  };
  const Case cases[] = {
      {MakeSetupOpenFileError("IO", "/tmp/f"), 61, 10000, 1, "TaviIO 'IO' read setup: Could not open temporary file /tmp/f"},
      {MakeSetupReceiveError("IO"), 61, 10000, 2, "TaviIO 'IO' read setup: Could not receive setup data"},
      {MakeSetupReadError(nullptr), 61, 10000, 3, "TaviIO '' read setup: Could not read setup data"},
      {MakeInterfaceStartError("X", "unknown exception"), 61, 10000, 11,
       "TaviIO: Start of interface 'X' failed with message 'unknown exception'"},
      {MakeInterfaceLostError("X"), 61, 10000, 12, "TaviIO: interface 'X' lost"},
      {MakeInterfaceReattachedWarning("X"), 62, 10000, 13, "TaviIO: interface 'X' reattached"},
      {MakeQltNotAttachedError("X"), 61, 10000, 14, "TaviIO: QLT interface 'X' is not connected to video matrix"},
      {MakeBusInitError("e"), 61, 11000, 1, "Phoenix bus init: e"},
      {MakeBusSetupError("e"), 61, 11000, 2, "Phoenix bus setup: e"},
      {MakeBusStartError("e"), 61, 11000, 3, "Phoenix bus start: e"},
      {MakeBusStoppedError("e"), 61, 11000, 6, "Phoenix bus stopped: e"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.action, nullptr);
    EXPECT_EQ(c.action->GetTypeId(), c.type);
    int32_t group = 0;
    int32_t number = 0;
    std::string text;
    int64_t client = -1;
    if (c.type == 61) {
      auto* error = static_cast<CActSystemError*>(c.action);
      group = error->ErrorCode();
      number = error->ErrorSubCode();
      text = error->ErrorText();
      client = error->ClientID();
    } else {
      auto* warning = static_cast<CActSystemWarning*>(c.action);
      group = warning->WarningCode();
      number = warning->WarningSubCode();
      text = warning->WarningText();
      client = warning->ClientID();
    }
    EXPECT_EQ(group, c.group) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(client, 0);
    EXPECT_EQ(c.action->GetSender(), 0);
    EXPECT_EQ(c.action->GetRecipient(), 0);
    c.action->Release();
  }
}

}  // namespace
