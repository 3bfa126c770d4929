// The merge of a new connection list into the running connections, with the
// lines it writes, and the export's checks of the list.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/bridge/bridge_library.h"
#include "platform/bridge/tests/bridge_test_support.h"
#include "platform/bridge/tests/fake_platform.h"

namespace bridge_test {
namespace {

using Lines = std::vector<std::string>;

class ConnectionListMerge : public testing::Test {
 protected:
  ConnectionListMerge() { recorder_.Register(bridge_->Callbacks()); }
  ~ConnectionListMerge() override {
    EXPECT_TRUE(bridge_->SetConnectionList(nullptr, 0));
    bridge_.reset();
    EXPECT_EQ(recorder_.WarningsAndErrors(), 0);
    EXPECT_EQ(fake_.LiveHandles(), 0u);
  }
  bool SetList(const ServerList& list) { return bridge_->SetConnectionList(list.Records(), list.Count()); }
  // Every alias of the list has reported its connection.
  bool WaitConnected(const std::vector<std::string>& aliases) {
    return Eventually([&] {
      const Lines reports = recorder_.Reports("connection");
      for (const std::string& alias : aliases) {
        if (std::find(reports.begin(), reports.end(), "connection " + alias + " 2") == reports.end()) return false;
      }
      return true;
    });
  }

  FakePlatform fake_;
  Recorder recorder_;
  std::unique_ptr<Plx::BridgeLibrary> bridge_ =
      std::make_unique<Plx::BridgeLibrary>(fake_.Calls(), Plx::BridgeSettings{50, 5000});
};

Lines Restart(const std::string& alias) {
  return {"INFO TaviPlavik: terminating '" + alias + "'...", "INFO TaviPlavik: '" + alias + "' thread terminated!",
          "INFO TaviPlavik: destroying '" + alias + "'...", "INFO TaviPlavik: '" + alias + "' thread destroyed!"};
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct MergeCase {
  const char* name;
  std::vector<ServerEntry> first;
  std::vector<ServerEntry> second;
  bool result;
  // The bridge's lines while the second list is merged.
  Lines lines;
  // The connections after it.
  std::vector<std::string> aliases;
  std::function<void(Plx::BridgeLibrary&, Recorder&, FakePlatform&)> more;
};

TEST_F(ConnectionListMerge, Cases) {
  const std::string compare_failure = std::string("ERROR TaviPlavik: TaviPlavikSetConnectionList ") +
                                      std::strerror(EILSEQ) + " [ErrorCode #1113] in CompareString";
  const MergeCase cases[] = {
      {"aliases differing in case are one connection, the first counts",
       {},
       {{"A"}, {"a"}},
       true,
       {"INFO TaviPlavik: starting 'A'..."},
       {"A"},
       [](Plx::BridgeLibrary& bridge, Recorder&, FakePlatform& fake) {
         EXPECT_EQ(bridge.Connections().Find("a")->Alias(), "A");
         EXPECT_TRUE(Eventually([&] { return fake.Created() == Lines{"A"}; }));
       }},
      {"the same list twice changes nothing", {{"plx1"}}, {{"plx1"}}, true, {}, {"plx1"}, nullptr},
      {"only the first record of an alias counts for a running connection",
       {{"plx1", "Srv", "admin", "abc"}},
       {{"plx1", "Srv", "admin", "abc"}, {"PLX1", "Other", "admin", "xyz"}},
       true,
       {},
       {"plx1"},
       nullptr},
      {"host and user in other case keep the connection",
       {{"plx1", "Srv", "admin"}},
       {{"plx1", "SRV", "ADMIN"}},
       true,
       {},
       {"plx1"},
       nullptr},
      {"a password in other case restarts the connection",
       {{"plx1", "Srv", "admin", "abc"}},
       {{"plx1", "Srv", "admin", "ABC"}},
       true,
       Join({Restart("plx1"), {"INFO TaviPlavik: starting 'plx1'..."}}),
       {"plx1"},
       [](Plx::BridgeLibrary&, Recorder& recorder, FakePlatform&) {
         EXPECT_TRUE(Eventually([&] { return recorder.Reports("connection").size() == 3; }));
         EXPECT_EQ(recorder.Reports("connection"),
                   (Lines{"connection plx1 2", "connection plx1 0", "connection plx1 2"}));
       }},
      {"new flags take effect at once on the running connection",
       {{"plx1", "Srv", "admin", "abc", 0, 0}},
       {{"plx1", "Srv", "admin", "abc", 1, 1}},
       true,
       {},
       {"plx1"},
       [](Plx::BridgeLibrary& bridge, Recorder&, FakePlatform&) {
         auto connection = bridge.Connections().Find("plx1");
         EXPECT_EQ(connection->DeactivateEcho(), 1);
         EXPECT_EQ(connection->DeactivateLiveCheck(), 1);
       }},
      {"an empty list stops every connection and keeps the callbacks",
       {{"plx1"}, {"plx2"}},
       {},
       true,
       Join({Restart("plx1"), Restart("plx2")}),
       {},
       [](Plx::BridgeLibrary& bridge, Recorder&, FakePlatform&) {
         void* user = nullptr;
         EXPECT_NE(bridge.Callbacks().connection.Get(user), nullptr);
         EXPECT_NE(bridge.Callbacks().event_state.Get(user), nullptr);
         EXPECT_NE(bridge.Callbacks().action.Get(user), nullptr);
         EXPECT_NE(bridge.Callbacks().warning.Get(user), nullptr);
         EXPECT_NE(bridge.Callbacks().error.Get(user), nullptr);
       }},
      {"an alias that is not UTF-8 ends the merge where it is",
       {{"a"}, {"plx1"}, {"plx2"}},
       {{"plx1"}, {"pl\xFF\x32"}},
       false,
       Join({Restart("a"), {compare_failure}}),
       {"plx1", "plx2"},
       nullptr},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(bridge_->SetConnectionList(nullptr, 0));
    recorder_.Clear();
    const ServerList first(c.first);
    ASSERT_TRUE(SetList(first));
    std::vector<std::string> aliases;
    for (const ServerEntry& entry : c.first) aliases.push_back(entry.alias);
    ASSERT_TRUE(WaitConnected(aliases));
    const size_t created = fake_.Created().size();
    const int64_t mark = LineMark();
    const ServerList second(c.second);
    EXPECT_EQ(SetList(second), c.result);
    EXPECT_EQ(BridgeLines(mark), c.lines);
    EXPECT_EQ(bridge_->Connections().Count(), c.aliases.size());
    for (const std::string& alias : c.aliases) EXPECT_TRUE(bridge_->Connections().Find(alias)) << alias;
    if (c.lines.empty()) {
      EXPECT_EQ(fake_.Created().size(), created) << "no connection started";
    }
    if (c.more) c.more(*bridge_, recorder_, fake_);
  }
}

TEST_F(ConnectionListMerge, InvalidListIsRefusedAndChangesNothing) {
  const ServerList plx1({{"plx1"}});
  ASSERT_TRUE(SetList(plx1));
  const int64_t mark = LineMark();
  EXPECT_FALSE(bridge_->SetConnectionList(plx1.Records(), -1));
  EXPECT_FALSE(bridge_->SetConnectionList(nullptr, 2));
  EXPECT_EQ(BridgeLines(mark), Lines(2, "ERROR TaviPlavik: TaviPlavikSetConnectionList invalid connection list"));
  EXPECT_TRUE(bridge_->Connections().Find("plx1"));
}

TEST_F(ConnectionListMerge, NullTextsCountAsEmpty) {
  const TTaviPlavikServer records[] = {{nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0}, {"", "", "", "", 0, 0, 0, 0}};
  const int64_t mark = LineMark();
  ASSERT_TRUE(bridge_->SetConnectionList(records, 2));
  ASSERT_TRUE(bridge_->SetConnectionList(records + 1, 1));
  EXPECT_EQ(BridgeLines(mark), Lines{"INFO TaviPlavik: starting ''..."});
  EXPECT_TRUE(bridge_->Connections().Find(""));
}

TEST(BridgeUnload, StopsEveryConnectionWithTheCallbacksOff) {
  FakePlatform fake;
  Recorder recorder;
  const int64_t mark = LineMark();
  {
    Plx::BridgeLibrary bridge(fake.Calls(), Plx::BridgeSettings{50, 5000});
    recorder.Register(bridge.Callbacks());
    const ServerList list({{"plx1"}});
    ASSERT_TRUE(bridge.SetConnectionList(list.Records(), list.Count()));
    ASSERT_TRUE(Eventually([&] { return recorder.Reports().size() == 2; }));
  }
  EXPECT_EQ(recorder.Reports(), (Lines{"connection plx1 2", "states null 0"})) << "nothing after the unload began";
  EXPECT_EQ(BridgeLines(mark),
            Join({{"INFO TaviPlavik: starting 'plx1'...", "INFO TaviPlavik: terminating working object..."},
                  Restart("plx1")}));
  EXPECT_EQ(fake.LiveHandles(), 0u);
}

}  // namespace
}  // namespace bridge_test
