/*
 * Tests groups from their parts up to whole servers: the message queue, the job list, items,
 * timers, the callback holder and the group list, then groups made through the class factory. The
 * early tests drive one part directly and need no server. The last ones set up the shared driver,
 * create a server and check reference counts down to zero. Two sinks play the client: one records
 * what it receives, the other drops its group during a callback.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "opc/opc_class_factory.h"
#include "opc/opc_driver.h"
#include "opc/opc_group.h"
#include "opc/opc_group_thread.h"
#include "opc/opc_message_queue.h"
#include "opc/opc_server.h"

namespace opc {
namespace {

TEST(MessageQueueTest, EventFollowsKeysAndOverflowAsksForResync) {
  TTaviOPCMessageQueue queue;
  EXPECT_FALSE(queue.Ready().IsSet());
  queue.Put({5, 0x20001});
  queue.Put({6, 0x20011});
  EXPECT_TRUE(queue.Ready().IsSet());
  TTaviOPCServerMatchMask key{};
  ASSERT_TRUE(queue.Get(key));
  EXPECT_EQ(key.ResourceNumber, 5u);
  ASSERT_TRUE(queue.Get(key));
  EXPECT_EQ(key.ResourceNumber, 6u);
  // The event stays set while a key is left and is reset when the last one is taken, so a waiting
  // thread neither misses a key nor spins on an empty queue.
  EXPECT_FALSE(queue.Ready().IsSet());
  EXPECT_FALSE(queue.Get(key));

  // The queue still takes key number 1001. The next one does not fit, so all of them, the new one
  // included, give way to the single key {0, 0}. No change is lost without notice, because that
  // key tells the reader to look at everything again.
  for (uint32_t i = 1; i <= 1001; ++i) queue.Put({i, 1});
  EXPECT_EQ(queue.Size(), 1001u);
  queue.Put({9999, 1});
  ASSERT_EQ(queue.Size(), 1u);
  ASSERT_TRUE(queue.Get(key));
  EXPECT_EQ(key.ResourceNumber, 0u);
  EXPECT_EQ(key.Code, 0u);
}

std::unique_ptr<TTaviOPCJob> Job(uint8_t kind, uint32_t transaction = 0) {
  return std::make_unique<TTaviOPCJob>(kind, transaction);
}

TEST(JobManagementTest, IdsEventAndCancel) {
  TTaviOPCJobManagement jobs;
  // A null job is refused with 0, which cannot be mistaken for an id because ids start at 1.
  EXPECT_EQ(jobs.AddJob(nullptr), 0u);
  EXPECT_FALSE(jobs.Event().IsSet());
  EXPECT_EQ(jobs.AddJob(Job(kJobRead, 11)), 1u);
  EXPECT_TRUE(jobs.Event().IsSet());
  EXPECT_EQ(jobs.AddJob(Job(kJobWrite, 22)), 2u);
  uint32_t transaction = 0;
  // Only a pending job can be cancelled. The client knows a job by its transaction, so that number
  // is handed back: job 2 gives 22. A second attempt fails, as does one for job 1 after it was
  // taken.
  EXPECT_TRUE(jobs.CancelJob(2, transaction));
  EXPECT_EQ(transaction, 22u);
  EXPECT_FALSE(jobs.CancelJob(2, transaction));
  auto taken = jobs.TakeJob();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->transaction, 11u);
  EXPECT_FALSE(jobs.Event().IsSet());
  EXPECT_FALSE(jobs.CancelJob(1, transaction));
  EXPECT_EQ(jobs.TakeJob(), nullptr);
  // The list is empty by now, but the new job does not get id 1 again. A late cancel for an old id
  // thus cannot hit a newer job.
  EXPECT_EQ(jobs.AddJob(Job(kJobCancel)), 3u);  // ids keep counting
}

TEST(JobManagementTest, TenPendingRefuseOnlyTheirOwnKinds) {
  TTaviOPCJobManagement jobs;
  for (int i = 0; i < 9; ++i) jobs.AddJob(Job(kJobRead));
  EXPECT_TRUE(jobs.CanQueue(kJobRead));
  // Nine reads and one refresh make ten, so the two kinds count towards one limit and are both
  // refused from here on. Updates and device refreshes still pass, so waiting client requests
  // cannot block them.
  jobs.AddJob(Job(kJobRefresh));
  EXPECT_FALSE(jobs.CanQueue(kJobRead));
  EXPECT_FALSE(jobs.CanQueue(kJobRefresh));
  EXPECT_TRUE(jobs.CanQueue(kJobUpdate));
  EXPECT_TRUE(jobs.CanQueue(kJobDeviceRefresh));
  jobs.Clear();
  EXPECT_FALSE(jobs.Event().IsSet());
  EXPECT_TRUE(jobs.CanQueue(kJobRead));
}

// Builds an item whose client handle is 100 plus its number, so number 7 must come back as 107.
// Access bit 1 means readable and bit 2 writable. A text item keeps its number, but numeric is 0.
TTaviOPCItem Item(uint32_t access, TTaviOPCServerMatchMask key, int32_t number, bool text = false) {
  TTaviOPCItem item(u"x", 1, VT_EMPTY, 100 + number);
  item.access_rights = access;
  item.key = key;
  item.value.numeric = text ? 0 : 1;
  item.value.number = number;
  item.value.text = u"abc";
  item.value.quality = 0xC0;
  item.value_time.SetUTCMilliseconds(1000, 0);
  return item;
}

TEST(ItemManagementTest, HandlesAreNotReused) {
  TTaviOPCItemManagement items(nullptr);
  TTaviOPCItem item = Item(1, {1, 1}, 1);
  EXPECT_EQ(items.AddItem(item), 1u);
  // AddItem writes the new handle back into the caller's item. The same item can be added again
  // and gets another handle each time.
  EXPECT_EQ(item.server_handle, 1u);
  EXPECT_EQ(items.AddItem(item), 2u);
  EXPECT_EQ(items.AddItem(item), 3u);
  EXPECT_TRUE(items.RemoveItem(2));
  EXPECT_FALSE(items.RemoveItem(2));
  // Handle 2 is free again but is not given out, so a client with an old handle cannot reach a
  // different item.
  EXPECT_EQ(items.AddItem(item), 4u);
}

TEST(ItemManagementTest, ReadAndWriteResults) {
  TTaviOPCItemManagement items(nullptr);
  TTaviOPCItem readable = Item(1, {1, 1}, 7);
  TTaviOPCItem writable = Item(2, {1, 2}, 8);
  // The key {0, 0} marks an item that names nothing. It has both access rights, so the expected
  // unknown-id error can only come from the key.
  TTaviOPCItem unresolved = Item(3, {0, 0}, 9);
  items.AddItem(readable);
  items.AddItem(writable);
  items.AddItem(unresolved);
  TTaviOPCItemReadRequestList reads(4);
  // The fourth request uses handle 4, which was never given out.
  for (uint32_t i = 0; i < 4; ++i) reads[i].server_handle = i + 1;
  items.ReadItems(reads, Zantor::TZantorDateTime(5000, 0));
  const HRESULT read_results[] = {S_OK, OPC_E_BADRIGHTS, OPC_E_UNKNOWNITEMID, OPC_E_INVALIDHANDLE};
  // The client handle is filled in even when the read is refused, so the client can match the
  // error to its item. Only the invalid handle leaves it at 0.
  const uint32_t clients[] = {107, 108, 109, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reads[i].result, read_results[i]) << i;
    EXPECT_EQ(reads[i].client_handle, clients[i]) << i;
  }
  EXPECT_EQ(reads[0].value.number, 7);
  EXPECT_EQ(reads[1].value.number, 0);  // left as the caller had it

  TTaviOPCItemWriteRequestList writes(4);
  for (uint32_t i = 0; i < 4; ++i) writes[i].server_handle = i + 1;
  items.PrepareWrite(writes);
  const HRESULT write_results[] = {OPC_E_BADRIGHTS, S_OK, OPC_E_UNKNOWNITEMID, OPC_E_INVALIDHANDLE};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(writes[i].result, write_results[i]) << i;
  EXPECT_EQ(writes[1].key.Code, 2u);
  // The write request receives the type of the item's current value, here a 32-bit integer, along
  // with the key.
  EXPECT_EQ(writes[1].canonical_type, VT_I4);
}

TEST(ItemManagementTest, RequestedTypes) {
  TTaviOPCItemManagement items(nullptr);
  TTaviOPCItem number = Item(1, {1, 1}, 7);
  TTaviOPCItem text = Item(1, {1, 2}, 0, true);
  items.AddItem(number);
  items.AddItem(text);
  // A number can be delivered as text, and VT_EMPTY asks for no particular type. A text item
  // refuses an integer type, since its text need not be a number.
  EXPECT_EQ(items.SetRequestedType(1, VT_BSTR), S_OK);
  EXPECT_EQ(items.SetRequestedType(1, VT_EMPTY), S_OK);
  EXPECT_EQ(items.SetRequestedType(2, VT_I4), OPC_E_BADTYPE);
  EXPECT_EQ(items.SetRequestedType(9, VT_I4), OPC_E_INVALIDHANDLE);
}

TEST(ItemManagementTest, ChangesAreReportedOnceUntilTheyChangeAgain) {
  TTaviOPCItemManagement items(nullptr);
  TTaviOPCItem active = Item(1, {1, 1}, 7);
  TTaviOPCItem inactive = Item(1, {1, 2}, 8);
  inactive.active = 0;
  items.AddItem(active);
  items.AddItem(inactive);
  TTaviOPCItemReadRequestList records;
  // The first pass reports the active item and remembers it as sent. The second finds no change
  // and also empties the list it was given. With true as the last argument the item is reported
  // again regardless.
  items.CollectChanges(Zantor::TZantorDateTime(2000, 0), records, false);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].server_handle, 1u);
  items.CollectChanges(Zantor::TZantorDateTime(3000, 0), records, false);
  EXPECT_TRUE(records.empty());
  items.CollectChanges(Zantor::TZantorDateTime(3000, 0), records, true);
  EXPECT_EQ(records.size(), 1u);
  EXPECT_FALSE(items.SetActive(5, 1));
}

TEST(TimeControllerTest, RevisesAndTicks) {
  TTaviOPCTimeController timers;
  // A rate of 50 is not accepted and leaves the timer off, shown by the returned 0. For the
  // keep-alive the limit lies between 99 and 100.
  EXPECT_EQ(timers.SetUpdateRate(50), 0u);
  EXPECT_FALSE(timers.UpdateTimer().armed());
  EXPECT_EQ(timers.SetUpdateRate(1000), 1000u);
  EXPECT_EQ(timers.SetUpdateRate(1000), 1000u);
  EXPECT_EQ(timers.SetKeepAlive(99), 0u);
  EXPECT_EQ(timers.SetKeepAlive(100), 100u);
  EXPECT_TRUE(timers.KeepAliveTimer().Wait(5000));
  // The second wait proves that the timer fires repeatedly and not just once.
  EXPECT_TRUE(timers.KeepAliveTimer().Wait(5000));
  EXPECT_EQ(timers.SetKeepAlive(0), 0u);
  EXPECT_FALSE(timers.KeepAliveTimer().armed());
}

// A client sink that keeps what it was sent.
class RecordingSink final : public IOPCDataCallback {
 public:
  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    if (riid == opc_ids::IID_IOPCDataCallback || riid == com_ids::IID_IUnknown) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The sink lives on the stack and does not delete itself at zero. Its count starts at 0, so it
  // shows exactly how many references the tested code holds.
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  HRESULT OnDataChange(uint32_t transaction, OPCHANDLE group, HRESULT quality, HRESULT error, uint32_t count,
                       OPCHANDLE* handles, VARIANT* values, uint16_t*, FILETIME*, HRESULT* errors) override {
    // Types and errors are copied during the call, because the arrays belong to the caller and
    // need not outlive it.
    calls.push_back({transaction, group, quality, error, count, {}, {}});
    for (uint32_t i = 0; i < count; ++i) {
      calls.back().types.push_back(values[i].vt);
      calls.back().errors.push_back(errors[i]);
      (void)handles;
    }
    return S_OK;
  }
  HRESULT OnReadComplete(uint32_t, OPCHANDLE, HRESULT, HRESULT, uint32_t, OPCHANDLE*, VARIANT*, uint16_t*,
                         FILETIME*, HRESULT*) override {
    return S_OK;
  }
  HRESULT OnWriteComplete(uint32_t, OPCHANDLE, HRESULT, uint32_t, OPCHANDLE*, HRESULT*) override { return S_OK; }
  HRESULT OnCancelComplete(uint32_t, OPCHANDLE) override { return S_OK; }

  struct Call {
    uint32_t transaction;
    OPCHANDLE group;
    HRESULT quality, error;
    uint32_t count;
    std::vector<VARTYPE> types;
    std::vector<HRESULT> errors;
  };
  std::vector<Call> calls;
  uint32_t refs = 0;
};

TEST(DataCallbackTest, ConversionFailuresAndMasterCodes) {
  TTaviOPCDataCB holder;
  RecordingSink sink;
  holder.SendOnDataChanged(1, 0, FILETIME{}, {});  // no sink: nothing
  ASSERT_EQ(holder.Advise(&sink, opc_ids::IID_IOPCDataCallback, [] {}), S_OK);
  // The holder takes one sink at a time. A second Advise is refused even for the same sink.
  EXPECT_EQ(holder.Advise(&sink, opc_ids::IID_IOPCDataCallback, [] {}), CONNECT_E_ADVISELIMIT);

  TTaviOPCItemReadRequestList records(3);
  // The first record cannot be converted to the requested integer and must arrive empty with
  // OPC_E_BADTYPE. The second asks for no type and arrives as its natural VT_I4. The third already
  // carries an error.
  records[0].value = TTaviOPCItemValue{0, 0xC0, 0, u"not a number"};
  records[0].requested_type = VT_I4;
  records[1].value = TTaviOPCItemValue{1, 0xC0, 5, u""};
  records[2].result = OPC_E_UNKNOWNITEMID;
  holder.SendOnDataChanged(77, 9, FILETIME{}, records);
  // The text is now requested as text, and the failed record is dropped, so nothing is left to
  // spoil the master error. The quality 0x40 then affects the master quality alone.
  records[0].requested_type = VT_BSTR;
  records[1].value.quality = 0x40;
  records.pop_back();
  holder.SendOnDataChanged(77, 9, FILETIME{}, records);
  // An empty list is still sent, with count 0. The send made before Advise is not among the three
  // calls.
  holder.SendOnDataChanged(77, 0, FILETIME{}, {});

  ASSERT_EQ(sink.calls.size(), 3u);
  const auto& bad = sink.calls[0];
  EXPECT_EQ(bad.types, (std::vector<VARTYPE>{VT_EMPTY, VT_I4, VT_EMPTY}));
  EXPECT_EQ(bad.errors, (std::vector<HRESULT>{OPC_E_BADTYPE, S_OK, OPC_E_UNKNOWNITEMID}));
  EXPECT_EQ(bad.error, S_FALSE);
  // Failed items change the master error but leave the master quality at S_OK.
  EXPECT_EQ(bad.quality, S_OK);
  EXPECT_EQ(sink.calls[1].error, S_OK);
  EXPECT_EQ(sink.calls[1].quality, S_FALSE);  // an uncertain value
  EXPECT_EQ(sink.calls[2].count, 0u);
  holder.Clear();
  EXPECT_EQ(sink.refs, 0u);
}

// Groups on a link without a server, as after the server went.
class GroupListTest : public ::testing::Test {
 protected:
  // The reference added here belongs to the test, which must release each group itself. The list
  // holds its own, so a group removed from the list can still be used.
  TTaviOPCGroup* Make(const char16_t* name) {
    auto* group = new TTaviOPCGroup(link_, name, 1, 1000, 5, nullptr, 0);
    group->AddRef();
    return group;
  }
  Zantor::ReferencePointer<TTaviOPCServerLink> link_{new TTaviOPCServerLink(nullptr)};
  TTaviOPCGroupList list_;
};

TEST_F(GroupListTest, NamesAndHandles) {
  TTaviOPCGroup* first = Make(u"Group 1");
  TTaviOPCGroup* other = Make(u"Group 3");
  TTaviOPCGroup* nameless = Make(nullptr);
  TTaviOPCGroup* twin = Make(u"group 1");
  EXPECT_EQ(list_.AddGroup(first), 1u);
  EXPECT_EQ(list_.AddGroup(other), 2u);
  EXPECT_EQ(list_.AddGroup(nameless), 3u);
  // "Group 2" is free but is not chosen. "Group 3" is taken, so the nameless group becomes "Group
  // 4".
  EXPECT_EQ(nameless->Name(), u"Group 4");
  EXPECT_EQ(list_.AddGroup(twin), 4u);  // case matters
  // A group's own current name counts as a duplicate too.
  EXPECT_EQ(list_.RenameGroup(first, u"Group 1"), OPC_E_DUPLICATENAME);
  EXPECT_EQ(list_.RenameGroup(first, u"Group 3"), OPC_E_DUPLICATENAME);
  EXPECT_EQ(list_.RenameGroup(first, u"Main"), S_OK);
  EXPECT_EQ(list_.FindGroupByName(u"Main"), first);
  EXPECT_TRUE(list_.RemoveGroup(1, false));
  EXPECT_FALSE(list_.RemoveGroup(1, false));
  TTaviOPCGroup* next = Make(u"Next");
  // Handle 1 became free when the first group was removed, but the count goes on with 5. The names
  // below follow in handle order.
  EXPECT_EQ(list_.AddGroup(next), 5u);
  std::vector<std::u16string> names;
  list_.GetGroupNames(1, 10, names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Group 4", u"group 1", u"Next"}));
  // A start beyond the last handle must also clear the names left in the vector by the call
  // before.
  list_.GetGroupNames(9, 10, names);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(list_.GetGroupCount(), 4u);
  for (TTaviOPCGroup* group : {first, other, nameless, twin, next}) group->Release();
}

TEST_F(GroupListTest, AGroupWithoutItsServer) {
  TTaviOPCGroup* group = Make(u"Lone");
  // Renaming, cloning and writing need the server and fail without it. The keep-alive time is the
  // group's own matter and can still be set.
  EXPECT_EQ(group->SetName(u"Other"), E_FAIL);
  IUnknown* clone = nullptr;
  EXPECT_EQ(group->CloneGroup(u"Copy", com_ids::IID_IUnknown, &clone), E_FAIL);
  EXPECT_EQ(clone, nullptr);
  OPCHANDLE handle = 1;
  VARIANT value{};
  HRESULT* errors = nullptr;
  EXPECT_EQ(static_cast<IOPCSyncIO2*>(group)->Write(1, &handle, &value, &errors), E_FAIL);
  uint32_t revised = 0;
  EXPECT_EQ(group->SetKeepAlive(150, &revised), S_OK);
  EXPECT_EQ(revised, 150u);
  // The group was not added to a list, so the reference from Make is the last one.
  EXPECT_EQ(group->Release(), 0u);
}

TEST(GroupTest, QueryInterfaceTable) {
  TTaviOPCSetupPlain setup{};
  setup.Active = 1;
  TTaviOPCDriver::Instance()->NewSetupData(setup);
  void* object = nullptr;
  ASSERT_EQ(OPCClassFactory()->CreateInstance(nullptr, opc_ids::IID_IOPCServer, &object), S_OK);
  auto* server = static_cast<IOPCServer*>(object);
  IUnknown* unknown = nullptr;
  OPCHANDLE handle = 0;
  ASSERT_EQ(server->AddGroup(u"G", 0, 0, 1, nullptr, nullptr, 0, &handle, nullptr, com_ids::IID_IUnknown, &unknown),
            S_OK);
  void* first = nullptr;
  void* second = nullptr;
  EXPECT_EQ(unknown->QueryInterface(opc_ids::IID_IOPCGroupStateMgt, &first), S_OK);
  EXPECT_EQ(unknown->QueryInterface(opc_ids::IID_IOPCGroupStateMgt2, &second), S_OK);
  EXPECT_EQ(first, second);
  // The pointer starts as non-null to prove that a refused query sets it to null.
  void* refused = &handle;
  EXPECT_EQ(unknown->QueryInterface(opc_ids::IID_IOPCAsyncIO, &refused), E_NOINTERFACE);
  EXPECT_EQ(refused, nullptr);
  static_cast<IUnknown*>(first)->Release();
  static_cast<IUnknown*>(second)->Release();

  // A clone keeps the settings and starts inactive.
  auto* state = static_cast<IOPCGroupStateMgt2*>(second);
  // Both queried references were given back above, but unknown still keeps the group alive. The
  // pointer is therefore still valid and may take a new reference.
  state->AddRef();
  uint32_t revised = 0;
  int32_t active = 1;
  uint32_t rate = 500;
  // The group is made active first, so that the inactive clone shows a reset and not a copied
  // value.
  EXPECT_EQ(state->SetState(&rate, &revised, &active, nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(state->SetKeepAlive(300, &revised), S_OK);
  IUnknown* copy = nullptr;
  ASSERT_EQ(state->CloneGroup(nullptr, opc_ids::IID_IOPCGroupStateMgt2, &copy), S_OK);
  // The returned pointer already is the requested interface, merely typed as IUnknown. Going
  // through void* keeps the address unchanged.
  auto* copy_state = static_cast<IOPCGroupStateMgt2*>(static_cast<void*>(copy));
  uint32_t copy_rate = 0, keep_alive = 0;
  int32_t copy_active = 1;
  OLECHAR* name = nullptr;
  OPCHANDLE copy_handle = 0;
  EXPECT_EQ(copy_state->GetState(&copy_rate, &copy_active, &name, nullptr, nullptr, nullptr, nullptr, &copy_handle),
            S_OK);
  EXPECT_EQ(copy_state->GetKeepAlive(&keep_alive), S_OK);
  EXPECT_EQ(copy_rate, 500u);
  EXPECT_EQ(copy_active, 0);
  EXPECT_EQ(keep_alive, 300u);
  EXPECT_EQ(std::u16string(name), u"Group 2");
  EXPECT_EQ(copy_handle, 2u);
  // The name was allocated for the caller, who frees it.
  CoTaskMemFree(name);
  copy->Release();
  state->Release();
  unknown->Release();
  // The server goes while nothing else holds it; its groups go with it.
  EXPECT_EQ(server->Release(), 0u);
}

// A client that drops the group from inside the group's own callback.
class DroppingSink final : public IOPCDataCallback {
 public:
  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    *ppv = riid == opc_ids::IID_IOPCDataCallback ? this : nullptr;
    if (*ppv == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  HRESULT OnDataChange(uint32_t, OPCHANDLE, HRESULT, HRESULT, uint32_t, OPCHANDLE*, VARIANT*, uint16_t*, FILETIME*,
                       HRESULT*) override {
    // The exchange lets only the first callback take the pointer, so later ones do nothing. The
    // list's reference goes first through RemoveGroup, so the Release after it must be the last
    // and return 0.
    if (IUnknown* last = group.exchange(nullptr)) {
      server->RemoveGroup(handle, 0);
      dropped = last->Release() == 0;
    }
    return S_OK;
  }
  HRESULT OnReadComplete(uint32_t, OPCHANDLE, HRESULT, HRESULT, uint32_t, OPCHANDLE*, VARIANT*, uint16_t*,
                         FILETIME*, HRESULT*) override {
    return S_OK;
  }
  HRESULT OnWriteComplete(uint32_t, OPCHANDLE, HRESULT, uint32_t, OPCHANDLE*, HRESULT*) override { return S_OK; }
  HRESULT OnCancelComplete(uint32_t, OPCHANDLE) override { return S_OK; }

  IOPCServer* server = nullptr;
  OPCHANDLE handle = 0;
  // The test thread and the group's thread both use these, hence the atomics. The server and
  // handle above are set before the sink is advised and do not change afterwards.
  std::atomic<IUnknown*> group{nullptr};
  std::atomic<bool> dropped{false};
  std::atomic<uint32_t> refs{0};
};

TEST(GroupTest, TheLastReleaseOnTheUpdateThread) {
  TTaviOPCSetupPlain setup{};
  setup.Active = 1;
  TTaviOPCDriver::Instance()->NewSetupData(setup);
  void* object = nullptr;
  ASSERT_EQ(OPCClassFactory()->CreateInstance(nullptr, opc_ids::IID_IOPCServer, &object), S_OK);
  DroppingSink sink;
  sink.server = static_cast<IOPCServer*>(object);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(sink.server->AddGroup(u"K", 1, 0, 1, nullptr, nullptr, 0, &sink.handle, nullptr, com_ids::IID_IUnknown,
                                  &unknown),
            S_OK);
  void* point = nullptr;
  void* state = nullptr;
  ASSERT_EQ(unknown->QueryInterface(com_ids::IID_IConnectionPoint, &point), S_OK);
  ASSERT_EQ(unknown->QueryInterface(opc_ids::IID_IOPCGroupStateMgt2, &state), S_OK);
  uint32_t cookie = 0, revised = 0;
  ASSERT_EQ(static_cast<IConnectionPoint*>(point)->Advise(&sink, &cookie), S_OK);
  static_cast<IConnectionPoint*>(point)->Release();
  // This is the shortest keep-alive time accepted. It brings a callback although the group has no
  // items that could change.
  ASSERT_EQ(static_cast<IOPCGroupStateMgt2*>(state)->SetKeepAlive(100, &revised), S_OK);
  static_cast<IOPCGroupStateMgt2*>(state)->Release();
  // Set only after the other two interface references are released. A callback that comes earlier
  // finds null and leaves the group alone.
  sink.group = unknown;  // the only reference the client still holds besides the list's
  // The keep-alive callback removes the group and releases it on the group's own thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The group's thread releases the sink only after the callback has returned, so dropped alone is
  // not enough. Waiting for zero references also keeps the sink on the stack until nobody uses it.
  while ((!sink.dropped || sink.refs != 0) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(sink.dropped);
  EXPECT_EQ(sink.refs.load(), 0u);
  // A count of zero shows that the dropped group left no reference to the server behind.
  EXPECT_EQ(sink.server->Release(), 0u);
}

}  // namespace
}  // namespace opc
