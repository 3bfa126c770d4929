// Actions both ways against the in-process platform and action library:
// received actions and the loop guard, the notifications' release, and the
// distribution to one or every ready connection with the stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "compat/utf8.h"
#include "platform/bridge/bridge_library.h"
#include "platform/bridge/tests/bridge_test_support.h"
#include "platform/bridge/tests/fake_actions.h"
#include "platform/bridge/tests/fake_platform.h"

namespace bridge_test {
namespace {

using Lines = std::vector<std::string>;
using Properties = std::vector<std::pair<std::string, std::string>>;

// The stamp of these tests' bridge, and the same name in upper case.
const std::u16string kHost = u"Wächter-7";
const std::string kHostText = "Wächter-7";
const std::string kHostUpper = "WÄCHTER-7";

std::string Action(const Properties& properties) { return FakeActions::Form("ZoomIn", properties); }

class ActionForwarding : public testing::Test {
 protected:
  ActionForwarding() {
    Plx::PlatformCalls calls = fake_.Calls();
    actions_.AddCalls(calls);
    // One pass per connection: after it the connection threads call nothing.
    bridge_ = std::make_unique<Plx::BridgeLibrary>(calls, Plx::BridgeSettings{3600 * 1000, 5000}, kHost);
    recorder_.Register(bridge_->Callbacks());
  }
  ~ActionForwarding() override {
    EXPECT_TRUE(bridge_->SetConnectionList(nullptr, 0));
    bridge_.reset();
    EXPECT_EQ(recorder_.WarningsAndErrors(), 0);
    EXPECT_EQ(fake_.LiveHandles(), 0u);
    EXPECT_EQ(actions_.OpenHandles(), 0u) << "every decoded action is closed";
  }

  // Starts the connections and waits until each has ended its first pass.
  void Connect(const std::vector<ServerEntry>& entries) {
    const ServerList list(entries);
    ASSERT_TRUE(bridge_->SetConnectionList(list.Records(), list.Count()));
    ASSERT_TRUE(Eventually([&] { return recorder_.Reports("states").size() >= entries.size(); }));
    for (const ServerEntry& entry : entries) ASSERT_TRUE(bridge_->Connections().Find(entry.alias)->IsReady());
  }
  // An action notification of the bytes on the alias's connection; its handle.
  uint32_t Publish(const std::string& alias, const std::string& bytes, bool null_data = false) {
    const uint32_t handle = fake_.ActionNotification(bytes, null_data);
    EXPECT_TRUE(fake_.Notify(alias, PLXDBI_PLC_ACTION, handle));
    return handle;
  }
  bool Distribute(const char* alias, const std::string& bytes) {
    return bridge_->DistributeAction(alias, bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  int DestroyedTimes(uint32_t handle) {
    const std::vector<uint32_t> destroyed = fake_.DestroyedNotifications();
    return static_cast<int>(std::count(destroyed.begin(), destroyed.end(), handle));
  }

  FakePlatform fake_;
  FakeActions actions_;
  Recorder recorder_;
  std::unique_ptr<Plx::BridgeLibrary> bridge_;
  const int64_t mark_ = LineMark();
};

struct ReceiveCase {
  const char* name;
  const char* alias;  // "guard" has the loop guard, "open" not
  std::string bytes;
  bool forwarded;
  int decodes;
};

TEST_F(ActionForwarding, ReceivedActionsPassTheLoopGuardUnlessTheyAreThisHostsEcho) {
  Connect({{.alias = "guard", .live_check = 1, .echo = 1}, {.alias = "open", .live_check = 0, .echo = 0}});
  const ReceiveCase cases[] = {
      {"this host's stamp in upper case", "guard", Action({{"Speed", "5"}, {"HalcyraServer", kHostUpper}}), false, 1},
      {"this host's stamp as it is", "guard", Action({{"halcyraserver", kHostText}}), false, 1},
      // Properties out of the library's order: a re-stored action would differ.
      {"another host's stamp", "guard", Action({{"Speed", "5"}, {"HalcyraServer", "otherhost"}}), true, 1},
      {"a longer name", "guard", Action({{"HalcyraServer", kHostText + "x"}}), true, 1},
      {"no stamp", "guard", Action({{"Speed", "5"}}), true, 1},
      {"an empty stamp", "guard", Action({{"HalcyraServer", ""}}), true, 1},
      {"not decodable", "guard", "\x01\x02garbage", true, 1},
      {"this host's stamp without the guard", "open", Action({{"HalcyraServer", kHostUpper}}), true, 0},
  };
  for (const FakeActions::Missing missing : {FakeActions::Missing::kFalse, FakeActions::Missing::kNullText}) {
    actions_.SetMissing(missing);
    for (const ReceiveCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (missing == FakeActions::Missing::kFalse ? ", false" : ", null text"));
      const size_t before = recorder_.Actions().size();
      const int decodes = actions_.Count("PlxAct_CreateFromBinBuffer");
      const uint32_t handle = Publish(c.alias, c.bytes);
      const std::vector<ReceivedAction> received = recorder_.Actions();
      ASSERT_EQ(received.size(), before + (c.forwarded ? 1 : 0));
      if (c.forwarded) {
        const ReceivedAction& action = received.back();
        EXPECT_FALSE(action.null_alias);
        EXPECT_EQ(action.alias, c.alias);
        EXPECT_EQ(action.bytes, c.bytes) << "byte for byte as received";
        EXPECT_EQ(action.live_check, std::string(c.alias) == "guard" ? 1 : 0);
      }
      EXPECT_EQ(actions_.Count("PlxAct_CreateFromBinBuffer") - decodes, c.decodes);
      EXPECT_EQ(actions_.OpenHandles(), 0u);
      EXPECT_EQ(DestroyedTimes(handle), 1);
    }
  }
  EXPECT_EQ(actions_.Count("PlxAct_CreateFromBinBuffer 1 null"), actions_.Count("PlxAct_CreateFromBinBuffer"))
      << "actions only, no out value";
  EXPECT_EQ(actions_.Count("PlxAct_SetProperty") + actions_.Count("PlxAct_StoreToBinBuffer"), 0);
  EXPECT_TRUE(fake_.NotificationFailures().empty());
}

TEST_F(ActionForwarding, AnEmptyAliasReachesTheCallbackAsNull) {
  Connect({{.alias = "", .live_check = 7, .echo = 1}});
  const std::string bytes = Action({{"HalcyraServer", "otherhost"}});
  Publish("", bytes);
  const std::vector<ReceivedAction> received = recorder_.Actions();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].null_alias);
  EXPECT_EQ(received[0].bytes, bytes);
  EXPECT_EQ(received[0].live_check, 7);
}

TEST_F(ActionForwarding, WithoutAnActionCallbackNothingIsDecoded) {
  Connect({{.alias = "guard", .echo = 1}});
  bridge_->Callbacks().action.Set(nullptr, nullptr);
  const uint32_t handle = Publish("guard", Action({{"HalcyraServer", "otherhost"}}));
  EXPECT_EQ(actions_.CallLog(), Lines{});
  EXPECT_EQ(DestroyedTimes(handle), 1);
  EXPECT_TRUE(recorder_.Actions().empty());
}

TEST_F(ActionForwarding, TheFlagsOfTheLatestListCountForTheNextAction) {
  Connect({{.alias = "plx1", .live_check = 0, .echo = 1}});
  const std::string own = Action({{"HalcyraServer", kHostText}});
  Publish("plx1", own);
  EXPECT_TRUE(recorder_.Actions().empty());
  // The same server with other flags: the connection runs on.
  const ServerList changed({{.alias = "plx1", .live_check = 1, .echo = 0}});
  ASSERT_TRUE(bridge_->SetConnectionList(changed.Records(), changed.Count()));
  ASSERT_EQ(fake_.Count("PlxDBI_CreateRemoteServerA"), 1);
  Publish("plx1", own);
  const std::vector<ReceivedAction> received = recorder_.Actions();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].bytes, own);
  EXPECT_EQ(received[0].live_check, 1);
}

TEST_F(ActionForwarding, EveryNotificationIsGivenBackOnceAndEmptyActionsAreNotForwarded) {
  Connect({{.alias = "plx1", .echo = 1}});
  const uint32_t action = Publish("plx1", Action({{"Speed", "1"}}));
  const uint32_t empty = Publish("plx1", "");
  const uint32_t null_data = Publish("plx1", Action({{"Speed", "2"}}), true);
  const uint32_t other = fake_.ActionNotification("");
  ASSERT_TRUE(fake_.Notify("plx1", PLXDBI_PLC_CYCLE, other));
  EXPECT_TRUE(bridge_->Connections().Find("plx1")->IsReady());
  const uint32_t lost = fake_.ActionNotification("");
  ASSERT_TRUE(fake_.Notify("plx1", kLost, lost));
  EXPECT_FALSE(bridge_->Connections().Find("plx1")->IsReady());
  ASSERT_TRUE(fake_.Notify("plx1", kLost, 0));
  // A record that cannot be read: the failure leaves the callback, the handle goes back.
  fake_.Fail("PlxPLC_Notification_GetActionData", "Wrong structure size");
  const uint32_t unreadable = Publish("plx1", Action({{"Speed", "3"}}));
  for (const uint32_t handle : {action, empty, null_data, other, lost, unreadable}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(DestroyedTimes(handle), 1);
  }
  EXPECT_EQ(DestroyedTimes(0), 0);
  EXPECT_EQ(fake_.NotificationFailures(), Lines{"Wrong structure size"});
  const std::vector<ReceivedAction> received = recorder_.Actions();
  ASSERT_EQ(received.size(), 1u) << "only the first action has data";
  EXPECT_EQ(received[0].bytes, Action({{"Speed", "1"}}));
  EXPECT_EQ(actions_.Count("PlxAct_CreateFromBinBuffer"), 1);
}

TEST_F(ActionForwarding, ALostNotificationStopsSendsBeforeTheConnectionIsAsked) {
  Connect({{.alias = "plx1"}, {.alias = "plx2"}});
  ASSERT_TRUE(fake_.Notify("plx1", kLost, 0));
  const int checks = fake_.Count("PlxServer_Connected");
  EXPECT_TRUE(Distribute(nullptr, Action({})));
  EXPECT_EQ(fake_.Count("PlxServer_Connected"), checks + 1) << "plx2 only";
  const std::vector<SentAction> sent = fake_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].alias, "plx2");
  EXPECT_TRUE(Distribute("plx1", Action({})));
  EXPECT_EQ(fake_.Count("PlxServer_Connected"), checks + 1);
  EXPECT_EQ(fake_.Sent().size(), 1u);
  EXPECT_EQ(BridgeLines(mark_).size(), 2u) << "the two starts, nothing else";
}

TEST_F(ActionForwarding, AliasesAreLookedUpWithoutCaseAndAnUnknownOneSendsNothing) {
  Connect({{.alias = "plx1"}, {.alias = "plx2"}});
  const std::string bytes = Action({{"Speed", "5"}});
  const int checks = fake_.Count("PlxServer_Connected");
  EXPECT_TRUE(Distribute("nosuch", bytes));
  EXPECT_TRUE(Distribute("plx", bytes));
  EXPECT_TRUE(fake_.Sent().empty());
  EXPECT_EQ(fake_.Count("PlxServer_Connected"), checks);
  EXPECT_TRUE(Distribute("PLX1", bytes));
  const std::vector<SentAction> sent = fake_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].alias, "plx1");
  EXPECT_EQ(sent[0].bytes, bytes);
}

TEST_F(ActionForwarding, EveryReadyConnectionInMapOrderTheGuardedOneWithTheStamp) {
  // Shorter aliases sort first: "open" before "guard".
  Connect({{.alias = "guard", .echo = 1}, {.alias = "open", .echo = 0}});
  const std::string bytes = Action({{"Speed", "5"}, {"HalcyraServer", "otherhost"}});
  for (const char* all : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(all == nullptr ? "null" : "empty");
    const size_t before = fake_.Sent().size();
    ASSERT_TRUE(Distribute(all, bytes));
    const std::vector<SentAction> sent = fake_.Sent();
    ASSERT_EQ(sent.size(), before + 2);
    const SentAction& open = sent[before];
    const SentAction& guard = sent[before + 1];
    EXPECT_EQ(open.alias, "open");
    EXPECT_EQ(open.bytes, bytes);
    EXPECT_EQ(open.address, static_cast<const void*>(bytes.data())) << "the caller's buffer, not a copy";
    EXPECT_EQ(guard.alias, "guard");
    EXPECT_NE(guard.address, static_cast<const void*>(bytes.data()));
    EXPECT_EQ(FakeActions::PropertyOf(guard.bytes, "halcyraserver"), kHostText) << guard.bytes;
    EXPECT_EQ(FakeActions::PropertyOf(guard.bytes, "speed"), "5");
  }
  EXPECT_EQ(actions_.Count("PlxAct_CreateFromBinBuffer 1 null"), 2) << "one decode per guarded server and action";
  EXPECT_EQ(actions_.Count("PlxAct_SetProperty"), 2);
  EXPECT_EQ(BridgeLines(mark_).size(), 2u);
}

TEST_F(ActionForwarding, AnActionThatCannotBeStampedGoesToUnguardedConnectionsOnly) {
  Connect({{.alias = "guard", .echo = 1}, {.alias = "open", .echo = 0}});
  // The stamp adds ";halcyraserver=Wächter-7" to the form.
  const size_t stamp_length = std::string(";halcyraserver=").size() + kHostText.size();
  const std::string head = Action({{"pad", ""}});
  const auto padded = [&](size_t stamped_size) {
    return head + std::string(stamped_size - stamp_length - head.size(), 'x');
  };
  const std::string fits = padded(4096);
  const std::string too_large = padded(4097);
  ASSERT_TRUE(Distribute(nullptr, fits));
  std::vector<SentAction> sent = fake_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].alias, "guard");
  EXPECT_EQ(sent[1].bytes.size(), 4096u) << "the largest stamped action";
  const std::string not_sent = "WARNG TaviPlavik: Distribute 'guard' action not stamped, not sent";
  EXPECT_EQ(BridgeLines(mark_).size(), 2u);

  struct StampCase {
    const char* name;
    std::string bytes;
    const char* failing;
  };
  const StampCase cases[] = {
      {"too large once stamped", too_large, nullptr},
      {"not decodable", "\x01garbage", nullptr},
      {"the property not set", Action({}), "PlxAct_SetProperty"},
      {"not stored", Action({}), "PlxAct_StoreToBinBuffer"},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.failing != nullptr) actions_.Fail(c.failing);
    const size_t before = fake_.Sent().size();
    const int64_t mark = LineMark();
    ASSERT_TRUE(Distribute(nullptr, c.bytes));
    sent = fake_.Sent();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().alias, "open");
    EXPECT_EQ(sent.back().bytes, c.bytes);
    EXPECT_EQ(BridgeLines(mark), Lines{not_sent});
    EXPECT_EQ(actions_.OpenHandles(), 0u);
  }
}

TEST_F(ActionForwarding, AFailedSendIsLoggedAndTheOthersStillGetTheAction) {
  Connect({{.alias = "a"}, {.alias = "b"}});
  fake_.FailSendsTo("a", "Unknown action");
  const std::string bytes = Action({{"Speed", "5"}});
  const std::string failed = "ERROR TaviPlavik: Distribute 'a' Unknown action";
  int64_t mark = LineMark();
  EXPECT_TRUE(Distribute(nullptr, bytes));
  EXPECT_EQ(BridgeLines(mark), Lines{failed});
  std::vector<SentAction> sent = fake_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].alias, "b");
  mark = LineMark();
  EXPECT_TRUE(Distribute("A", bytes));
  EXPECT_EQ(BridgeLines(mark), Lines{failed});
  EXPECT_EQ(fake_.Sent().size(), 1u);
  // A server that is not connected any more is skipped without a line.
  fake_.Drop("b");
  mark = LineMark();
  const int checks = fake_.Count("PlxServer_Connected");
  EXPECT_TRUE(Distribute("b", bytes));
  EXPECT_EQ(fake_.Count("PlxServer_Connected"), checks + 1);
  EXPECT_EQ(BridgeLines(mark), Lines{});
  EXPECT_EQ(fake_.Sent().size(), 1u);
  // A failing check is a failure at that server.
  fake_.Fail("PlxServer_Connected", "Invalid handle value");
  mark = LineMark();
  EXPECT_TRUE(Distribute(nullptr, bytes));
  EXPECT_EQ(BridgeLines(mark), (Lines{"ERROR TaviPlavik: Distribute 'a' Invalid handle value",
                                      "ERROR TaviPlavik: Distribute 'b' Invalid handle value"}));
}

TEST_F(ActionForwarding, AnInvalidBufferIsRefusedWithALine) {
  Connect({{.alias = "open"}});
  const std::string line = "ERROR TaviPlavik: TaviPlavikDistributeAction invalid action buffer";
  const std::string largest(1024 * 1024, 'a');
  const struct {
    const char* name;
    const void* buffer;
    int32_t size;
  } cases[] = {
      {"null", nullptr, 10},
      {"size 0", largest.data(), 0},
      {"negative size", largest.data(), -1},
      {"above 1 MiB", largest.data(), 1024 * 1024 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t mark = LineMark();
    EXPECT_FALSE(bridge_->DistributeAction(nullptr, c.buffer, c.size));
    EXPECT_EQ(BridgeLines(mark), Lines{line});
  }
  EXPECT_TRUE(fake_.Sent().empty());
  EXPECT_TRUE(Distribute(nullptr, largest));
  ASSERT_EQ(fake_.Sent().size(), 1u);
  EXPECT_EQ(fake_.Sent()[0].bytes.size(), largest.size());
}

}  // namespace
}  // namespace bridge_test
