// The three indexes of resource lists and the refusals of local and global lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "setupmodel/setup_ressources.h"
#include "setupmodel/tests/test_setup.h"

namespace {

// A contact that reports its destruction.
class TWatchedContact : public TInputContact {
 public:
  // The destructor writes through this pointer, so the flag must still exist when the last
  // reference to the contact goes.
  TWatchedContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, std::string name, bool* destroyed)
      : TInputContact(owner, localId, globalId, std::move(name), "", true, false, false, 0), m_destroyed(destroyed) {}
  ~TWatchedContact() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

// Walks by the list's own indexes until a negative one comes back; an empty list starts at -1 and
// gives no names.
std::vector<std::string> NamesInIterationOrder(TRessourceList& list) {
  std::vector<std::string> names;
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) names.push_back(list.At(i)->GetName());
  return names;
}

// Two interfaces, ids 100 and 200, in one setup: each has its own local list of contacts, while
// both feed the setup's global list.
class ResourceListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = new TTestInterface(100, 9, &setup);
    b = new TTestInterface(200, 9, &setup);
  }
  // References go first, while the interface still has the one from its creation; Release then
  // gives that up and may free it.
  void TearDown() override {
    for (TTestInterface* i : {a, b}) {
      i->ReleaseReferences();
      i->Release();
    }
  }
  // The contact starts with one reference, which a successful Add takes over. After a refusal it
  // is still the caller's to release.
  TInputContact* Contact(TTestInterface* owner, int32_t localId, int32_t globalId, const char* name) {
    return new TInputContact(owner, localId, globalId, name, "", true, false, false, 0);
  }

  TTestSetup setup;
  TTestInterface* a = nullptr;
  TTestInterface* b = nullptr;
};

TEST_F(ResourceListTest, LocalIdsArePerInterface) {
  EXPECT_TRUE(a->InputContacts.Add(Contact(a, 1, 10, "A1")));
  EXPECT_TRUE(b->InputContacts.Add(Contact(b, 1, 20, "B1")));
  // The contacts were added to the local lists alone; an accepted Add files them in the setup's
  // global list too.
  EXPECT_EQ(setup.InputContacts().Count(), 2);
  EXPECT_EQ(setup.InputContacts().FindByLocalID(100, 1)->GetName(), "A1");
  EXPECT_EQ(setup.InputContacts().FindByLocalID(200, 1)->GetName(), "B1");
  // The first argument is the interface id; no interface here has 300.
  EXPECT_EQ(setup.InputContacts().FindByLocalID(300, 1), nullptr);
  // Without an owner the local id alone is compared.
  EXPECT_NE(setup.InputContacts().FindByLocalID(0, 1), nullptr);
  EXPECT_EQ(setup.InputContacts().FindByLocalID(0, 2), nullptr);
}

// Each case adds a second contact after "Door" (interface a, local 1, global 10).
TEST_F(ResourceListTest, RefusalsOfLocalAndGlobalLists) {
  struct Case {
    const char* what;
    // Picks the interface that gets the second contact: true for 100, false for 200.
    bool onA;
    int32_t localId;
    int32_t globalId;
    const char* name;
    bool accepted;
  };
  const Case cases[] = {
      {"same local id on the same interface", true, 1, 11, "Other", false},
      {"same local id on another interface", false, 1, 11, "Other", true},
      {"same global id on another interface", false, 2, 10, "Other", false},
      {"same name in another case", false, 2, 11, "DOOR", false},
      {"new local and global id and name", true, 2, 11, "Window", true},
  };
  // A fresh setup for each case, so a contact accepted in one cannot cause a refusal in the next.
  for (const Case& c : cases) {
    TTestSetup local;
    auto* ia = new TTestInterface(100, 9, &local);
    auto* ib = new TTestInterface(200, 9, &local);
    ASSERT_TRUE(ia->InputContacts.Add(Contact(ia, 1, 10, "Door")));
    TTestInterface* owner = c.onA ? ia : ib;
    bool destroyed = false;
    auto* second = new TWatchedContact(owner, c.localId, c.globalId, c.name, &destroyed);
    const bool added = owner->InputContacts.Add(second);
    EXPECT_EQ(added, c.accepted) << c.what;
    EXPECT_EQ(local.InputContacts().Count(), c.accepted ? 2 : 1) << c.what;
    // The local list must follow the global answer. "DOOR" on the second interface breaks no local
    // rule, yet its list has to stay at 0 because the global list refuses the name.
    EXPECT_EQ(owner->InputContacts.Count(), c.accepted ? (c.onA ? 2 : 1) : (c.onA ? 1 : 0)) << c.what;
    if (!added) {
      // Refused in both lists: the caller still holds its one reference.
      EXPECT_EQ(second->RefCount(), 1) << c.what;
      // This drops the last reference, so the destructor must run at once; a flag still false
      // would mean that somebody kept a reference.
      second->Release();
      EXPECT_TRUE(destroyed) << c.what;
    } else {
      EXPECT_EQ(second->RefCount(), 6) << c.what;  // three indexes in each list
    }
    for (TTestInterface* i : {ia, ib}) {
      i->ReleaseReferences();
      i->Release();
    }
  }
}

// The local ids 1 and 2 differ and so do the names, which leaves the repeated global id as the
// sole ground for refusal. The first node read, C1, stays.
TEST_F(ResourceListTest, LoaderReleasesWhatTheGlobalListRefuses) {
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& list = *tree.Root().OpenKey("Contacts", true);
  for (int n = 1; n <= 2; ++n) {
    TQsmRegNode& c = *list.OpenKey(std::to_string(n), true);
    c.WriteInt("GlobalID", 10);  // the same global id twice
    c.WriteInt("LocalID", n);
    c.WriteString("Name", "C" + std::to_string(n));
    c.WriteString("Description", "");
    c.WriteBool("Enabled", true);
    c.WriteBool("ReactionRescann", true);
    c.WriteBool("ReactionSetup", true);
    c.WriteShort("OperationType", 1);
  }
  a->InputContacts.LoadFromNode(list);
  // The local list must not keep the contact that the global one turned down.
  EXPECT_EQ(a->InputContacts.Count(), 1);
  EXPECT_EQ(setup.InputContacts().FindByGlobalID(10)->GetName(), "C1");
  EXPECT_EQ(setup.InputContacts().Find(10)->GetState(), 1);
}

// The ids make the orders differ: by global id 10, 30, 50 it is Alpha, beta, Gamma, by local id 1,
// 2, 3 it is Gamma, Alpha, beta, and the adds follow neither.
TEST_F(ResourceListTest, IterationAndSaveOrder) {
  ASSERT_TRUE(a->InputContacts.Add(Contact(a, 3, 30, "beta")));
  ASSERT_TRUE(a->InputContacts.Add(Contact(a, 1, 50, "Gamma")));
  ASSERT_TRUE(a->InputContacts.Add(Contact(a, 2, 10, "Alpha")));
  // The global list walks by global id, the local list by local id.
  EXPECT_EQ(NamesInIterationOrder(setup.InputContacts()), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  EXPECT_EQ(NamesInIterationOrder(a->InputContacts), (std::vector<std::string>{"Gamma", "Alpha", "beta"}));
  // The index is the zero-based place in global id order: 10, 30, 50 gives 2 for the last, and an
  // id that is not there gives -1.
  EXPECT_EQ(setup.InputContacts().IndexOfGlobalID(50), 2);
  EXPECT_EQ(setup.InputContacts().IndexOfGlobalID(51), -1);
  EXPECT_EQ(setup.InputContacts().FindByName("GAMMA")->GetGlobalID(), 50);

  // Numbered in name order, without regard to case; read back the same.
  TQsmRegNode saved("x");
  // Children get the keys "1" to "3". A comparison that heeds case would put "Gamma" before
  // "beta", so the mixed capitals matter here.
  setup.InputContacts().SaveNumbered(saved);
  std::vector<std::string> stored;
  for (int n = 1; n <= 3; ++n) {
    std::string name;
    ASSERT_TRUE(saved.OpenKey(std::to_string(n))->ReadString("Name", name, 100));
    stored.push_back(name);
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  EXPECT_EQ(saved.OpenKey("4"), nullptr);

  TTestSetup other;
  // The reader has the same interface id as the one that saved, but sits in a setup of its own,
  // where the ids and names are still free.
  auto* reader = new TTestInterface(100, 9, &other);
  reader->InputContacts.LoadFromNode(saved);
  TQsmRegNode again("x");
  other.InputContacts().SaveNumbered(again);
  // The nodes are copied under roots of the same name, so the written streams can differ only
  // through the entries themselves.
  TQsmRegistry t1("x"), t2("x");
  CopyRegNodeEntries(saved, t1.Root());
  CopyRegNodeEntries(again, t2.Root());
  TRegMemoryStream s1, s2;
  t1.Write(s1);
  t2.Write(s2);
  EXPECT_EQ(s1.Written(), s2.Written());
  reader->ReleaseReferences();
  reader->Release();

  TQsmRegNode byName("x");
  // Here the resource's name is the key instead of a number.
  setup.InputContacts().SaveByName(byName);
  EXPECT_NE(byName.OpenKey("beta"), nullptr);
  EXPECT_NE(byName.OpenKey("Gamma"), nullptr);
}

// First gives -1, which ends the usual walk before its first step, and At answers null for an
// index past the end.
TEST_F(ResourceListTest, EmptyList) {
  EXPECT_EQ(setup.VideoInputs().First(), -1);
  EXPECT_EQ(setup.VideoInputs().At(0), nullptr);
  TQsmRegNode saved("x");
  setup.VideoInputs().SaveNumbered(saved);
  EXPECT_EQ(saved.ChildCount(), 0);
}

TEST_F(ResourceListTest, RemoveTakesTheResourceOutOfEveryIndex) {
  TInputContact* contact = Contact(a, 1, 10, "Door");
  ASSERT_TRUE(setup.InputContacts().Add(contact));
  // Added to the global list alone, the contact has three references, one for each index. This
  // fourth one keeps it alive through Remove, so the count can be read afterwards: 4 - 3 = 1.
  contact->AddRef();
  setup.InputContacts().Remove(contact);
  EXPECT_EQ(contact->RefCount(), 1);
  EXPECT_EQ(setup.InputContacts().FindByGlobalID(10), nullptr);
  EXPECT_EQ(setup.InputContacts().FindByName("Door"), nullptr);
  EXPECT_EQ(setup.InputContacts().FindByLocalID(100, 1), nullptr);
  contact->Release();
}

TEST_F(ResourceListTest, ListsRefuseResourcesOfAnotherKind) {
  auto* output = new TVideoOutput(a, 1, 1, "Mon", "", true);
  // An output offered to the list of inputs is refused, so its reference stays with the test and
  // is released below.
  EXPECT_FALSE(setup.VideoInputs().Add(output));
  output->Release();
}

// The same adds, finds and removals on two interfaces, once as they come and
// once inside a load of every list: every answer and every order is the same.
std::string LoadTranscript(bool inLoad) {
  TTestSetup setup;
  auto* a = new TTestInterface(100, 9, &setup);
  auto* b = new TTestInterface(200, 9, &setup);
  std::string out;
  auto order = [&](TRessourceList& list) {
    out += "[";
    for (int32_t i = list.First(); i >= 0; i = list.Next(i)) out += list.At(i)->GetName() + " ";
    out += "] ";
  };
  {
    // Pointers make the loads optional and still keep them open to the end of this block; the
    // orders written after it are those of finished lists.
    std::unique_ptr<TRessourceListLoad> loads[3];
    if (inLoad) {
      loads[0] = std::make_unique<TRessourceListLoad>(setup.InputContacts());
      loads[1] = std::make_unique<TRessourceListLoad>(a->InputContacts);
      loads[2] = std::make_unique<TRessourceListLoad>(b->InputContacts);
    }
    auto add = [&](TTestInterface* owner, int32_t local, int32_t global, const char* name) {
      auto* contact = new TInputContact(owner, local, global, name, "", true, false, false, 0);
      const bool added = owner->InputContacts.Add(contact);
      if (!added) contact->Release();
      out += std::string(added ? "+" : "-") + name + " ";
      // The pointer is lent: after a successful add the lists own the contact.
      return added ? contact : nullptr;
    };
    auto found = [&](TRessource* r) { out += (r != nullptr ? r->GetName() : std::string("none")) + " "; };
    add(a, 1, 10, "Door");
    TRessource* window = add(a, 2, 5, "window");
    add(b, 1, 7, "Gate");
    add(b, 2, 10, "Other");  // the global id is taken
    add(b, 3, 11, "DOOR");   // the name is taken
    add(a, 2, 12, "Hall");   // the local id is taken on a
    add(b, 9, 3, "Yard");
    // The finds answer Door, none (DOOR was refused), window, Gate, window and Yard, and the count
    // is 4.
    found(setup.InputContacts().FindByGlobalID(10));
    found(setup.InputContacts().FindByGlobalID(11));
    found(setup.InputContacts().FindByName("WINDOW"));
    found(setup.InputContacts().FindByLocalID(200, 1));
    found(setup.InputContacts().FindByLocalID(100, 2));
    found(setup.InputContacts().FindByLocalID(0, 9));
    out += std::to_string(setup.InputContacts().Count()) + " ";
    // The local removal frees local id 2 on a; the global one frees global id 5 and the name. The
    // pointer is not used after the second.
    a->InputContacts.Remove(window);
    setup.InputContacts().Remove(window);
    found(setup.InputContacts().FindByGlobalID(5));
    add(b, 4, 5, "Window");  // id and name are free again
    // Walked while the loads are still open, the list must already be in global id order: Yard 3,
    // Window 5, Gate 7, Door 10.
    order(setup.InputContacts());
    add(a, 3, 3, "Alpha");  // the id is taken
    // The name is still free, since "Alpha" was refused for its global id, 3, which Yard holds.
    add(a, 4, 1, "alpha");
    add(b, 5, 99, "beta");
    found(setup.InputContacts().FindByName("ALPHA"));
  }
  order(setup.InputContacts());
  order(a->InputContacts);
  order(b->InputContacts);
  TQsmRegNode saved("x");
  setup.InputContacts().SaveNumbered(saved);
  // Children are taken by position, so the order in which they were saved is part of the
  // transcript.
  for (int32_t i = 0; i < saved.ChildCount(); ++i) {
    std::string name;
    static_cast<TQsmRegNode*>(saved.ChildAt(i))->ReadString("Name", name, 100);
    out += name + " ";
  }
  // Global ids 1, 3, 5, 7 and 10 come before 99, so the index is 5.
  out += std::to_string(setup.InputContacts().IndexOfGlobalID(99));
  for (TTestInterface* i : {a, b}) {
    i->ReleaseReferences();
    i->Release();
  }
  return out;
}

TEST(ResourceListLoad, EndsAsAddingOneByOne) {
  const std::string direct = LoadTranscript(false);
  EXPECT_EQ(LoadTranscript(true), direct);
  // Two equal transcripts could both be wrong, so the start is pinned: these 40 characters cover
  // the first six adds and the plus sign of the seventh.
  EXPECT_EQ(direct.substr(0, 40), "+Door +window +Gate -Other -DOOR -Hall +");
}

// A list without a parent keeps equal global ids and names; the first of them
// answers, as one found by bisection, and the next one once it is removed.
TEST(ResourceListLoad, FirstOfEqualKeysAnswersAndTheNextOneAfterIt) {
  // Without a setup there is no global list to refuse the equal ids and names below.
  auto* lone = new TTestInterface(5, 9, nullptr);
  TQsmRegistry tree(setfile::kSetupRootName);
  TQsmRegNode& list = *tree.Root().OpenKey("VideoInputs", true);
  for (int n = 1; n <= 70; ++n) {  // enough to be read in one load
    TQsmRegNode& v = *list.OpenKey(std::to_string(n), true);
    // The 70 inputs share seven global ids, 0 to 6, ten inputs on each, and two names. The local
    // ids are all different, so the local list accepts every input.
    v.WriteInt("GlobalID", n % 7);
    v.WriteInt("LocalID", n);
    v.WriteString("Name", n % 2 == 0 ? "even" : "odd");
    v.WriteString("Description", "");
    v.WriteBool("Enabled", true);
    v.WriteInt("DefaultTour", 0);
    v.WriteBool("PictureDetection", false);
    v.WriteInt("SignalType", 0);
    v.WriteBool("SyncDetection", false);
    v.WriteInt("ThresholdValue", 0);
  }
  lone->Inputs.LoadFromNode(list);
  ASSERT_EQ(lone->Inputs.Count(), 70);
  // The children are read in name order: "1", "10", "11", ...
  EXPECT_EQ(lone->Inputs.FindByGlobalID(3)->GetLocalID(), 10);
  EXPECT_EQ(lone->Inputs.FindByName("EVEN")->GetLocalID(), 10);
  {
    // A load opened on a list that is already filled must still honour a removal in its finds.
    TRessourceListLoad load(lone->Inputs);
    TRessource* first = lone->Inputs.FindByGlobalID(3);
    // The extra reference keeps the input alive through its removal and the two finds.
    first->AddRef();
    lone->Inputs.Remove(first);
    // After 10 the next child with n % 7 == 3 is 17, and the next even one is 12.
    EXPECT_EQ(lone->Inputs.FindByGlobalID(3)->GetLocalID(), 17);
    EXPECT_EQ(lone->Inputs.FindByName("even")->GetLocalID(), 12);
    first->Release();
  }
  // The same answers are due once the load has ended.
  EXPECT_EQ(lone->Inputs.FindByGlobalID(3)->GetLocalID(), 17);
  EXPECT_EQ(lone->Inputs.FindByName("even")->GetLocalID(), 12);
  lone->ReleaseReferences();
  lone->Release();
}

// An interface that belongs to no setup has local lists without a parent.
TEST(LocalList, WithoutSetup) {
  auto* lone = new TTestInterface(5, 9, nullptr);
  ASSERT_TRUE(lone->Inputs.Add(new TVideoInput(lone, 1, 1, "Cam", "", true, false, 0, false, 0)));
  // Same global id and name as the first input, but another local id.
  ASSERT_TRUE(lone->Inputs.Add(new TVideoInput(lone, 2, 1, "Cam", "", true, false, 0, false, 0)));
  EXPECT_EQ(lone->Inputs.Count(), 2);  // local lists check the local id only
  lone->ReleaseReferences();
  lone->Release();
  // No setup exists here, so not even a setup's own interface remains; a leaked reference to lone
  // would show as 1.
  EXPECT_EQ(TTestOwner::Alive(), 0);
}

}  // namespace

namespace {

// A contact with a piece of runtime state.
class TRuntimeContact : public TInputContact {
 public:
  TRuntimeContact(TRessourceOwner* owner, int32_t localId, int32_t globalId, int32_t live)
      : TInputContact(owner, localId, globalId, "C" + std::to_string(globalId), "", true, false, false, 0),
        Live(live) {}
  // The cast is unchecked: previous must be a TRuntimeContact too, so this test puts no other kind
  // of contact into either setup.
  void TakeOverRuntimeState(TRessource& previous) override { Live = static_cast<TRuntimeContact&>(previous).Live; }
  void ReinitializeRuntimeState() override { Live = 0; }
  int32_t Live;
};

// A new setup's contact keeps the runtime state of the old one with the same
// global id and owner; one whose owner changed starts fresh.
TEST(RuntimeState, TakenOverByGlobalIdAndOwner) {
  // Two setups, because one global list would refuse the repeated global ids. The interfaces are
  // different objects in each, so owners correspond by their ids, 100 and 200.
  TTestSetup before;
  TTestSetup after;
  auto* oldA = new TTestInterface(100, 9, &before);
  auto* oldB = new TTestInterface(200, 9, &before);
  auto* newA = new TTestInterface(100, 9, &after);
  auto* newB = new TTestInterface(200, 9, &after);
  ASSERT_TRUE(oldA->InputContacts.Add(new TRuntimeContact(oldA, 1, 1, 11)));
  ASSERT_TRUE(oldA->InputContacts.Add(new TRuntimeContact(oldA, 2, 2, 12)));
  ASSERT_TRUE(oldB->InputContacts.Add(new TRuntimeContact(oldB, 4, 4, 14)));
  // New contacts start at -1, a value that no old contact has and that reinitializing does not
  // set, so an untouched one can be told apart.
  ASSERT_TRUE(newA->InputContacts.Add(new TRuntimeContact(newA, 1, 1, -1)));
  ASSERT_TRUE(newB->InputContacts.Add(new TRuntimeContact(newB, 2, 2, -1)));  // moved to another interface
  ASSERT_TRUE(newB->InputContacts.Add(new TRuntimeContact(newB, 3, 3, -1)));  // new
  ASSERT_TRUE(newB->InputContacts.Add(new TRuntimeContact(newB, 4, 4, -1)));
  after.InputContacts().TakeOverRuntimeState(before.InputContacts());
  auto live = [&](int32_t id) { return static_cast<TRuntimeContact*>(after.InputContacts().Find(id))->Live; };
  EXPECT_EQ(live(1), 11);
  // Contact 2 was on interface 100 and is now on 200, so the old 12 is not taken over; contact 3
  // has no predecessor.
  EXPECT_EQ(live(2), -1);
  EXPECT_EQ(live(3), -1);
  EXPECT_EQ(live(4), 14);
  after.InputContacts().ReinitializeAll();
  // Contact 4 had just taken over 14, so 0 shows that reinitializing also clears state that was
  // taken over.
  EXPECT_EQ(live(4), 0);
  for (TTestInterface* i : {oldA, oldB, newA, newB}) {
    i->ReleaseReferences();
    i->Release();
  }
}

}  // namespace
