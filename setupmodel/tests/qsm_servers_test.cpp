/*
 * Checks how servers and their event types are loaded from a settings tree, looked up and saved
 * again. PutServer builds the "QsmIIServer" branch by hand, LoadFromTree turns it into objects,
 * and TypeIds reduces an event type list to ids for comparison. An event type is reachable through
 * two lists, that of its server and one shared by the whole setup, and most checks make sure that
 * the two agree. Where ids collide, the entry read first wins, so the child numbers given to
 * PutServer matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setupmodel/qsm_servers.h"
#include "setupmodel/server_setup.h"

namespace {

struct EventTypeNode {
  int32_t Id;
  std::string Name;
};

// The without argument names one server value to leave out, which makes the server incomplete. It
// does not affect the event types, which are written in full.
void PutServer(TQsmRegNode& list, const std::string& child, int32_t id, const std::string& name,
               const std::vector<EventTypeNode>& types, const std::string& without = "") {
  TQsmRegNode* node = list.OpenKey(child, true);
  if (without != "ServerID") node->WriteInt("ServerID", id);
  if (without != "Name") node->WriteString("Name", name);
  if (without != "Description") node->WriteString("Description", "d");
  if (without != "Password") node->WriteString("Password", "pw");
  if (without != "Enabled") node->WriteBool("Enabled", true);
  TQsmRegNode* typesNode = node->OpenKey("EventTypes", true);
  int n = 0;
  // Event types are numbered from 1 in the order given, and that order decides which one is read
  // first.
  for (const EventTypeNode& type : types) {
    TQsmRegNode* t = typesNode->OpenKey(std::to_string(++n), true);
    t->WriteInt("EventTypeID", type.Id);
    t->WriteString("Name", type.Name);
    t->WriteString("Description", "");
    t->WriteBool("Enabled", true);
  }
}

// Returns the ids in the list's own order, so the comparisons also check that order.
std::vector<int32_t> TypeIds(CQsmIIEventTypList& list) {
  std::vector<int32_t> ids;
  list.ForEach([&ids](CQsmIIEventTyp& type) { ids.push_back(type.GetEventTypeID()); });
  return ids;
}

TEST(QsmServers, EveryServerValueIsRequired) {
  for (const char* missing : {"ServerID", "Name", "Description", "Password", "Enabled", ""}) {
    TQsmRegistry tree(CServerSetupObject::kRootName);
    PutServer(*tree.Root().OpenKey("QsmIIServer", true), "1", 1, "Q1", {{7, "Fire"}}, missing);
    CServerSetupObject setup;
    setup.LoadFromTree(tree);
    const bool complete = *missing == '\0';
    EXPECT_EQ(setup.QsmIIServers.Count(), complete ? 1 : 0) << "without " << missing;
    // Loading is all or nothing: a server that lacks a value must not leave its event type 7
    // behind in the shared list.
    EXPECT_EQ(setup.QsmIIEventTypes.Count(), complete ? 1 : 0) << "without " << missing;
  }
}

TEST(QsmServers, AnEventTypeIdStaysWithTheFirstServer) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& list = *tree.Root().OpenKey("QsmIIServer", true);
  PutServer(list, "1", 1, "Q1", {{7, "Fire"}, {8, "Smoke"}});
  PutServer(list, "2", 2, "Q2", {{7, "Flood"}, {9, "Gate"}});
  CServerSetupObject setup;
  setup.LoadFromTree(tree);
  ASSERT_EQ(setup.QsmIIServers.Count(), 2);
  EXPECT_EQ(TypeIds(setup.QsmIIServers.Find(1)->EventTypes()), (std::vector<int32_t>{7, 8}));
  // Q2 loses only the type whose id is taken. "Flood" is dropped because Q1 already holds 7, while
  // 9 and the server itself stay.
  EXPECT_EQ(TypeIds(setup.QsmIIServers.Find(2)->EventTypes()), (std::vector<int32_t>{9}));
  EXPECT_EQ(TypeIds(setup.QsmIIEventTypes), (std::vector<int32_t>{7, 8, 9}));
  // The lookup returns the general resource type, so the cast is needed to reach the server and
  // the event name.
  auto* seven = static_cast<CQsmIIEventTyp*>(setup.QsmIIEventTypes.FindByGlobalID(7));
  EXPECT_EQ(seven->GetServer()->GetName(), "Q1");
  EXPECT_EQ(seven->GetEventName(), "Fire");
}

TEST(QsmServers, ASecondServerIdTakesItsEventTypesBackOut) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& list = *tree.Root().OpenKey("QsmIIServer", true);
  PutServer(list, "1", 1, "Q1", {{7, "Fire"}});
  PutServer(list, "2", 1, "Q2", {{8, "Smoke"}});
  CServerSetupObject setup;
  setup.LoadFromTree(tree);
  EXPECT_EQ(setup.QsmIIServers.Count(), 1);
  // The second server reuses id 1 and is refused. Its type 8 has an id of its own, but in the
  // shared list it would refer to a server that is not in the setup.
  EXPECT_EQ(TypeIds(setup.QsmIIEventTypes), (std::vector<int32_t>{7}));
}

TEST(QsmServers, EventTypeResourceNameIsItsIdAndFindEntryOfIgnoresCase) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& list = *tree.Root().OpenKey("QsmIIServer", true);
  PutServer(list, "1", 1, "Q1", {{42, "Fire"}});
  PutServer(list, "2", 2, "Q2", {{43, "Gate"}});
  CServerSetupObject setup;
  setup.LoadFromTree(tree);
  CQsmIIServer* q1 = setup.QsmIIServers.Find(1);
  CQsmIIServer* q2 = setup.QsmIIServers.Find(2);
  ASSERT_NE(q1, nullptr);
  ASSERT_NE(q2, nullptr);
  // The resource name of an event type is its id as text, "42". The readable "Fire" is kept apart
  // as the event name.
  EXPECT_EQ(setup.QsmIIEventTypes.FindByName("42"), setup.QsmIIEventTypes.FindByGlobalID(42));
  // FindEntryOf searches by event name within one server, whatever the case of the letters.
  TRessource* found = TRessourceList::FindEntryOf(setup.QsmIIEventTypes, q1, "fIRE");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetGlobalID(), 42);
  EXPECT_EQ(TRessourceList::FindEntryOf(q1->EventTypes(), q1, "FIRE"), found);
  // The shared list does hold "Fire", but it belongs to q1, so asking for it under q2 finds
  // nothing.
  EXPECT_EQ(TRessourceList::FindEntryOf(setup.QsmIIEventTypes, q2, "Fire"), nullptr);
  // The whole name has to match; a prefix is not enough.
  EXPECT_EQ(TRessourceList::FindEntryOf(setup.QsmIIEventTypes, q1, "Fir"), nullptr);
}

TEST(QsmServers, SavedServerReadsBackTheSame) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  PutServer(*tree.Root().OpenKey("QsmIIServer", true), "1", 3, "Q3", {{5, "A"}, {12, "B"}});
  CServerSetupObject setup;
  setup.LoadFromTree(tree);
  TQsmRegistry saved(CServerSetupObject::kRootName);
  setup.SaveToTree(saved);
  // Children are named by position, not by id: server 3 is saved as child "1".
  const TQsmRegNode* node = saved.Root().OpenKey("QsmIIServer")->OpenKey("1");
  ASSERT_NE(node, nullptr);
  std::string password;
  EXPECT_TRUE(node->ReadString("Password", password, 1023));
  EXPECT_EQ(password, "pw");
  // A fresh setup reads the saved tree, so nothing left in the first one can hide a value that was
  // not written.
  CServerSetupObject again;
  again.LoadFromTree(saved);
  ASSERT_NE(again.QsmIIServers.Find(3), nullptr);
  EXPECT_EQ(TypeIds(again.QsmIIServers.Find(3)->EventTypes()), (std::vector<int32_t>{5, 12}));
  EXPECT_EQ(static_cast<CQsmIIEventTyp*>(again.QsmIIEventTypes.FindByGlobalID(12))->GetEventName(), "B");
}

}  // namespace
