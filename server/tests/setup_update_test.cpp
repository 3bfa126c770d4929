// The setup update thread with the real setup handler: users carried over to
// the new setup, clients told that the setup changed, users that lost their
// place disconnected, the old setup freed with its last connection, and a
// second setup refused while one is pending.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "messages/command_message.h"
#include "base/md5.h"
#include "server/global_vars.h"
#include "server/session_users.h"
#include "server/setup_change.h"
#include "server/setup_handler_object.h"
#include "setupmodel/setup_handler.h"
#include "setupmodel/login_user.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"
#include "server/tests/test_helpers.h"

using TaviAPI_Namespace::CCommandMessage;
using TaviAPI_Namespace::COMMAND_DISCONNECT;
using TaviAPI_Namespace::COMMAND_SETUP_CHANGED;
using TaviAPI_Namespace::CTaviMessage;

using server_test::Digest;
using server_test::WaitUntil;

namespace {

CUser* Operator(CServerSetupObject* setup, int64_t id, const char* name) {
  const std::string password = Digest(name);
  const std::string checksum = ComputeUserChecksum(0x1, name, 0, password);
  return new CUser(setup, id, name, password, checksum, name, "", 0, 0x1);
}

// A tree of the default setup with the given operators and (unless told
// otherwise) a right profile 5.
TQsmRegistry* TreeWith(std::initializer_list<std::pair<int64_t, const char*>> operators, bool with_night = true) {
  CServerServerSetup setup;
  for (const auto& [id, name] : operators) setup.Users().AddUser(Operator(&setup, id, name), true);
  if (with_night) {
    auto* night = new CRightProfile(&setup.ServerInterface(), 5, "night", "", true);
    if (!setup.RightProfiles().Add(night)) night->Release();
  }
  auto* tree = new TQsmRegistry(CServerSetupObject::kRootName);
  setup.SaveToTree(*tree);
  return tree;
}

// The command type of the next message in a connection's queue, or -1.
int32_t NextCommand(CSocketThreadInfoBlock& block) {
  CBlockMessageQueue& queue = block.GetQueue();
  queue.SetWaitTimeout(100);
  CTaviMessage* message = nullptr;
  int64_t recipient = 0;
  if (!queue.WaitForMessage(message, recipient)) return -1;
  auto* command = dynamic_cast<CCommandMessage*>(message);
  const int32_t type = command != nullptr ? command->GetCommand() : -2;
  message->Release();
  return type;
}

class SetupUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_handler = new CServerSetupHandlerObject(m_globals);
    m_globals.m_setupHandler = m_handler;
  }
  void TearDown() override {
    int32_t state = 0;
    EXPECT_TRUE(m_handler->Stop(4000, state));
  }

  // Applies a tree and waits until the update thread is idle again.
  bool Apply(TQsmRegistry* tree) {
    const int32_t before = m_handler->GetUpdateThread().GetUpdateCount();
    if (!m_globals.SetNewSetup(tree)) return false;
    // The count rises inside the update; the thread takes the next setup only
    // once it is no longer busy.
    return WaitUntil([&] {
      return m_handler->GetUpdateThread().GetUpdateCount() > before && !m_handler->IsSetupUpdatePending();
    });
  }

  // Logs a user of the current setup in through one connection, as the login does.
  CSocketThreadInfoBlock* LogIn(const char* name) {
    CGeneralUser* user = m_globals.FindUser(name);
    if (user == nullptr) return nullptr;
    auto* block = new CSocketThreadInfoBlock(7, 1, "", "127.0.0.1", user);
    block->SetSetupGeneration(m_globals.AcquireSetupGeneration());
    user->AddInfoBlock(block);
    user->Release();
    return block;
  }

  // Ends a connection as the session does.
  static void LogOut(CSocketThreadInfoBlock* block) {
    block->DetachFromUser();
    block->Release();
  }

  TaviServerGlobalVars m_globals;
  CServerSetupHandlerObject* m_handler = nullptr;
};

TEST_F(SetupUpdateTest, AnOperatorKeepsItsConnectionAndIsToldThatTheSetupChanged) {
  ASSERT_TRUE(Apply(TreeWith({{10, "alice"}})));
  CSocketThreadInfoBlock* block = LogIn("alice");
  ASSERT_NE(block, nullptr);
  CGeneralUser* before = block->AcquireUser();

  ASSERT_TRUE(Apply(TreeWith({{10, "Alice"}, {11, "bob"}})));

  CGeneralUser* after = block->AcquireUser();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "the connection refers to the user object of the new setup";
  EXPECT_EQ(after->GetInfoBlockCount(), 1);
  EXPECT_EQ(before->GetInfoBlockCount(), 0);
  EXPECT_EQ(NextCommand(*block), COMMAND_SETUP_CHANGED);
  EXPECT_EQ(NextCommand(*block), -1) << "one notice only";
  CGeneralUser* found = m_globals.FindUser("alice");
  EXPECT_EQ(found, after);
  found->Release();
  after->Release();
  before->Release();
  LogOut(block);
}

TEST_F(SetupUpdateTest, AnActivatedRightProfileIsFoundAgainInTheNewSetup) {
  ASSERT_TRUE(Apply(TreeWith({{10, "alice"}})));
  CSocketThreadInfoBlock* block = LogIn("alice");
  ASSERT_NE(block, nullptr);
  CGeneralUser* before = block->AcquireUser();
  CRightProfile* night = m_globals.GetSetup()->RightProfiles().Find(5);
  ASSERT_NE(night, nullptr);
  before->SetActiveRightProfile(night);

  ASSERT_TRUE(Apply(TreeWith({{10, "alice"}})));

  CGeneralUser* after = block->AcquireUser();
  ASSERT_NE(after, before);
  ASSERT_NE(after->GetActiveRightProfile(), nullptr);
  EXPECT_NE(after->GetActiveRightProfile(), night) << "the new setup's profile, not the old one";
  EXPECT_EQ(after->GetActiveRightProfile(), m_globals.GetSetup()->RightProfiles().Find(5));
  after->Release();
  before->Release();
  LogOut(block);
}

TEST_F(SetupUpdateTest, AnActivatedRightProfileThatVanishedFallsBackToTheConfiguredOne) {
  ASSERT_TRUE(Apply(TreeWith({{10, "alice"}})));
  CSocketThreadInfoBlock* block = LogIn("alice");
  ASSERT_NE(block, nullptr);
  CGeneralUser* before = block->AcquireUser();
  before->SetActiveRightProfile(m_globals.GetSetup()->RightProfiles().Find(5));
  ASSERT_NE(before->GetActiveRightProfile(), before->GetConfiguredRightProfile());

  ASSERT_TRUE(Apply(TreeWith({{10, "alice"}}, false)));

  CGeneralUser* after = block->AcquireUser();
  ASSERT_NE(after, before);
  EXPECT_EQ(after->GetActiveRightProfile(), after->GetConfiguredRightProfile());
  EXPECT_EQ(m_globals.GetSetup()->RightProfiles().Find(5), nullptr);
  after->Release();
  before->Release();
  LogOut(block);
}

TEST_F(SetupUpdateTest, AnOperatorThatLeftTheSetupIsDisconnected) {
  ASSERT_TRUE(Apply(TreeWith({{10, "alice"}, {11, "bob"}})));
  CSocketThreadInfoBlock* alice = LogIn("alice");
  CSocketThreadInfoBlock* bob = LogIn("bob");
  ASSERT_NE(alice, nullptr);
  ASSERT_NE(bob, nullptr);

  ASSERT_TRUE(Apply(TreeWith({{11, "bob"}})));

  EXPECT_FALSE(alice->HasUser());
  EXPECT_EQ(NextCommand(*alice), COMMAND_DISCONNECT);
  EXPECT_TRUE(bob->HasUser());
  EXPECT_EQ(NextCommand(*bob), COMMAND_SETUP_CHANGED);
  LogOut(alice);
  LogOut(bob);
}

TEST_F(SetupUpdateTest, TheOldSetupLivesUntilItsLastConnectionLetsGo) {
  ASSERT_TRUE(Apply(TreeWith({{10, "alice"}})));
  const int32_t generations = CSetupGeneration::LiveCount();
  CSocketThreadInfoBlock* alice = LogIn("alice");
  ASSERT_NE(alice, nullptr);

  // alice leaves the setup: her connection still holds a user of the old one.
  ASSERT_TRUE(Apply(TreeWith({{11, "bob"}})));
  EXPECT_EQ(CSetupGeneration::LiveCount(), generations + 1) << "old setup kept while referred to";

  LogOut(alice);
  EXPECT_EQ(CSetupGeneration::LiveCount(), generations) << "old setup freed with its last connection";

  // Without connections the old setup goes at once.
  ASSERT_TRUE(Apply(TreeWith({{12, "carol"}})));
  EXPECT_EQ(CSetupGeneration::LiveCount(), generations);
}

TEST_F(SetupUpdateTest, ASecondSetupIsRefusedWhileOneIsPending) {
  // Hold the setup lock shared, so that the first update waits for it.
  m_globals.GetSetupLock().LockShared();
  ASSERT_TRUE(m_globals.SetNewSetup(TreeWith({{10, "alice"}})));
  EXPECT_TRUE(m_globals.IsSetupUpdatePending());
  EXPECT_FALSE(m_globals.SetNewSetup(TreeWith({{11, "bob"}}))) << "refused, not taken and lost";
  m_globals.GetSetupLock().UnlockShared();
  ASSERT_TRUE(WaitUntil([&] { return !m_globals.IsSetupUpdatePending(); }));

  CGeneralUser* alice = m_globals.FindUser("alice");
  CGeneralUser* bob = m_globals.FindUser("bob");
  EXPECT_NE(alice, nullptr) << "the first setup was applied";
  EXPECT_EQ(bob, nullptr);
  if (alice != nullptr) alice->Release();
}

// A handed-over setup tells when it is in force, by then the thread takes the
// next one; one refused as pending tells that it never came into force.
TEST_F(SetupUpdateTest, AHandedOverSetupTellsWhenItIsInForce) {
  m_globals.GetSetupLock().LockShared();
  std::unique_ptr<NewSetupInfo> first = m_globals.BuildNewSetup(TreeWith({{10, "alice"}}));
  ASSERT_NE(first, nullptr);
  std::future<bool> applied = first->Applied.get_future();
  ASSERT_TRUE(m_globals.HandOverNewSetup(std::move(first)));
  std::unique_ptr<NewSetupInfo> second = m_globals.BuildNewSetup(TreeWith({{11, "bob"}}));
  ASSERT_NE(second, nullptr);
  std::future<bool> refused = second->Applied.get_future();
  EXPECT_FALSE(m_globals.HandOverNewSetup(std::move(second)));
  EXPECT_FALSE(WaitUntilInForce(refused, 0));
  // The update waits for the setup lock: not in force yet.
  EXPECT_EQ(applied.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  m_globals.GetSetupLock().UnlockShared();

  ASSERT_TRUE(WaitUntilInForce(applied));
  EXPECT_FALSE(m_globals.IsSetupUpdatePending());
  CGeneralUser* alice = m_globals.FindUser("alice");
  EXPECT_NE(alice, nullptr);
  if (alice != nullptr) alice->Release();
  EXPECT_EQ(m_globals.BuildNewSetup(nullptr), nullptr);
}

}  // namespace
