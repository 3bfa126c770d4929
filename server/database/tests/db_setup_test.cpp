// The setup kept in the engine's registry area: stored after a create or into
// an area never written, read back with the engine's figures at later starts,
// and replaced by command 1 only with a complete tree that fits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/debug_out.h"
#include "compat/library_loader.h"
#include "server/server_options.h"
#include "server/setup_change.h"
#include "server/database/db_hack_object.h"
#include "server/database/db_setup_store.h"
#include "server/database/db_thread.h"
#include "server/database/tests/db_test_support.h"
#include "server/tests/test_output.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"

using dbtest::KeptMessages;
using dbtest::KeptSetups;
using dbtest::TempFolder;
using server_test::ConsoleCapture;

namespace {

// Writes at a byte offset, so the test pins the record's layout and not its field names. Nothing
// checks the bounds: offset + 4 must lie within DB_Infos.
void PutInt32(DB_Infos& info, size_t offset, int32_t value) { std::memcpy(reinterpret_cast<uint8_t*>(&info) + offset, &value, 4); }

TEST(DatabaseFigures, FromTheInformationRecord) {
  DB_Infos info{};
  PutInt32(info, 16, 33554432);
  PutInt32(info, 20, 4711);
  reinterpret_cast<uint8_t*>(&info)[28] = 1;
  PutInt32(info, 40, 8192);
  PutInt32(info, 44, 4096);
  PutInt32(info, 56, 1234);
  PutInt32(info, 104, 12999);
  TDatabaseFigures figures = DatabaseFiguresOf(info);
  // 8192 * 4096 bytes are 32 MB, and a fixed 32 is added on top, which gives 64.
  EXPECT_EQ(figures.DatabaseSize, 32 + 32);
  EXPECT_EQ(figures.DatabaseUsed, 1234);
  // 33554432 bytes are exactly 32 MB; the figure reported is one higher.
  EXPECT_EQ(figures.RegistrySize, 33);
  EXPECT_EQ(figures.RegistryUsed, 4711);
  EXPECT_TRUE(figures.DatabaseInRingMode);
  // The record holds thousandths of a percent, and the fraction is cut off, not rounded: 12999
  // gives 12.
  EXPECT_EQ(figures.AlarmRingPercent, 12);
  // 4096 MB: the product is taken in 64 bits.
  PutInt32(info, 40, 65536);
  // 65536 * 65536 is 4294967296, which would wrap to 0 in 32 bits and give a size of 32 in place
  // of 4128.
  PutInt32(info, 44, 65536);
  reinterpret_cast<uint8_t*>(&info)[28] = 0;
  figures = DatabaseFiguresOf(info);
  EXPECT_EQ(figures.DatabaseSize, 4096 + 32);
  EXPECT_FALSE(figures.DatabaseInRingMode);
}

// The marker tells later which tree came back. Without internals the tree has no Globals node at
// all, and a negative percent leaves AlarmRingPercent out.
std::unique_ptr<TQsmRegistry> Tree(bool internals, int32_t percent = -1) {
  auto tree = std::make_unique<TQsmRegistry>("Halcyra Parameters");
  tree->Root().OpenKey("Users", true)->WriteString("Marker", "stored");
  if (internals) {
    TQsmRegNode* node = tree->OpenKeyPath("Globals/Internals", true);
    node->WriteInt("PTZExclusiveInterval", 3);
    if (percent >= 0) node->WriteInt("AlarmRingPercent", percent);
  }
  return tree;
}

std::string Marker(const TQsmRegistry& tree) {
  std::string text;
  const TQsmRegNode* users = tree.Root().OpenKey("Users");
  return users != nullptr && users->ReadString("Marker", text, 100) ? text : "<none>";
}

// A file holding the .set stream of a tree.
int FileOf(const TQsmRegistry& tree, const std::string& path) {
  TRegMemoryStream stream;
  tree.Write(stream);
  // The tests use the same path again for each new setup, so the file is cut to zero length first;
  // otherwise the tail of a longer tree would stay behind a shorter one.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(write(fd, stream.Written().data(), stream.Written().size()),
            static_cast<ssize_t>(stream.Written().size()));
  // The descriptor is returned open and positioned behind the data just written, so a reader has
  // to go back to the start or read by position.
  return fd;
}

// Commands go straight into HandleMessage on the test's own thread, so each has its result when
// the call returns and no waiting is needed. The engine is stopped between commands only by an
// explicit DBMSG_STOP_DB.
class DBSetupTest : public ::testing::Test {
 protected:
  void SetUp() override { Bind(HALCYRA_ENGINE_DIR, CDBHackObject::kLibraryFile); }
  // The database thread over the engine library file in folder.
  void Bind(const char* folder, const char* file) {
    // The flag is global and outlives a test, so it is reset before the new database thread gets a
    // reference to it.
    g_DatabaseRunning = false;
    // The folder has to be set before the binding is made, because the binding is given only a
    // file name. TempFolder's destructor unsets it again.
    setenv("HALCYRA_LIB_DIR", folder, 1);
    binding_ = std::make_unique<CDBHackObject>(reinterpret_cast<int32_t*>(&g_DatabaseBusy), file);
    globals_.m_dispatchObject = new KeptMessages(globals_);
    setups_ = new KeptSetups(globals_);
    globals_.m_setupHandler = setups_;
    thread_ = new CDBThread(globals_, g_DatabaseRunning, *binding_, g_DatabaseBusy, g_DatabaseLostActions);
    // This is only a name so far: CDBCreateDB makes the folder, and a test that goes round that
    // command has to make it itself.
    directory_ = folder_.Path() + "/db";
  }
  void TearDown() override {
    // A test may end with the engine stopped or never started, so the flag decides. The stop must
    // come before ReleaseOwner, since Run still needs thread_.
    if (g_DatabaseRunning.load()) Run(new CDBPlainCommand(DBMSG_STOP_DB, false));
    thread_->ReleaseOwner();
    g_DatabaseRunning = false;
  }

  // Takes over the caller's reference. The result is read before Release, which may destroy the
  // message.
  int32_t Run(CDBMessage* message) {
    thread_->HandleMessage(message);
    const int32_t result = message->GetResult();
    message->Release();
    return result;
  }
  // Stops and starts over the same folder, so that the start has to deal with the setup stored
  // there. Only the start's result is returned; a failed stop is reported as a test failure.
  int32_t Restart() {
    EXPECT_EQ(Run(new CDBPlainCommand(DBMSG_STOP_DB, false)), 0);
    return Run(new CDBStartDB(directory_, false));
  }
  int32_t NewRegistry(const TQsmRegistry& tree) {
    return Run(new CDBNewRegistry(FileOf(tree, folder_.Path() + "/new.set"), false));
  }
  // What became of the setup; applied: whether it came into force (false when not handed over).
  TSetupStore NewRegistryOutcome(const TQsmRegistry& tree, bool* applied = nullptr) {
    auto* message = new CDBNewRegistry(FileOf(tree, folder_.Path() + "/new.set"), false);
    // With this reference the test holds two, and the two Releases below match them. Outcome and
    // Applied have to be read before those.
    message->AddRef();
    thread_->HandleMessage(message);
    const TSetupStore outcome = message->Outcome.load();
    // Applied is looked at only when the outcome is kInForce; for the other outcomes the short
    // circuit writes false, which also overwrites a true left from an earlier call.
    if (applied != nullptr) *applied = outcome == TSetupStore::kInForce && WaitUntilInForce(message->Applied, 0);
    message->Release();
    message->Release();
    return outcome;
  }
  // The value is in thousandths of a percent, so a setup with 25 reads as 25000. The engine must
  // be running for GetInfo to succeed.
  int32_t AlarmSpace() {
    DB_Infos info{};
    int32_t result = 0;
    EXPECT_TRUE(thread_->GetInfo(info, result));
    return info.AlarmSpaceRelation;
  }

  // Declared first, so it is built before globals_ and destroyed after the binding: the temporary
  // registry folder is there in time and the files outlast the engine's library.
  TempFolder folder_;
  TaviServerGlobalVars globals_;
  // The handler that globals_ also points to, kept under its full type so that tests can reach
  // Current, Handed and Pending.
  KeptSetups* setups_ = nullptr;
  std::unique_ptr<CDBHackObject> binding_;
  // Uses *binding_ by reference, so TearDown gives it up before the members are destroyed.
  CDBThread* thread_ = nullptr;
  std::string directory_;
};

TEST_F(DBSetupTest, CreatedDatabaseStoresTheSetupAndLaterStartsReadIt) {
  ConsoleCapture console;
  DebugOutLevelMask = 0xFF;  // the figures and node lines are general output
  setups_->Current = Tree(true, 25);
  ASSERT_EQ(Run(new CDBCreateDB(directory_, 64, true, false)), 0);
  ASSERT_EQ(Run(new CDBStartDB(directory_, false)), 0);
  EXPECT_NE(console.Text().find("Storing the settings...\n"), std::string::npos);
  EXPECT_NE(console.Text().find("Storing the settings: Ok!\n"), std::string::npos);
  EXPECT_NE(console.Text().find("Setting DB internals from the registry (alarm space: 25)..."), std::string::npos);
  EXPECT_EQ(AlarmSpace(), 25000);
  EXPECT_TRUE(setups_->Handed.empty()) << "the stored setup is the current one";

  // This tree has no AlarmRingPercent, so the 25 found below cannot come from it. It also differs
  // from the stored one, which is what makes the start hand the stored setup over.
  setups_->Current = Tree(true);
  ASSERT_EQ(Restart(), 0);
  EXPECT_NE(console.Text().find("Reading the settings: Ok!"), std::string::npos);
  EXPECT_NE(console.Text().find("Rewriting DB internal settings into the registry..."), std::string::npos);
  EXPECT_NE(console.Text().find("DB size: 32, registry: 15, ring: 1, alarm space: 25\n"), std::string::npos);
  ASSERT_EQ(setups_->Handed.size(), 1u);
  const TQsmRegistry& read = *setups_->Handed[0];
  EXPECT_EQ(Marker(read), "stored");
  const TQsmRegNode* internals = read.OpenKeyPath("Globals/Internals");
  ASSERT_NE(internals, nullptr);
  int32_t value = 0;
  bool ring = false;
  // The tree gets adjusted figures, the log line the plain ones: 32 in the log becomes 32 + 32 =
  // 64 here, and registry 15 becomes 16.
  EXPECT_TRUE(internals->ReadInt("DatabaseSize", value) && value == 64);
  EXPECT_TRUE(internals->ReadInt("RegistrySize", value) && value == 16);
  EXPECT_TRUE(internals->ReadInt("AlarmRingPercent", value) && value == 25);
  EXPECT_TRUE(internals->ReadInt("PTZExclusiveInterval", value) && value == 3);
  // The fill levels depend on what the engine has written, so only their presence is checked.
  EXPECT_TRUE(internals->ReadInt("DatabaseUsed", value));
  EXPECT_TRUE(internals->ReadInt("RegistryUsed", value));
  EXPECT_TRUE(internals->ReadBool("DatabaseInRingMode", ring) && ring);
}

TEST_F(DBSetupTest, TreeWithoutInternalsStoresAndReadsWithOneLineEach) {
  ConsoleCapture console;
  DebugOutLevelMask = 0xFF;  // the figures and node lines are general output
  setups_->Current = Tree(false);
  ASSERT_EQ(Run(new CDBCreateDB(directory_, 64, false, false)), 0);
  ASSERT_EQ(Run(new CDBStartDB(directory_, false)), 0);
  // An empty tree differs from the stored one, so the restart has a reason to hand the stored
  // setup over.
  setups_->Current = std::make_unique<TQsmRegistry>("Halcyra Parameters");
  ASSERT_EQ(Restart(), 0);
  const std::string text = console.Text();
  EXPECT_NE(text.find("Cannot open node for DB internal settings...\n"), std::string::npos);
  EXPECT_NE(text.find("Cannot open node for rewriting DB internal settings...\n"), std::string::npos);
  EXPECT_EQ(text.find("Setting DB internals"), std::string::npos);
  EXPECT_EQ(text.find("Rewriting DB internal settings into"), std::string::npos);
  ASSERT_EQ(setups_->Handed.size(), 1u);
  EXPECT_EQ(Marker(*setups_->Handed[0]), "stored");
  // Reading must not create the missing node: the tree comes back as it was stored.
  EXPECT_EQ(setups_->Handed[0]->OpenKeyPath("Globals"), nullptr);
}

TEST_F(DBSetupTest, AreaNeverWrittenCountsAsNew) {
  ConsoleCapture console;
  DebugOutLevelMask = 0xFF;  // the figures and node lines are general output
  setups_->Current = Tree(true);
  ASSERT_EQ(mkdir(directory_.c_str(), 0700), 0);
  int32_t error = 0;
  // The engine creates the file directly, without CDBCreateDB, so the start can tell only from the
  // area itself that no setup was stored. 33554432 bytes are the 32 MB that a size of 64 gives in
  // the command.
  ASSERT_TRUE(binding_->DB_Create(DatabaseFilePath(directory_).c_str(), 33554432, false, &error));
  ASSERT_EQ(Run(new CDBStartDB(directory_, false)), 0);
  EXPECT_NE(console.Text().find("Storing the settings: Ok!"), std::string::npos);
  EXPECT_EQ(console.Text().find("Reading the settings"), std::string::npos);
  // The engine restarts under the setup it holds: nothing is handed over.
  ASSERT_EQ(Restart(), 0);
  EXPECT_NE(console.Text().find("Reading the settings: Ok!"), std::string::npos);
  EXPECT_TRUE(setups_->Handed.empty());
  // Under another running setup the stored one is handed over.
  setups_->Current = std::make_unique<TQsmRegistry>("Halcyra Parameters");
  ASSERT_EQ(Restart(), 0);
  ASSERT_EQ(setups_->Handed.size(), 1u);
  EXPECT_EQ(Marker(*setups_->Handed[0]), "stored");
}

TEST_F(DBSetupTest, NewRegistryStoresOnlyCompleteTreesThatFit) {
  ConsoleCapture console;
  DebugOutLevelMask = 0xFF;  // the figures and node lines are general output
  setups_->Current = Tree(true);
  ASSERT_EQ(Run(new CDBCreateDB(directory_, 64, false, false)), 0);
  ASSERT_EQ(Run(new CDBStartDB(directory_, false)), 0);

  auto next = Tree(true, 30);
  next->Root().OpenKey("Users", true)->WriteString("Marker", "next");
  EXPECT_EQ(NewRegistry(*next), 0);
  EXPECT_NE(console.Text().find("Storing new registry in the database: Ok!"), std::string::npos);
  // The store at the first start handed nothing over, so this one entry comes from the new
  // registry.
  ASSERT_EQ(setups_->Handed.size(), 1u);
  EXPECT_EQ(Marker(*setups_->Handed[0]), "next");
  // The new percentage reaches the engine at once, without a restart: 30 * 1000.
  EXPECT_EQ(AlarmSpace(), 30000);

  // A root of another name: refused before anything is stored.
  TQsmRegistry other("Other Parameters");
  EXPECT_EQ(NewRegistry(other), 401);
  EXPECT_NE(console.Text().find("Storing new registry in the database failed: registry file corrupt!"),
            std::string::npos);
  // Larger than the setup area: refused before the area is opened.
  auto big = Tree(true);
  const std::string blob(60000, 'x');
  TQsmRegNode* blobs = big->Root().OpenKey("Blobs", true);
  // 300 values of 60000 bytes make 18000000 bytes, more than the 16 MB (16777216 bytes) that a
  // database of this size reports for its registry. Each value needs its own name, or it would
  // replace the one before.
  for (int i = 0; i < 300; ++i) blobs->WriteBytes("Blob" + std::to_string(i), blob.data(), blob.size());
  EXPECT_EQ(NewRegistry(*big), 401);
  EXPECT_NE(console.Text().find("Storing new registry in the database failed: registry failure!"),
            std::string::npos);
  EXPECT_EQ(setups_->Handed.size(), 1u) << "no refused tree reaches the setup handler";

  // This tree is marked "stored", so finding "next" after the restart proves that the database
  // kept the last accepted setup through both refusals.
  setups_->Current = Tree(false);
  ASSERT_EQ(Restart(), 0);
  ASSERT_EQ(setups_->Handed.size(), 2u);
  EXPECT_EQ(Marker(*setups_->Handed[1]), "next");
}

// Only a setup that is checked, stored and handed over is told to be in force;
// one refused or not stored leaves the stored and the running setup alone.
TEST_F(DBSetupTest, NewRegistrySaysWhatBecameOfTheSetup) {
  ConsoleCapture console;
  setups_->Current = Tree(true);
  ASSERT_EQ(Run(new CDBCreateDB(directory_, 64, false, false)), 0);
  ASSERT_EQ(Run(new CDBStartDB(directory_, false)), 0);
  auto first = Tree(true);
  first->Root().OpenKey("Users", true)->WriteString("Marker", "first");
  // The 35 occurs in no other tree of this test, so an alarm space of 35000 could only come from
  // this setup.
  auto second = Tree(true, 35);
  second->Root().OpenKey("Users", true)->WriteString("Marker", "second");
  const TQsmRegistry other("Other Parameters");

  bool applied = false;
  EXPECT_EQ(NewRegistryOutcome(*first, &applied), TSetupStore::kInForce);
  EXPECT_TRUE(applied);
  // The root's name is checked before anything is stored. The applied flag is still true from the
  // call before, so false here has been written by this one.
  EXPECT_EQ(NewRegistryOutcome(other, &applied), TSetupStore::kRefused);
  EXPECT_FALSE(applied);
  // While an update is pending the tree is neither stored nor handed over, though it is valid in
  // itself.
  setups_->Pending = true;
  EXPECT_EQ(NewRegistryOutcome(*second, &applied), TSetupStore::kPending);
  EXPECT_FALSE(applied);
  EXPECT_NE(console.Text().find("Storing new registry in the database failed: setup update pending!"),
            std::string::npos);
  EXPECT_NE(AlarmSpace(), 35000) << "a setup not stored hands the engine nothing";
  setups_->Pending = false;
  ASSERT_EQ(setups_->Handed.size(), 1u);
  EXPECT_EQ(Marker(*setups_->Handed[0]), "first");

  // The stored setup is the one in force.
  setups_->Current = Tree(false);
  // Had the pending setup been written in spite of its outcome, the restart would hand over
  // "second".
  ASSERT_EQ(Restart(), 0);
  ASSERT_EQ(setups_->Handed.size(), 2u);
  EXPECT_EQ(Marker(*setups_->Handed[1]), "first");
}

// Over an engine whose commits and stop fail at the test's word.
class DBFailingEngineTest : public DBSetupTest {
 protected:
  // Replaces the base SetUp and does not call it, because Bind must run once, with the failing
  // library. The switches fetched here must belong to the same loaded library that the binding
  // uses, or they would have no effect on it.
  void SetUp() override {
    g_DatabaseNotClosedCleanly = false;
    Bind(HALCYRA_FAILING_DIR, "libTaviDBFailing.so");
    void* module = compat::LoadLibrary("libTaviDBFailing.so");
    // The compiler cannot check these casts: the signatures have to be kept equal to the library's
    // functions by hand.
    set_ = reinterpret_cast<void (*)(bool, int)>(compat::LibrarySymbol(module, "Failing_Set"));
    stored_ = reinterpret_cast<const char* (*)()>(compat::LibrarySymbol(module, "Failing_Stored"));
    alarm_space_ = reinterpret_cast<int32_t (*)()>(compat::LibrarySymbol(module, "Failing_AlarmSpace"));
    // The library's state outlives a test, so it is reset before each one.
    reinterpret_cast<void (*)()>(compat::LibrarySymbol(module, "Failing_Reset"))();
  }
  void TearDown() override {
    // Failures are switched off first, since the base TearDown may still have to stop the engine.
    set_(true, 0);
    DBSetupTest::TearDown();
    g_DatabaseNotClosedCleanly = false;
  }

  // The first argument says whether commits succeed, the second is the errno with which a stop
  // fails, 0 for a stop that works.
  void (*set_)(bool, int) = nullptr;
  const char* (*stored_)() = nullptr;
  int32_t (*alarm_space_)() = nullptr;
};

TEST_F(DBFailingEngineTest, AStoreWhoseCommitFailsIsNotPutInForce) {
  ConsoleCapture console;
  ASSERT_NE(set_, nullptr);
  set_(false, 0);
  setups_->Current = Tree(true, 20);
  // A database without a stored setup gets the running one: the commit fails.
  EXPECT_EQ(Run(new CDBStartDB(directory_, false)), 401);
  EXPECT_NE(console.Text().find("Storing the settings failed (reason: 401)!"), std::string::npos);
  EXPECT_EQ(console.Text().find("Storing the settings: Ok!"), std::string::npos);

  auto next = Tree(true, 30);
  next->Root().OpenKey("Users", true)->WriteString("Marker", "next");
  // The start returned 401 but left the engine running: otherwise the outcome would come with "DBE
  // not started!" and not with a registry failure.
  EXPECT_EQ(NewRegistryOutcome(*next), TSetupStore::kNotStored);
  const std::string text = console.Text();
  EXPECT_NE(text.find("The setup was not committed to the database"), std::string::npos);
  EXPECT_NE(text.find("Storing new registry in the database failed: registry failure!"), std::string::npos);
  EXPECT_EQ(text.find("Storing new registry in the database: Ok!"), std::string::npos);
  EXPECT_TRUE(setups_->Handed.empty()) << "nothing that failed to store is put in force";
  EXPECT_EQ(stored_(), nullptr);
  EXPECT_EQ(alarm_space_(), -1) << "nor does its alarm space reach the engine";

  // The same tree is sent again with only the commit switched on, so the failure above was due to
  // the commit and not to the tree.
  set_(true, 0);
  EXPECT_EQ(NewRegistryOutcome(*next), TSetupStore::kInForce);
  ASSERT_EQ(setups_->Handed.size(), 1u);
  EXPECT_EQ(Marker(*setups_->Handed[0]), "next");
  EXPECT_EQ(alarm_space_(), 30000);
}

TEST_F(DBFailingEngineTest, AStopThatCouldNotWriteBackSaysWhyAndMarksTheDatabase) {
  ConsoleCapture console;
  setups_->Current = Tree(true);
  struct Case {
    int error;
    int32_t result;
    const char* line;
    bool unclean;
  };
  // The clean stop has to come first: the console text piles up over both rounds, and the last
  // check looks for an Ok behind the failure. The failed stop returns 22, not ENOSPC itself; the
  // errno appears only as text.
  for (const Case& c : {Case{0, 0, "Stopping the DBE: Ok!\n", false},
                        Case{ENOSPC, 22, "### ERROR: Stopping the DBE failed: No space left on device!\n", true}}) {
    ASSERT_EQ(Run(new CDBStartDB(directory_, false)), 0);
    // Set after the start, so that only the stop meets the error.
    set_(true, c.error);
    EXPECT_EQ(Run(new CDBPlainCommand(DBMSG_STOP_DB, false)), c.result);
    EXPECT_NE(console.Text().find(c.line), std::string::npos) << console.Text();
    EXPECT_EQ(g_DatabaseNotClosedCleanly.load(), c.unclean);
    EXPECT_FALSE(g_DatabaseRunning.load()) << "the engine is gone either way";
  }
  // The search begins at the failure line, because the Ok of the first round stands before it in
  // the same text.
  EXPECT_EQ(console.Text().find("Stopping the DBE: Ok!\n", console.Text().find("failed: No space")),
            std::string::npos);
}

TEST_F(DBSetupTest, CommandsNeedTheEngine) {
  ConsoleCapture console;
  DebugOutLevelMask = 0xFF;  // the figures and node lines are general output
  EXPECT_EQ(NewRegistry(*Tree(true)), 952);
  EXPECT_NE(console.Text().find("Storing new registry in the database failed: DBE not started!"), std::string::npos);
  TQsmRegistry* tree = nullptr;
  // The command above refuses with 952 before it gets as far as the store; called directly, the
  // store's functions report 401 themselves and leave the tree pointer null.
  EXPECT_EQ(thread_->ReadSetupFromDatabase(tree), 401) << "no database is open";
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(thread_->StoreSetupInDatabase(nullptr), 401);
}

}  // namespace
