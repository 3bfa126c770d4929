// The master election of a redundancy group A, B, C played on three lists
// with one injected clock; every alive telegram reaches every list, its
// sender's own included, as a broadcast does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/udp/udp_server_list.h"
#include "server/udp/udp_status_lists.h"
#include "server/udp/udp_wait_thread.h"
#include "setupmodel/plugin_settings.h"

namespace {

using Change = std::pair<std::string, std::string>;

struct Server {
  Server(const std::string& name, uint32_t* clock)
      : info(name, TUDPGuid{static_cast<uint8_t>(name[0])}), list(info, [clock] { return *clock; }) {}
  TUDPServerInformation info;
  TUDPServerList list;
  std::vector<Change> changes;
  bool silent = false;
};

class Group {
 public:
  explicit Group(bool active = true) {
    TTaviRedundancySetupObject settings;
    settings.Active = active;
    settings.Hosts = {"A", "B", "C"};
    for (const char* name : {"A", "B", "C"}) {
      servers.push_back(std::make_unique<Server>(name, &now));
      servers.back()->list.RebuildServerList(settings);
    }
  }

  Server& operator[](size_t i) { return *servers[i]; }

  void Send(size_t from, int32_t master) {
    CCMD_TaviUDPServerAlive alive;
    alive.HostName = servers[from]->info.HostName();
    alive.Guid = servers[from]->info.Guid();
    alive.Master = master;
    for (auto& server : servers) server->list.ServerAliveReceived(alive);
  }

  void Elect() {
    for (auto& server : servers) {
      Server* s = server.get();
      s->list.ElectMasterServer([s](const std::string& o, const std::string& n) { s->changes.emplace_back(o, n); });
    }
  }

  // One second: each server that is not silent sends its claim, then each elects.
  void Pass() {
    now += 1000;
    for (size_t i = 0; i < servers.size(); ++i) {
      if (!servers[i]->silent) Send(i, servers[i]->info.IsMaster() ? 1 : 0);
    }
    Elect();
  }

  std::string Masters() {
    std::string text;
    for (auto& server : servers) text += server->list.CurrentMasterName();
    return text;
  }

  uint32_t now = 0xFFFFF000u;  // close to the wrap of the 32-bit tick count
  std::vector<std::unique_ptr<Server>> servers;
};

TEST(UdpElection, AllClaimingElectTheFirstListed) {
  Group group;
  for (size_t i = 0; i < 3; ++i) group.Send(i, 1);
  group.Elect();
  EXPECT_EQ(group.Masters(), "AAA");
  EXPECT_TRUE(group[0].info.IsMaster());
  EXPECT_FALSE(group[1].info.IsMaster());
  EXPECT_FALSE(group[2].info.IsMaster());
  group.Pass();
  EXPECT_EQ(group.Masters(), "AAA");
  EXPECT_EQ(group[1].changes, (std::vector<Change>{{"", "A"}}));
}

TEST(UdpElection, SilentMasterGivesWayToTheNextListed) {
  Group group;
  for (size_t i = 0; i < 3; ++i) group.Send(i, 1);
  group.Elect();
  for (auto& server : group.servers) server->changes.clear();
  group[0].silent = true;
  // Four passes later A was last heard 4000 ms ago: still master.
  for (int i = 0; i < 4; ++i) group.Pass();
  EXPECT_EQ(group.Masters(), "AAA");
  EXPECT_FALSE(group[1].info.IsMaster());
  // At 5000 ms B and C hear no claim and each takes the role...
  group.Pass();
  EXPECT_TRUE(group[1].info.IsMaster());
  EXPECT_TRUE(group[2].info.IsMaster());
  // ...then both elect B from the next alive telegrams on.
  group.Pass();
  EXPECT_TRUE(group[1].info.IsMaster());
  EXPECT_FALSE(group[2].info.IsMaster());
  EXPECT_EQ(group[1].changes, (std::vector<Change>{{"A", "B"}}));
  EXPECT_EQ(group[2].changes, (std::vector<Change>{{"A", "C"}, {"C", "B"}}));
  group.Pass();
  EXPECT_EQ(group[1].list.CurrentMasterName(), "B");
  EXPECT_EQ(group[2].list.CurrentMasterName(), "B");
  const auto entries = group[1].list.Copy();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Alive, 0);
  EXPECT_EQ(entries[0].Master, 0);
  EXPECT_EQ(entries[1].Master, 1);
  EXPECT_EQ(entries[2].Alive, 1);
}

TEST(UdpElection, ForcedMasterHoldsForFiveSeconds) {
  Group group;
  for (size_t i = 0; i < 3; ++i) group.Send(i, 1);
  group.Elect();
  group.Pass();
  ASSERT_EQ(group.Masters(), "AAA");
  EXPECT_EQ(group[2].list.NameMaster("c"), TMasterRequestResult::kItself);
  group.Elect();
  EXPECT_TRUE(group[2].info.IsMaster());
  EXPECT_EQ(group[2].list.CurrentMasterName(), "C");
  // A keeps claiming, C holds the role through the passes up to 5000 ms.
  for (int i = 0; i < 5; ++i) {
    group.Pass();
    EXPECT_TRUE(group[2].info.IsMaster()) << "pass " << i;
  }
  group.Pass();
  EXPECT_FALSE(group[2].info.IsMaster());
  EXPECT_EQ(group[2].list.CurrentMasterName(), "A");
}

TEST(UdpElection, RequestNamingAnotherServer) {
  Group group;
  for (size_t i = 0; i < 3; ++i) group.Send(i, 1);
  group.Elect();
  // C is named on A: C's entry claims, A stops claiming.
  EXPECT_EQ(group[0].list.NameMaster("C"), TMasterRequestResult::kOther);
  EXPECT_FALSE(group[0].info.IsMaster());
  group[0].list.ElectMasterServer();
  EXPECT_EQ(group[0].list.CurrentMasterName(), "C");
  EXPECT_EQ(group[0].list.NameMaster("nobody"), TMasterRequestResult::kUnknown);
  // A listed server not heard within 5000 ms is unknown too.
  group.now += 6000;
  group[0].list.ElectMasterServer();
  EXPECT_EQ(group[0].list.NameMaster("B"), TMasterRequestResult::kUnknown);
}

TEST(UdpElection, WithoutRedundancyEveryServerIsMaster) {
  Group group(false);
  for (size_t i = 0; i < 3; ++i) group.Send(i, 1);
  group.Elect();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(group[i].info.IsMaster());
    EXPECT_TRUE(group[i].changes.empty());
  }
}

TEST(UdpElection, ServerMissingFromItsOwnListCountsItselfMaster) {
  uint32_t now = 1000;
  TUDPServerInformation info("X", TUDPGuid{});
  TUDPServerList list(info, [&now] { return now; });
  TTaviRedundancySetupObject settings;
  settings.Active = true;
  settings.Hosts = {"A"};
  list.RebuildServerList(settings);
  EXPECT_EQ(list.OwnIndex(), -1);
  std::vector<Change> changes;
  list.ElectMasterServer([&](const std::string& o, const std::string& n) { changes.emplace_back(o, n); });
  EXPECT_TRUE(info.IsMaster());
  // Its index -1 is the initial master index: no change to report yet.
  EXPECT_TRUE(changes.empty());
  // A claim from A and A's silence later bring the role back, named by the own name.
  CCMD_TaviUDPServerAlive alive;
  alive.HostName = "A";
  alive.Master = 1;
  list.ServerAliveReceived(alive);
  list.ElectMasterServer([&](const std::string& o, const std::string& n) { changes.emplace_back(o, n); });
  EXPECT_FALSE(info.IsMaster());
  now += 5000;
  list.ElectMasterServer([&](const std::string& o, const std::string& n) { changes.emplace_back(o, n); });
  EXPECT_TRUE(info.IsMaster());
  EXPECT_EQ(changes, (std::vector<Change>{{"", "A"}, {"A", "X"}}));
}

TEST(UdpElection, RebuildKeepsWhatWasHeardByName) {
  uint32_t now = 1000;
  TUDPServerInformation info("B", TUDPGuid{});
  TUDPServerList list(info, [&now] { return now; });
  TTaviRedundancySetupObject settings;
  settings.Active = true;
  settings.Hosts = {"A", "B"};
  list.RebuildServerList(settings);
  CCMD_TaviUDPServerAlive alive;
  alive.HostName = "a";
  alive.Guid[0] = 9;
  alive.Master = 1;
  list.ServerAliveReceived(alive);
  settings.Hosts = {"B", "C", "A"};
  list.RebuildServerList(settings);
  const auto entries = list.Copy();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Name, "B");
  EXPECT_EQ(entries[2].Name, "A");
  EXPECT_EQ(entries[2].Guid[0], 9);
  EXPECT_EQ(entries[2].Master, 1);
  EXPECT_EQ(entries[2].Alive, 1);
  EXPECT_EQ(entries[1].Alive, 0);
  EXPECT_EQ(list.OwnIndex(), 0);
}

TEST(UdpStatusLists, RebuildKeepsStatesByNameWithoutRegardToCase) {
  TTaviUDPProtectedList list;
  list.Rebuild({"D", "E"});
  EXPECT_TRUE(list.SetState("d", 1));
  EXPECT_FALSE(list.SetState("nobody", 1));
  list.Rebuild({"F", "D"});
  EXPECT_EQ(list.Copy(), (std::vector<CCMD_TaviUDPServerSpecialClientInfo>{{"F", 0}, {"D", 1}}));
  list.Rebuild({"E2"});
  list.Rebuild({"D"});
  EXPECT_EQ(list.Copy(), (std::vector<CCMD_TaviUDPServerSpecialClientInfo>{{"D", 0}}));
}

TEST(UdpStatusLists, StateSetBeforeTheRebuildThatFirstNamesItIsKept) {
  using Entries = std::vector<CCMD_TaviUDPServerSpecialClientInfo>;
  TTaviUDPProtectedList list;
  list.Rebuild({"D"});
  EXPECT_FALSE(list.SetState("rec1", 1));  // connected while the new setup is being applied
  EXPECT_FALSE(list.SetState("rec2", 1));
  EXPECT_FALSE(list.SetState("REC2", 0));  // and lost again
  list.Rebuild({"D", "Rec1", "rec2"});
  EXPECT_EQ(list.Copy(), (Entries{{"D", 0}, {"Rec1", 1}, {"rec2", 0}}));
  // A state for a name the next setup does not list lives until that rebuild only.
  EXPECT_FALSE(list.SetState("gone", 1));
  list.Rebuild({"D"});
  list.Rebuild({"gone"});
  EXPECT_EQ(list.Copy(), (Entries{{"gone", 0}}));
}

}  // namespace

namespace {

TEST(UdpAnswers, OnlyUnicastSourcesGetAnAnswer) {
  struct Case {
    uint32_t address;
    bool unicast;
  };
  const Case cases[] = {
      {0x00000000u, false}, {0xFFFFFFFFu, false}, {0xE0000001u, false}, {0xEFFFFFFAu, false},
      {0x7F000001u, true},  {0x0A000005u, true},  {0xC0A80102u, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUnicastSource(c.address), c.unicast) << std::hex << c.address;
  for (uint32_t broadcast : DirectedBroadcastAddresses()) EXPECT_FALSE(IsUnicastSource(broadcast)) << broadcast;
}

}  // namespace
