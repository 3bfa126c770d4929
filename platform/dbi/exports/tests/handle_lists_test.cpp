// The handle lists of the exported object kinds.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "compat/event.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

using Zantor::ZantorInvalidHandleException;

// A counted object that reports its destruction.
class Counted : public Zantor::ReferenceBaseClass<> {
 public:
  explicit Counted(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Counted() override {
    // Atomic because the last reference may be dropped on any thread; without a counter the object
    // goes silently.
    if (destroyed_ != nullptr) destroyed_->fetch_add(1);
  }

 private:
  // Not owned: the counter must outlive the object.
  std::atomic<int>* destroyed_;
};

// The two kinds of the data-object list.
class DataObject : public Zantor::ReferenceBaseClass<> {};
// Siblings under one base, so a lookup for one kind has to refuse the other although both fit in
// the same list.
class DataSet : public DataObject {};
class DataPacket : public DataObject {};

TEST(HandleListTest, AddGivesCountingHandlesAndRefusesAnObjectTwice) {
  DBIHandleList list;
  Zantor::ReferencePointer<Counted> first(new Counted);
  EXPECT_EQ(list.Add(first), 1u);
  EXPECT_EQ(list.Add(new Counted), 2u);
  EXPECT_EQ(list.Add(new Counted), 3u);
  // The list knows the object by identity, so a second entry is refused and the count stays at 3.
  EXPECT_THROW(list.Add(first), ZantorInvalidHandleException);
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Find(1).Get(), first.Get());
  // A null pointer is no error here: it gets the handle 0 and adds no entry.
  EXPECT_EQ(list.Add(DBIObjectPointer()), 0u);
  EXPECT_EQ(list.Count(), 3u);
  // A removed object may be added again, under a new handle.
  list.Remove(1);
  // Handles are not reused: the freed 1 stays unused and the count goes on to 4, so an old handle
  // cannot reach a newer object.
  EXPECT_EQ(list.Add(first), 4u);
}

TEST(HandleListTest, RemoveAndFind) {
  DBIHandleList list;
  std::atomic<int> destroyed{0};
  const uint32_t handle = list.Add(new Counted(&destroyed));
  EXPECT_THROW(list.Find(0), ZantorInvalidHandleException);
  EXPECT_THROW(list.Find(handle + 1), ZantorInvalidHandleException);
  // Removing 0 does nothing, while looking up 0 raises. Cleanup code may therefore pass a handle
  // that was never set.
  EXPECT_NO_THROW(list.Remove(0));
  list.Remove(handle);
  // The list held the only reference, so removal destroys the object at once.
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_THROW(list.Remove(handle), ZantorInvalidHandleException);
  EXPECT_THROW(list.Find(handle), ZantorInvalidHandleException);
}

TEST(HandleListTest, ServerHandleCount) {
  DBIHandleList list;
  std::atomic<int> destroyed{0};
  // Add counts as the first reference to the handle. Two more make three, so two releases leave it
  // valid and the third removes the entry and destroys the object.
  const uint32_t handle = list.Add(new Counted(&destroyed));
  list.AddHandleRef(handle);
  list.AddHandleRef(handle);
  EXPECT_THROW(list.AddHandleRef(handle + 1), ZantorInvalidHandleException);
  EXPECT_NO_THROW(list.ReleaseHandle(0));
  for (int i = 0; i < 2; ++i) {
    list.ReleaseHandle(handle);
    EXPECT_NO_THROW(list.Find(handle));
  }
  list.ReleaseHandle(handle);
  EXPECT_THROW(list.Find(handle), ZantorInvalidHandleException);
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_THROW(list.ReleaseHandle(handle), ZantorInvalidHandleException);
}

TEST(HandleListTest, ContainsNeverRaisesNorTouchesTheLastError) {
  DBIHandleList list;
  const uint32_t handle = list.Add(new Counted);
  EXPECT_TRUE(list.Contains(handle));
  list.Remove(handle);
  // Leaves an error on this thread that the two failed lookups below must neither replace nor
  // clear.
  EXPECT_FALSE(ExportGuard("PlxTest_Call", [] { throw std::string("earlier"); }));
  EXPECT_FALSE(list.Contains(handle));
  EXPECT_FALSE(list.Contains(0));
  TPlxDBIErrorInfo info{};
  ASSERT_TRUE(PlxDBIGetLastError(&info));
  EXPECT_EQ(std::string(info.Message), "earlier");
}

TEST(HandleListTest, FindAsRefusesTheOtherKind) {
  DBIHandleList list;
  const uint32_t packet = list.Add(new DataPacket);
  const uint32_t set = list.Add(new DataSet);
  // The handle exists, but its object is of the other kind; this raises the same exception as an
  // unknown handle.
  EXPECT_THROW(list.FindAs<DataSet>(packet), ZantorInvalidHandleException);
  EXPECT_NE(list.FindAs<DataPacket>(packet).Get(), nullptr);
  EXPECT_NE(list.FindAs<DataSet>(set).Get(), nullptr);
  EXPECT_THROW(list.FindAs<DataSet>(0), ZantorInvalidHandleException);
  // Through the guard: the kind error is the invalid handle of the frame.
  EXPECT_FALSE(ExportGuard("PlxDataSet_Open", [&] { list.FindAs<DataSet>(packet); }));
  TPlxDBIErrorInfo info{};
  ASSERT_TRUE(PlxDBIGetLastError(&info));
  EXPECT_EQ(std::string(info.ClassName), "Zantor::ZantorInvalidHandleException");
  EXPECT_EQ(std::string(info.Message), "Invalid handle value");
}

TEST(HandleListTest, LibraryListsShareOneHandleSpace) {
  std::atomic<int> destroyed{0};
  const uint32_t server = ServerHandles().Add(new Counted(&destroyed));
  const uint32_t data = DataObjectHandles().Add(new DataSet);
  // The library's lists draw from one sequence of numbers, so a server handle passed where a data
  // object is expected is refused instead of hitting an unrelated object.
  EXPECT_NE(server, data);
  EXPECT_THROW(DataObjectHandles().Find(server), ZantorInvalidHandleException);
  EXPECT_THROW(ServerHandles().Find(data), ZantorInvalidHandleException);
  EXPECT_NE(&ServerHandles(), &IPCFilterHandles());
  // With no added references one release is enough to remove the entry, just as Remove does.
  ServerHandles().ReleaseHandle(server);
  DataObjectHandles().Remove(data);
  EXPECT_EQ(destroyed.load(), 1);
}

// An operation on an object whose handle another thread removes meanwhile.
class Operated : public Zantor::ReferenceBaseClass<> {
 public:
  Operated(std::atomic<int>& destroyed, compat::Event& inside, compat::Event& removed)
      : destroyed_(destroyed), inside_(inside), removed_(removed) {}
  ~Operated() override {
    alive_ = false;
    destroyed_.fetch_add(1);
  }

  // The first call waits until the handle was removed; true while the object lives.
  bool Operate() {
    // Signals that the operation has begun, then blocks until the test has removed the handle.
    // Later calls skip the wait. The counter needs no lock, as only the worker thread calls this.
    if (operations_++ == 0) {
      inside_.Set();
      removed_.Wait(compat::kInfinite);
    }
    return alive_;
  }

 private:
  // The counter and both events belong to the test, which joins its worker before they go out of
  // scope.
  std::atomic<int>& destroyed_;
  compat::Event& inside_;
  compat::Event& removed_;
  bool alive_ = true;
  int operations_ = 0;
};

TEST(HandleListTest, RemoveDuringAnOperationFreesTheObjectAfterIt) {
  DBIHandleList list;
  std::atomic<int> destroyed{0};
  // Manual reset keeps a signal set, so it is not lost if the other side starts waiting late.
  compat::Event inside(compat::EventReset::kManual);
  compat::Event removed(compat::EventReset::kManual);
  const uint32_t handle = list.Add(new Operated(destroyed, inside, removed));
  std::atomic<int> completed{0};
  std::atomic<bool> raised{false};
  std::thread worker([&] {
    for (;;) {
      try {
        // Looks the handle up anew on each pass and holds the reference only inside the try block.
        // After the removal the first pass still finishes on a live object, drops the last
        // reference and so destroys it; the next lookup raises and ends the loop.
        const auto object = list.FindAs<Operated>(handle);
        if (object->Operate()) completed.fetch_add(1);
      } catch (const ZantorInvalidHandleException&) {
        raised = true;
        return;
      }
    }
  });
  ASSERT_TRUE(inside.Wait(10000));
  list.Remove(handle);
  // The worker's reference keeps the object while its operation runs.
  EXPECT_EQ(destroyed.load(), 0);
  removed.Set();
  worker.join();
  EXPECT_TRUE(raised);
  EXPECT_GE(completed.load(), 1);
  EXPECT_EQ(destroyed.load(), 1);
  EXPECT_THROW(list.Find(handle), ZantorInvalidHandleException);
}

// An object made by a creating export, registered in its list a second time:
// the second registration raises and the first handle keeps working.
TEST(HandleListTest, ASecondRegistrationOfACreatedObjectRaisesAndTheFirstHandleStays) {
  // The list must be the one that create registers in, because the test looks the new handle up
  // there. The use function returns true only while the handle works.
  struct Family {
    const char* name;
    std::function<bool(uint32_t*)> create;
    DBIHandleList& list;
    std::function<bool(uint32_t)> use;
    bool (*destroy)(uint32_t);
  };
  const Family families[] = {
      // Data packets need a connected server to be created through the export.
      {"data packet", [](uint32_t* h) { return (*h = DataObjectHandles().Add(new TPlxDataPacket)) != 0; },
       DataObjectHandles(),
       [](uint32_t h) {
         TPlxDataPacketState state{};
         return PlxDataPacket_State(h, &state);
       },
       PlxDataPacket_Destroy},
      {"concurrent search", ConcurrentSearch_Create, ConcurrentSearchHandles(),
       [](uint32_t h) {
         // Preset to the opposite of the expected value, so the export must write it: a search
         // that was not started has no result ready.
         bool ready = true;
         return ConcurrentSearch_GetResult(h, &ready, nullptr, nullptr, 0) && !ready;
       },
       ConcurrentSearch_Destroy},
      {"metadata search", MetaDataMOS_Create, MetaDataSearchHandles(),
       [](uint32_t h) {
         // A wait of 0 on a search that was never started reports it finished at once.
         bool finished = false;
         return MetaDataMOS_WaitFor(h, &finished, 0) && finished;
       },
       MetaDataMOS_Destroy},
      {"time line scanner", TimeLineScanner_Create, TimeLineScannerHandles(),
       [](uint32_t h) {
         bool finished = false;
         return TimeLineScanner_WaitFor(h, &finished, 0) && finished;
       },
       TimeLineScanner_Destroy},
  };
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    uint32_t handle = 0;
    ASSERT_TRUE(family.create(&handle));
    ASSERT_NE(handle, 0u);
    const size_t count = family.list.Count();
    // This reference keeps the object alive past the destroy call, so the last use fails because
    // the handle is gone, not the object.
    const DBIObjectPointer object = family.list.Find(handle);
    uint32_t second = 77;
    EXPECT_FALSE(ExportGuard("PlxTest_Create", &second, [&] { return family.list.Add(object); }));
    // The guard has cleared the 77, so the failed registration leaves no usable handle behind.
    EXPECT_EQ(second, 0u);
    TPlxDBIErrorInfo info{};
    ASSERT_TRUE(PlxDBIGetLastError(&info));
    EXPECT_EQ(std::string(info.ClassName), "Zantor::ZantorInvalidHandleException");
    EXPECT_EQ(std::string(info.Message), "Invalid handle value");
    EXPECT_EQ(family.list.Count(), count);
    EXPECT_TRUE(family.use(handle));
    EXPECT_TRUE(family.destroy(handle));
    EXPECT_FALSE(family.list.Contains(handle));
    EXPECT_FALSE(family.use(handle));
  }
}

// Creators that fail before registering give the handle 0 and add nothing.
TEST(HandleListTest, ACreatorThatFailsGivesTheHandle0) {
  uint32_t local = 0;
  ASSERT_TRUE(PlxDBI_CreateLocalFileA(&local, "local"));
  const size_t count = DataObjectHandles().Count();
  // The first handle is a real server entry made from a local file, the second a number far beyond
  // it that is not registered. Both must fail alike, with the preset 77 cleared and the data
  // object count unchanged.
  for (const uint32_t server : {local, local + 1000000}) {
    uint32_t handle = 77;
    EXPECT_FALSE(PlxServer_CreateDataSet(server, &handle)) << server;
    EXPECT_EQ(handle, 0u);
    handle = 77;
    EXPECT_FALSE(PlxServer_CreateDataPacket(server, &handle)) << server;
    EXPECT_EQ(handle, 0u);
  }
  EXPECT_EQ(DataObjectHandles().Count(), count);
  EXPECT_TRUE(PlxServer_Destroy(local));
}

TEST(HandleListTest, ClearDropsEveryReference) {
  DBIHandleList list;
  std::atomic<int> destroyed{0};
  const uint32_t a = list.Add(new Counted(&destroyed));
  list.Add(new Counted(&destroyed));
  // A raised handle count does not protect the entry: Clear drops it whole, so both objects are
  // destroyed.
  list.AddHandleRef(a);
  list.Clear();
  EXPECT_EQ(destroyed.load(), 2);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
