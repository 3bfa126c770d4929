// The setup object's lifecycle and lock, and the shared record operations:
// opening and creating records, kinds, free order numbers, the GUID lists and
// enumerations, lookups, link removal and the tree copy.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/record_kinds.h"
#include "platform/dbi/registry/tests/memory_streams.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Turns a GUID list into node names, so that an expected order can be written as letters. The
// result of FindNode is used unchecked: each GUID passed in has to belong to a node of this setup.
std::vector<std::string> Names(CPlxCommonRegistry& setup, const std::vector<Guid>& guids) {
  std::vector<std::string> names;
  for (const Guid& guid : guids) names.emplace_back(setup.FindNode(guid)->Name());
  return names;
}

// A child without the order value.
constexpr int kNone = std::numeric_limits<int>::min();

// Children A, B, C ... of the node, each with "Order" unless kNone.
std::vector<TPlxRegNode*> OrderedChildren(TPlxRegNode* list, const std::vector<int>& orders,
                                          const char* value_name = "Order") {
  // Letters follow the position in the orders, not the values: {2, 3, 1} makes A=2, B=3, C=1, so
  // sorting by value gives C, A, B.
  std::vector<TPlxRegNode*> children;
  char name[] = "A";
  for (const int order : orders) {
    TPlxRegNode* child = list->CreateSubNode(name);
    // kNone is the smallest int, which leaves ordinary negative orders such as -3 usable as real
    // values.
    if (order != kNone) child->WriteInt32(value_name, order);
    children.push_back(child);
    ++name[0];
  }
  return children;
}

// Reports its own destruction through a flag outside the object, because the object cannot be
// asked once it is gone. The protected destructor rules out a local variable or a plain delete in
// a test, so the instance has to come from new and end through ReleaseReference.
class Watched : public CPlxSetupBase {
 public:
  explicit Watched(bool* destroyed) : destroyed_(destroyed) {}

 protected:
  ~Watched() override { *destroyed_ = true; }

 private:
  // Not owned; the bool has to outlive the object, as the destructor writes to it.
  bool* destroyed_;
};

TEST(SetupObjectTest, CountStartsAtZeroAndTheLastReleaseDestroys) {
  bool destroyed = false;
  // A new object carries no reference of its own, so the creator has to call AddReference before
  // the first ReleaseReference.
  auto* object = new Watched(&destroyed);
  EXPECT_EQ(object->ReferenceCount(), 0);
  EXPECT_EQ(object->AddReference(), 1);
  EXPECT_EQ(object->AddReference(), 2);
  EXPECT_EQ(object->ReleaseReference(), 1);
  EXPECT_FALSE(destroyed);
  Guid guid = NewRecordGuid;
  // With one reference left the object must still work, not merely still exist. The GUID is a
  // local copy of the marker because OpenRecord overwrites its argument.
  EXPECT_NE(object->OpenRecord(guid, "/System/UserList"), nullptr);
  EXPECT_EQ(object->ReleaseReference(), 0);
  // Only the flag may be read here; the pointer dangles after the last release.
  EXPECT_TRUE(destroyed);
}

// Records the lock state while a list is handed out and calls back in.
class ReentrantReceiver : public TPlxGuidListReceiver {
 public:
  explicit ReentrantReceiver(CPlxCommonRegistry& setup) : setup_(setup) {}
  void BeginList() override { held_at_begin = setup_.SetupLockHeld(); }
  void AddGuid(const Guid& guid) override {
    // Another thread cannot take the lock meanwhile; this one can.
    std::thread other([&] { other_thread_held = setup_.SetupLockHeld(); });
    // The join happens while this thread still holds the setup lock, so SetupLockHeld must answer
    // without waiting for that lock, or both threads would hang. It also makes sure the flag is
    // written before anyone reads it.
    other.join();
    // A setup operation called from inside another one on the same thread: it returns only if the
    // lock can be entered again by its holder.
    kinds.push_back(setup_.IsNodeOfKind(guid, rkMediaChannel));
  }

  // Both flags start at the opposite of what the test expects, so a callback that is not run shows
  // up as a failure.
  bool held_at_begin = false;
  bool other_thread_held = true;
  std::vector<bool> kinds;

 private:
  CPlxCommonRegistry& setup_;
};

TEST_F(SetupTest, OperationsHoldTheLockAndReenter) {
  Guid channel = NewRecordGuid;
  setup->OpenRecord(channel, "/System/MediaChannels");
  ReentrantReceiver receiver(*setup);
  // The list holds one record, so AddGuid runs once and the receiver ends up with a single kind
  // result.
  EXPECT_EQ(setup->HandOutSubNodeGuids(receiver, "/System/MediaChannels"), 1);
  EXPECT_TRUE(receiver.held_at_begin);
  EXPECT_FALSE(receiver.other_thread_held);
  EXPECT_EQ(receiver.kinds, std::vector<bool>{true});
  // The nested call and the outer one must both have given the lock back by now.
  EXPECT_FALSE(setup->SetupLockHeld());
}

TEST(SetupMarkerTest, MarkersAreTheirRegistryTexts) {
  struct Marker {
    const Guid& guid;
    const char* text;
  };
  const Marker markers[] = {
      {NewRecordGuid, "{198175B9-D90E-4BBA-B823-A900487A70AB}"},
      {NewMediaChannelGuid, "{4C15AA02-F677-4D4B-9036-CC84EDC07125}"},
      {NewInputGuid, "{11CE98C9-8F54-4DE3-BA88-DDD50DE977EE}"},
      {NewOutputGuid, "{0A2148C4-B0DB-4BA5-A671-66C52013F18E}"},
      {NewVideoProfileGuid, "{349DF784-DC7C-4A09-80E7-F0976F78C7F4}"},
      {NewAudioProfileGuid, "{AA98EC8C-9C88-485B-B388-D0911E658789}"},
      {NewFilterGuid, "{485528AB-3253-41A6-A035-DCB66954DCF2}"},
      {NoneGuid, "{80BFCFF9-3684-496E-889B-A7133CD430EF}"},
      {RestOfTimeGuid, "{BAA41E7C-9328-427E-943D-A66B44EF2FDB}"},
      {DefaultSettingsGuid, "{209E45BC-A74D-454B-ACBE-EF92C8ED9F8A}"},
      {ProtectedUserGuid, "{4871DCDF-323A-41CA-B798-A9E1CC671E22}"},
  };
  for (const Marker& marker : markers) {
    Guid parsed;
    // Comparing the parsed text with the constant catches a changed digit as well as fields stored
    // in a different order.
    StrToGuid(marker.text, parsed);
    EXPECT_EQ(parsed, marker.guid) << marker.text;
  }
}

// The GUID argument goes both ways: NewRecordGuid asks for a new record and is replaced by the
// GUID of the node made, while any other value is looked up.
TEST_F(SetupTest, OpenRecordCreatesAutoNamedRecords) {
  Guid first = NewRecordGuid;
  Guid second = NewRecordGuid;
  TPlxRegNode* a = setup->OpenRecord(first, "/System/UserList");
  TPlxRegNode* b = setup->OpenRecord(second, "/System/UserList");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Records are named by a four-digit number within their list, starting at 0000.
  EXPECT_STREQ(a->Name(), "0000");
  EXPECT_STREQ(b->Name(), "0001");
  EXPECT_EQ(a->PathName(), "/System/UserList/0000");
  EXPECT_EQ(first, a->NodeGuid());
  EXPECT_EQ(second, b->NodeGuid());
  EXPECT_FALSE(first == second);
  EXPECT_FALSE(first == NewRecordGuid);

  Guid again = first;
  // For a GUID that is already known the path plays no part: the record under /System/UserList
  // comes back and /Elsewhere is not created.
  EXPECT_EQ(setup->OpenRecord(again, "/Elsewhere"), a);
  Guid unknown = TestGuid(7);
  // A GUID that is neither the marker nor a known node yields null. It makes no record and no list
  // node, and the caller's GUID keeps its value.
  EXPECT_EQ(setup->OpenRecord(unknown, "/Elsewhere"), nullptr);
  EXPECT_EQ(setup->GetNode("/Elsewhere"), nullptr);
  EXPECT_EQ(unknown, TestGuid(7));
}

TEST_F(SetupTest, OpenListEntry) {
  Guid module = NewRecordGuid;
  Guid other_module = NewRecordGuid;
  setup->OpenRecord(module, "/Hardware/HardwareModules");
  setup->OpenRecord(other_module, "/Hardware/HardwareModules");

  bool parent_found = false;
  Guid entry = NewRecordGuid;
  // Neither the list node "modulechannels" nor the entry exists yet; both are made below the
  // module, and the entry is numbered from 0000 like a record.
  TPlxRegNode* created = setup->OpenListEntry(module, entry, "modulechannels", parent_found);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(parent_found);
  EXPECT_EQ(created->PathName(), "/Hardware/HardwareModules/0000/modulechannels/0000");
  EXPECT_EQ(entry, created->NodeGuid());
  Guid next = NewRecordGuid;
  // The list name is matched without regard to case. Otherwise a second list would be made and
  // this entry would be called 0000 instead of 0001.
  EXPECT_STREQ(setup->OpenListEntry(module, next, "MODULECHANNELS", parent_found)->Name(), "0001");

  // An existing entry is returned whatever the parent.
  parent_found = false;
  Guid existing = entry;
  EXPECT_EQ(setup->OpenListEntry(other_module, existing, "modulechannels", parent_found), created);
  EXPECT_TRUE(parent_found);
  parent_found = false;
  Guid unknown = TestGuid(9);
  // The result is null although the flag is true: this is how a caller tells a missing entry from
  // a missing parent.
  EXPECT_EQ(setup->OpenListEntry(module, unknown, "modulechannels", parent_found), nullptr);
  EXPECT_TRUE(parent_found);

  // A new entry of an unknown parent: nothing is made.
  const int32_t nodes = setup->NodeIndex().Count();
  // Set to the opposite of the expected answer, so the call has to write the flag for the check
  // below to pass.
  parent_found = true;
  Guid fresh = NewRecordGuid;
  EXPECT_EQ(setup->OpenListEntry(TestGuid(1), fresh, "modulechannels", parent_found), nullptr);
  EXPECT_FALSE(parent_found);
  EXPECT_EQ(fresh, NewRecordGuid);
  // An unchanged count shows that neither an entry nor a list node was left behind on the way to
  // the failure.
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
}

TEST_F(SetupTest, EveryKindIsAChildOfItsListNode) {
  for (int32_t kind = kFirstRecordKind; kind <= kLastRecordKind; ++kind) {
    SCOPED_TRACE(kind);
    Guid record = NewRecordGuid;
    setup->OpenRecord(record, RecordKindListPath(kind));
    EXPECT_TRUE(setup->IsNodeOfKind(record, kind));
    // Tests against the neighbouring kind; the last kind wraps round to the first so that the
    // argument stays a valid kind.
    EXPECT_FALSE(setup->IsNodeOfKind(record, kind == kLastRecordKind ? kFirstRecordKind : kind + 1));
  }
  // The loop would also pass if creating and checking shared the same wrong path, so two paths are
  // pinned as literal text. Numbers outside the range, here 0 and 20, have no path and give null.
  EXPECT_STREQ(RecordKindListPath(3), "/System/MediaChannels");
  EXPECT_STREQ(RecordKindListPath(12), "/Software/Clients/Telecontrol");
  EXPECT_EQ(RecordKindListPath(0), nullptr);
  EXPECT_EQ(RecordKindListPath(20), nullptr);
}

TEST_F(SetupTest, IsNodeOfKindRefusesWhatIsNoRecordOfTheKind) {
  Guid channel = NewRecordGuid;
  setup->OpenRecord(channel, "/System/MediaChannels");
  TPlxRegNode* list = setup->GetNode("/System/MediaChannels");
  // A node below a record, and a record of a list of the same name elsewhere.
  const Guid below = list->SubNode(0)->CreateSubNode("Sub")->NodeGuid();
  const Guid elsewhere = setup->GetNode("/Other/MediaChannels/0000", true)->NodeGuid();
  struct Case {
    Guid guid;
    int32_t kind;
    bool expected;
  };
  // The channel is a real record, so its false rows depend on the kind alone: 10 is another kind,
  // while 0, 20 and -1 are out of range and answer false instead of raising an error. The
  // remaining rows keep kind 3 and vary the node: the list itself, the root, a wrong depth, a
  // wrong parent and an unknown GUID.
  const Case cases[] = {
      {channel, 3, true},          {channel, 10, false},          {channel, 0, false},
      {channel, 20, false},        {channel, -1, false},          {list->NodeGuid(), 3, false},
      {setup->Root()->NodeGuid(), 3, false}, {below, 3, false},   {elsewhere, 3, false},
      {TestGuid(5), 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup->IsNodeOfKind(c.guid, c.kind), c.expected) << GuidToString(c.guid) << " kind " << c.kind;
  }
  // The check creates no list node.
  const Guid user = setup->GetNode("/Somewhere/0000", true)->NodeGuid();
  EXPECT_FALSE(setup->IsNodeOfKind(user, 1));
  // Without the second argument GetNode only looks, so the check itself does not create the node
  // it asks about.
  EXPECT_EQ(setup->GetNode("/System/UserList"), nullptr);
}

TEST_F(SetupTest, FirstFreeOrder) {
  TPlxRegNode* list = setup->GetNode("/List", true);
  // Empties the list before filling it, since the children are named from A again for each case.
  // GUIDs returned by an earlier call no longer name children of the list.
  const auto guids_of = [&](const std::vector<int>& orders) {
    while (list->SubNodeCount() > 0) list->SubNode(0)->RemoveFromParent();
    std::vector<Guid> guids;
    for (TPlxRegNode* child : OrderedChildren(list, orders)) guids.push_back(child->NodeGuid());
    return guids;
  };
  struct Case {
    std::vector<int> orders;
    int32_t start;
    int32_t expected;
  };
  // The answer is the smallest number from the start upwards that no listed node uses. {200, 201,
  // 203} from 200 gives 202, in whichever order the nodes stand. Values below the start are
  // ignored, so {5, 199, 0} gives 200. Duplicates take one number: {200, 200, 201} gives 202,
  // where start plus count would give 203.
  const Case cases[] = {
      {{}, 200, 200},
      {{200, 201, 203}, 200, 202},
      {{203, 201, 200}, 200, 202},
      {{5, 199, 0}, 200, 200},
      {{5, 199, 200}, 200, 201},
      {{kNone, 200, kNone}, 200, 201},
      {{0, 1, 2}, 0, 3},
      {{200, 200, 201}, 200, 202},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setup->FirstFreeOrder(guids_of(c.orders), "Order", c.start), c.expected);
  }

  // Unknown GUIDs do not count; the integer types are read as 32 bits.
  std::vector<Guid> guids = guids_of({kNone, kNone, kNone, kNone});
  list->SubNode(0)->WriteInt8("Order", -56);                      // 0xC8: -56, not 200
  // The stored value is 4294967496; cut to 32 bits it is 200 and occupies that number.
  list->SubNode(1)->WriteInt64("Order", (int64_t(1) << 32) + 200);  // low 32 bits 200
  list->SubNode(2)->WriteGenerator("Order", 201);
  list->SubNode(3)->WriteInt16("Order", 202);
  guids.push_back(TestGuid(3));
  // The numbers in use are -56, 200, 201 and 202, so the search from 200 ends at 203. The GUID
  // without a node is skipped, not reported.
  EXPECT_EQ(setup->FirstFreeOrder(guids, "Order", 200), 203);
  EXPECT_EQ(setup->FirstFreeOrder(guids, "Order", -60), -60);
  // -56 is taken by the 8-bit value read with its sign, so the next number is free. The line above
  // starts at -60, which is itself unused.
  EXPECT_EQ(setup->FirstFreeOrder(guids, "Order", -56), -55);

  // A string is not parsed even if it holds digits, and one such value fails the whole call
  // instead of being skipped.
  list->SubNode(3)->WriteString("Order", "202");
  ExpectRegistryError([&] { setup->FirstFreeOrder(guids, "Order", 200); }, 5,
                      "Cannot cast a value of ntString to ntInt32 during read.");
}

TEST(SetupTextTest, IsValidWideText) {
  // The limit is 256 UTF-16 units without the terminator; 257 is refused.
  const std::u16string longest(256, u'x');
  const std::u16string too_long(257, u'x');
  EXPECT_FALSE(IsValidWideText(nullptr));
  EXPECT_FALSE(IsValidWideText(u""));
  EXPECT_TRUE(IsValidWideText(u"a"));
  EXPECT_TRUE(IsValidWideText(longest.c_str()));
  EXPECT_FALSE(IsValidWideText(too_long.c_str()));
}

TEST_F(SetupTest, ListEnumerations) {
  using Enumeration = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, std::vector<Guid>&);
  struct Case {
    // A pointer to member lets one scenario run against all the enumerations, which differ in list
    // name, sorting and the code for an absent parent.
    Enumeration enumerate;
    const char* list_name;
    bool ordered;
    TPlxSetupResult absent_code;
  };
  const Case cases[] = {
      {&CPlxCommonRegistry::EnumModuleChannels, "modulechannels", false, srModuleNotFound},
      {&CPlxCommonRegistry::EnumTourPositions, "Positions", true, srTourNotFound},
      {&CPlxCommonRegistry::EnumCycleChannels, "Channels", true, srCycleNotFound},
      {&CPlxCommonRegistry::EnumTimerMainTicks, "OnMainTick", true, srTimerNotFound},
      {&CPlxCommonRegistry::EnumTimerEmbeddedTicks, "OnEmbeddedTick", true, srTimerNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list_name);
    // Starts with a foreign GUID to show that a successful call replaces the content instead of
    // appending to it.
    std::vector<Guid> guids{TestGuid(1)};
    EXPECT_EQ(((*setup).*c.enumerate)(TestGuid(2), guids), c.absent_code);
    Guid parent = NewRecordGuid;
    // Every case gets a fresh record under /Records, so lists made for an earlier case cannot be
    // found by mistake.
    TPlxRegNode* record = setup->OpenRecord(parent, "/Records");
    EXPECT_EQ(((*setup).*c.enumerate)(parent, guids), srMissing);
    // Adds a list under a name other than the one asked for, which must still count as missing.
    // The std::string makes this a comparison of text, not of pointers.
    record->CreateSubNode(c.list_name == std::string("Channels") ? "Positions" : "Channels");
    EXPECT_EQ(((*setup).*c.enumerate)(parent, guids), srMissing);
    // Children C, A, B by "Order"; D without it is left out of ordered lists.
    OrderedChildren(record->CreateSubNode(c.list_name), {2, 3, 1, kNone});
    EXPECT_EQ(((*setup).*c.enumerate)(parent, guids), srOk);
    const std::vector<std::string> expected =
        c.ordered ? std::vector<std::string>{"C", "A", "B"} : std::vector<std::string>{"A", "B", "C", "D"};
    EXPECT_EQ(Names(*setup, guids), expected);
  }
}

TEST_F(SetupTest, CollectSubNodeGuids) {
  std::vector<Guid> guids{TestGuid(1)};
  // An absent path gives -1, distinct from 0 for an empty list.
  EXPECT_EQ(setup->CollectSubNodeGuidsByOrder(guids, "/List", "Order"), -1);
  EXPECT_EQ(setup->CollectSubNodeGuids(guids, "/List"), -1);
  // The sense of the bool is the reverse of what one might expect: true means that the list was
  // not found, false that the GUIDs were collected.
  EXPECT_TRUE(setup->EnumChildrenByOrder(guids, "/List"));
  EXPECT_TRUE(setup->CollectMediaChannelGuids(guids));
  // When the path is absent the caller's vector is left as it was, not cleared.
  EXPECT_EQ(guids, std::vector<Guid>{TestGuid(1)});
  EXPECT_EQ(setup->GetNode("/List"), nullptr);
  EXPECT_EQ(setup->GetNode("/System"), nullptr);

  // Equal values keep child order; children without the value are left out.
  TPlxRegNode* list = setup->GetNode("/List", true);
  // A=5, B=2, C without a value, D=5, E=-3: sorted this gives E, B, A, D, with A before D because
  // A is the earlier child.
  OrderedChildren(list, {5, 2, kNone, 5, -3});
  EXPECT_EQ(setup->CollectSubNodeGuidsByOrder(guids, "/List", "Order"), 4);
  EXPECT_EQ(Names(*setup, guids), (std::vector<std::string>{"E", "B", "A", "D"}));
  EXPECT_FALSE(setup->EnumChildrenByOrder(guids, "/List"));
  EXPECT_EQ(Names(*setup, guids), (std::vector<std::string>{"E", "B", "A", "D"}));
  // The lower-case path reaches the same node, and the plain collection counts C too, hence 5
  // instead of 4.
  EXPECT_EQ(setup->CollectSubNodeGuids(guids, "/list"), 5);
  EXPECT_EQ(Names(*setup, guids), (std::vector<std::string>{"A", "B", "C", "D", "E"}));

  // Media channels are sorted by "GlobalNumber", not "Order": A=7 and B=3 give B, A.
  OrderedChildren(setup->GetNode("/System/MediaChannels", true), {7, 3}, "GlobalNumber");
  EXPECT_FALSE(setup->CollectMediaChannelGuids(guids));
  EXPECT_EQ(Names(*setup, guids), (std::vector<std::string>{"B", "A"}));

  // A value of another type: the cast error, the list emptied.
  list->SubNode(2)->WriteDouble("Order", 1.0);
  ExpectRegistryError([&] { setup->CollectSubNodeGuidsByOrder(guids, "/List", "Order"); }, 5,
                      "Cannot cast a value of ntDouble to ntInt32 during read.");
  // A failed cast differs from an absent path here: the previous content is lost, so a caller
  // cannot fall back on it after the error.
  EXPECT_TRUE(guids.empty());
}

// Puts both callbacks into one sequence, so the tests can see that "begin" precedes the GUIDs, and
// also whether it came at all.
class EventRecordingReceiver : public TPlxGuidListReceiver {
 public:
  void BeginList() override { events.push_back("begin"); }
  void AddGuid(const Guid& guid) override { events.push_back(GuidToString(guid)); }
  std::vector<std::string> events;
};

TEST_F(SetupTest, ListsHandedToAReceiver) {
  TPlxRegNode* list = setup->GetNode("/List", true);
  const std::vector<TPlxRegNode*> children = OrderedChildren(list, {5, 2, kNone});
  const auto text = [&](int child) { return GuidToString(children[child]->NodeGuid()); };

  EventRecordingReceiver sorted;
  // A=5 and B=2 are handed out as B, A; the return value counts the GUIDs handed out, without C.
  EXPECT_EQ(setup->HandOutSubNodeGuidsByValue(sorted, "/List", "Order"), 2);
  EXPECT_EQ(sorted.events, (std::vector<std::string>{"begin", text(1), text(0)}));
  EventRecordingReceiver plain;
  // The path also works without its leading slash.
  EXPECT_EQ(setup->HandOutSubNodeGuids(plain, "List"), 3);
  EXPECT_EQ(plain.events, (std::vector<std::string>{"begin", text(0), text(1), text(2)}));

  EventRecordingReceiver none;
  EXPECT_EQ(setup->HandOutSubNodeGuids(none, "/Absent"), -1);
  EXPECT_EQ(setup->HandOutSubNodeGuidsByValue(none, "/Absent", "Order"), -1);
  EXPECT_EQ(setup->HandOutSubNodeGuids(none, nullptr), -1);
  // For an absent list not even BeginList is called, so a receiver keeps whatever it held before.
  EXPECT_TRUE(none.events.empty());
  // A null path names the root for the sorted list.
  EXPECT_EQ(setup->HandOutSubNodeGuidsByValue(none, nullptr, "Order"), 0);
  // No child of the root has an "Order", so the list is empty but still announced. A receiver can
  // thus tell an empty list from an absent one.
  EXPECT_EQ(none.events, std::vector<std::string>{"begin"});

  // Every value is read before the receiver hears anything.
  children[2]->WriteString("Order", "x");
  EventRecordingReceiver failed;
  ExpectRegistryError([&] { setup->HandOutSubNodeGuidsByValue(failed, "/List", "Order"); }, 5,
                      "Cannot cast a value of ntString to ntInt32 during read.");
  EXPECT_TRUE(failed.events.empty());
}

TEST_F(SetupTest, FindNodeByOrder) {
  TPlxRegNode* list = setup->GetNode("/List", true);
  TPlxRegNode* a = list->CreateSubNode("A");
  TPlxRegNode* b = list->CreateSubNode("B");
  TPlxRegNode* c = list->CreateSubNode("C");
  TPlxRegNode* d = list->CreateSubNode("D");
  TPlxRegNode* e = list->CreateSubNode("E");
  list->CreateSubNode("F");  // without "Order"
  // A and E share the number 3 in different integer types; the search must return A, the earlier
  // child.
  a->WriteInt8("Order", 3);
  b->WriteInt32("Order", 1);
  // Needs more than 32 bits. Its low 32 bits are 0, so a truncating read would wrongly match the
  // search for 0.
  c->WriteInt64("Order", int64_t(1) << 33);
  // Read without its sign this would be 65534, which the cases search for and must not find.
  d->WriteInt16("Order", -2);
  e->WriteGenerator("Order", 3);
  struct Case {
    int64_t number;
    TPlxRegNode* expected;
  };
  const Case cases[] = {{3, a}, {1, b}, {int64_t(1) << 33, c}, {0, nullptr}, {-2, d}, {65534, nullptr}, {4, nullptr}};
  for (const Case& k : cases) {
    // Lookup by path and lookup by node have to agree for each number.
    EXPECT_EQ(setup->FindNodeByOrder(k.number, "/List"), k.expected) << k.number;
    EXPECT_EQ(setup->FindSubNodeByOrder(k.number, list), k.expected) << k.number;
  }
  EXPECT_EQ(setup->FindNodeByOrder(3, "/Absent"), nullptr);
  EXPECT_EQ(setup->FindSubNodeByOrder(3, nullptr), nullptr);
  EXPECT_EQ(setup->GetNode("/Absent"), nullptr);

  // A mistyped "Order" before the match fails; one after it is not reached.
  d->WriteString("Order", "-2");
  // B stands before the mistyped D, so the search ends before reaching it. A search for 4 matches
  // none of A, B and C and therefore runs into D.
  EXPECT_EQ(setup->FindNodeByOrder(1, "/List"), b);
  ExpectRegistryError([&] { setup->FindNodeByOrder(4, "/list"); }, 5,
                      "Cannot cast a value of ntString to ntInt64 during read.");
  ExpectRegistryError([&] { setup->FindSubNodeByOrder(4, list); }, 5,
                      "Cannot cast a value of ntString to ntInt64 during read.");
}

TEST_F(SetupTest, FindSubNodeByText) {
  TPlxRegNode* list = setup->GetNode("/Users", true);
  // Stands first, so every search in this list has to step over a child without the value.
  list->CreateSubNode("0000");  // without the value
  TPlxRegNode* wide = list->CreateSubNode("0001");
  TPlxRegNode* narrow = list->CreateSubNode("0002");
  TPlxRegNode* umlaut = list->CreateSubNode("0003");
  wide->WriteWideString("Name", u"Operator");
  // A narrow string is compared as wide text, so both string types can be found.
  narrow->WriteString("Name", "Gast");
  umlaut->WriteWideString("Name", u"\u00c4rger");

  EXPECT_EQ(setup->FindSubNodeByText(u"Operator", "/Users", "Name"), wide);
  EXPECT_EQ(setup->FindSubNodeByText(u"OPERATOR", "/Users", "Name"), wide);
  EXPECT_EQ(setup->FindSubNodeByText(u"gast", "/Users", "Name"), narrow);
  // The whole text has to match; a prefix is not enough.
  EXPECT_EQ(setup->FindSubNodeByText(u"Operato", "/Users", "Name"), nullptr);
  EXPECT_EQ(setup->FindSubNodeByText(u"Operator", "/Absent", "Name"), nullptr);
  EXPECT_EQ(setup->FindSubNodeByText(u"Operator", "/Users", "Other"), nullptr);
  // Letters beyond ASCII fold in a UTF-8 locale only.
  EXPECT_EQ(setup->FindSubNodeByText(u"\u00e4rger", "/Users", "Name"), nullptr);
  // Copied into a string because the next setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(setup->FindSubNodeByText(u"\u00e4rger", "/Users", "Name"), umlaut);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_CTYPE, before.c_str());

  // "x" does not match the wide name before it, so the search reaches this integer and fails on
  // the cast.
  narrow->WriteInt32("Name", 1);
  ExpectRegistryError([&] { setup->FindSubNodeByText(u"x", "/Users", "Name"); }, 5,
                      "Cannot cast a value of ntInt32 to ntWideString during read.");
}

TEST_F(SetupTest, RemoveLinksToComparesTheHoldingNodeItself) {
  TPlxRegNode* target = setup->GetNode("/Target", true);
  TPlxRegNode* other = setup->GetNode("/Other", true);
  // Two holders of one name in different places.
  TPlxRegNode* holder = setup->GetNode("/A/Holder", true);
  TPlxRegNode* twin = setup->GetNode("/B/Holder", true);
  // The links carry different integrity rules on purpose: both are simply removed, and the rule
  // for deleting a node does not take the target along.
  holder->CreateLink("L1", target, pliStrictIntegrity);
  holder->CreateLink("L2", target, pliDeleteNode);
  holder->CreateLink("L3", other, pliDeleteLink);
  holder->WriteInt32("Number", 1);
  twin->CreateLink("L1", target, pliSetLinkNull);
  target->CreateLink("Self", target, pliDeleteLink);

  EXPECT_EQ(setup->RemoveLinksTo(target, holder), 2);
  EXPECT_EQ(holder->FindValue("L1"), nullptr);
  EXPECT_EQ(holder->FindValue("L2"), nullptr);
  EXPECT_NE(holder->FindValue("L3"), nullptr);
  EXPECT_NE(holder->FindValue("Number"), nullptr);
  // The twin has the same node name and link name, so comparing by name instead of by node would
  // have removed this link too.
  EXPECT_EQ(twin->ReadLink("L1"), target);

  // A node's links to itself are left alone when it is passed as both target and holder.
  EXPECT_EQ(setup->RemoveLinksTo(target, target), 0);
  EXPECT_EQ(target->ReadLink("Self"), target);
  EXPECT_EQ(setup->RemoveLinksTo(target, nullptr), 0);
  EXPECT_EQ(setup->RemoveLinksTo(nullptr, twin), 0);
  EXPECT_EQ(setup->RemoveLinksTo(target, holder), 0);
  // Five links were created and two removed: L3, the twin's L1 and Self remain.
  EXPECT_EQ(setup->LinkIndex().Count(), 3);
}

TEST_F(SetupTest, CopyTreeByPathReplacesTheTargetByTheChain) {
  TPlxRegNode* b = setup->GetNode("/A/B", true);
  b->WriteInt32("X", 1);
  b->CreateSubNode("C")->WriteString("S", "text");
  setup->GetNode("/A/Sibling", true);
  setup->GetNode("/Other", true);
  // Clears the marks left by building the tree, so that the write below marks B but not its child
  // C.
  setup->Root()->ClearModified();
  b->WriteInt32("X", 2);  // B marked

  TPlxRegistry target;
  target.GetNode("/Old/Content", true);
  setup->CopyTreeByPath(target, "/A/B");
  // The copy takes over the GUIDs of the source, even for the root, instead of making new ones.
  EXPECT_EQ(target.Root()->NodeGuid(), setup->Root()->NodeGuid());
  EXPECT_EQ(target.GetNode("/Old"), nullptr);
  EXPECT_EQ(target.GetNode("/Other"), nullptr);
  // Of the nodes above B only the direct line is copied; siblings along the way stay behind, while
  // everything below B comes along.
  EXPECT_EQ(target.GetNode("/A/Sibling"), nullptr);
  TPlxRegNode* copied = target.GetNode("/A/B");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->NodeGuid(), b->NodeGuid());
  EXPECT_EQ(copied->ReadInt32("X"), 2);
  std::string text;
  target.GetNode("/A/B/C")->ReadString("S", text);
  EXPECT_EQ(text, "text");
  // The save keeps the source's marks; the load keeps the ones it computed
  // (everything it brought is new to the emptied target).
  EXPECT_TRUE(b->Modified());
  EXPECT_FALSE(setup->GetNode("/A/B/C")->Modified());
  EXPECT_TRUE(copied->Modified());
  EXPECT_TRUE(target.GetNode("/A/B/C")->Modified());
  // The root, A, B and C; nothing of /Old is left in the index.
  EXPECT_EQ(target.NodeIndex().Count(), 4);

  // Onto itself: the tree becomes its own chain.
  setup->CopyTreeByPath(*setup, "/A/B");
  // Source and target are the same object here, so the chain has to be saved completely before the
  // tree is emptied. The nodes are looked up by path again instead of through the earlier
  // pointers.
  EXPECT_EQ(setup->GetNode("/Other"), nullptr);
  EXPECT_EQ(setup->GetNode("/A/B")->ReadInt32("X"), 2);
  EXPECT_EQ(setup->NodeIndex().Count(), 4);
}

}  // namespace
}  // namespace Zantor
