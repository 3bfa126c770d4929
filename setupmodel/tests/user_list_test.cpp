#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_settings.h"
#include "setupmodel/users.h"
#include "user_test_support.h"

using namespace usertest;

namespace {

std::vector<int64_t> Ids(CUserList& list) {
  std::vector<int64_t> ids;
  list.ForEachUser([&](CGeneralUser& u) { ids.push_back(u.GetUserID()); });
  return ids;
}

CUser* NewOperator(CServerSetupObject* setup, int64_t id, const std::string& name) {
  TUserValues v = UserEntry(1, id, name);
  return new CUser(setup, v.UserID, v.Name, v.Password, v.Checksum, v.FullName, v.Description, 0, 1);
}

TEST(UserChecksum, IsMd5OfRightsLowerNameProfileAndPassword) {
  EXPECT_EQ(ComputeUserChecksum(-1, "Sysadmin", -1, PRESET_SYSADMIN_DIGEST), "3fb5849abccc485cee2e78278174cd32");
  // Any letter case of the name gives the same checksum; rights and password do not.
  EXPECT_EQ(ComputeUserChecksum(1, "OPERATOR", 0, kDigest), ComputeUserChecksum(1, "operator", 0, kDigest));
  const std::string base = ComputeUserChecksum(1, "op", 0, kDigest);
  EXPECT_NE(base, ComputeUserChecksum(3, "op", 0, kDigest));
  EXPECT_NE(base, ComputeUserChecksum(1, "op", 2, kDigest));
  EXPECT_NE(base, ComputeUserChecksum(1, "op", 0, "ffeeddccbbaa99887766554433221100"));
}

TEST(UserList, FreshSetupHoldsOnlyTheAdministrator) {
  CServerSetupObject setup;
  CUserList& users = setup.Users();
  ASSERT_EQ(users.Count(), 1);
  CSysAdmin* admin = users.GetSysAdmin();
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(admin->GetUserID(), 1);
  EXPECT_EQ(admin->GetName(), "Sysadmin");
  EXPECT_EQ(admin->GetAccessProfile(), -1);
  EXPECT_EQ(admin->GetRightProfileID(), -1);
  EXPECT_EQ(admin->GetPassword(), PRESET_SYSADMIN_DIGEST);
  EXPECT_EQ(admin->GetChecksum(), "3fb5849abccc485cee2e78278174cd32");
  EXPECT_TRUE(admin->IsChecksumValid());
  EXPECT_EQ(users.NextFreeID(), 2);
  EXPECT_EQ(users.FindByName("SYSADMIN"), admin);
  EXPECT_EQ(users.FindByID(1), admin);
}

TEST(UserList, AdministratorDigestComesFromTheServerSetting) {
  // Its own registry folder: other test processes read the setting at the same time.
  compat::testing::TempDir temp;
  compat::testing::ScopedEnv registry("HALCYRA_REGISTRY", temp / "registry");
  compat::RegistryKey key;
  ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, SERVER_REGISTRY_KEY, &key),
            compat::RegistryStatus::kOk);
  ASSERT_EQ(key.WriteString(SETTING_SYSADMIN_DIGEST, kDigest), compat::RegistryStatus::kOk);
  {
    CServerSetupObject setup;
    CSysAdmin* admin = setup.Users().GetSysAdmin();
    EXPECT_EQ(admin->GetPassword(), kDigest);
    EXPECT_EQ(admin->GetChecksum(), ComputeUserChecksum(-1, "sysadmin", -1, kDigest));
  }
  ASSERT_EQ(key.DeleteValue(SETTING_SYSADMIN_DIGEST), compat::RegistryStatus::kOk);
}

TEST(UserList, RefusesLowIdsAndRepeatedIdsOrNamesInAnyCase) {
  CServerSetupObject setup;
  CUserList& users = setup.Users();
  ASSERT_TRUE(users.AddUser(NewOperator(&setup, 5, "Admin"), true));
  struct Case {
    int64_t id;
    const char* name;
  };
  const Case refused[] = {{0, "zero"}, {1, "one"}, {-7, "negative"}, {static_cast<int64_t>(0x8000000000000002ULL), "neg"},
                          {5, "other"}, {6, "admin"}, {7, "ADMIN"}, {8, "sysadmin"}};
  for (const Case& c : refused) {
    CUser* user = NewOperator(&setup, c.id, c.name);
    EXPECT_FALSE(users.CanAddUser(user)) << c.id << " " << c.name;
    EXPECT_FALSE(users.AddUser(user, false)) << c.id << " " << c.name;
    user->Release();
  }
  EXPECT_EQ(users.Count(), 2);
}

TEST(UserList, SortsByIdWithTheHighWordSigned) {
  CServerSetupObject setup;
  CUserList& users = setup.Users();
  const int64_t high = int64_t{1} << 32;
  for (int64_t id : {int64_t{7}, high + 1, int64_t{3}, int64_t{5}})
    ASSERT_TRUE(users.AddUser(NewOperator(&setup, id, "u" + std::to_string(id)), true));
  EXPECT_EQ(Ids(users), (std::vector<int64_t>{1, 3, 5, 7, high + 1}));
  EXPECT_EQ(users.NextFreeID(), high + 2);
  EXPECT_EQ(users.IndexOfID(5), 2);
  EXPECT_EQ(users.IndexOfID(4), -1);
}

TEST(UserList, ThreeUsersAnswerByNameInAnyCaseAndRenameAndRemoveKeepTheIndex) {
  CServerSetupObject setup;
  CUserList& users = setup.Users();
  CUser* anna = NewOperator(&setup, 7, "Anna");
  CUser* bert = NewOperator(&setup, 3, "Bert");
  ASSERT_TRUE(users.AddUser(anna, true));
  ASSERT_TRUE(users.AddUser(bert, true));
  EXPECT_EQ(users.FindByName("SYSADMIN"), users.GetSysAdmin());
  EXPECT_EQ(users.FindByName("anna"), anna);
  EXPECT_EQ(users.FindByName("BERT"), bert);
  EXPECT_EQ(users.FindByName("Ann"), nullptr);
  EXPECT_EQ(users.IndexOfID(7), 2);

  // Renamed: found by the new name only; a name another user holds in any case is refused.
  ASSERT_TRUE(users.RenameUser(anna, "Carla"));
  EXPECT_EQ(anna->GetName(), "Carla");
  EXPECT_EQ(users.FindByName("anna"), nullptr);
  EXPECT_EQ(users.FindByName("CARLA"), anna);
  EXPECT_EQ(users.FindByID(7), anna);
  EXPECT_FALSE(users.RenameUser(anna, "bERT"));
  EXPECT_EQ(anna->GetName(), "Carla");
  EXPECT_EQ(users.FindByName("bert"), bert);
  EXPECT_TRUE(users.RenameUser(anna, "carla"));  // its own name in another case
  EXPECT_EQ(users.FindByName("Carla"), anna);
  CUser* stranger = NewOperator(&setup, 9, "Stranger");
  EXPECT_FALSE(users.RenameUser(stranger, "Other"));
  EXPECT_EQ(users.FindByName("Other"), nullptr);
  // The old name is free for a new user.
  CUser* newAnna = NewOperator(&setup, 8, "ANNA");
  EXPECT_TRUE(users.CanAddUser(newAnna));

  // Removed: found neither by name nor by id; both are free again.
  ASSERT_TRUE(users.RemoveUser(bert));
  EXPECT_EQ(users.FindByName("Bert"), nullptr);
  EXPECT_EQ(users.FindByID(3), nullptr);
  EXPECT_EQ(users.IndexOfID(3), -1);
  EXPECT_EQ(users.IndexOfID(7), 1);
  EXPECT_FALSE(users.RemoveUser(stranger));
  CUser* again = NewOperator(&setup, 3, "bert");
  EXPECT_TRUE(users.AddUser(again, true));
  EXPECT_EQ(users.FindByName("BERT"), again);

  // Emptied: nothing is found.
  EXPECT_EQ(users.Clear(), 3);
  EXPECT_EQ(users.FindByName("Carla"), nullptr);
  EXPECT_EQ(users.FindByID(1), nullptr);
  EXPECT_EQ(users.IndexOfID(3), -1);
  stranger->Release();
  newAnna->Release();
}

// A loaded list holds what adding its entries one by one gives: ids in order,
// each found by id, name and position.
TEST(UserList, LoadEndsAsAddingTheEntriesOneByOne) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& root = tree.Root();
  Key(root, "Clients");
  std::vector<TUserValues> entries;
  for (int i = 0; i < 60; ++i) {
    // Ids out of the entries' (name) order; every tenth entry repeats an id, every
    // fifteenth a name in another case.
    const int64_t id = i % 10 == 9 ? entries.back().UserID : 2 + (i * 37) % 101;
    const std::string name = i % 15 == 14 ? "N" + std::to_string(100 + i - 1) : "n" + std::to_string(100 + i);
    entries.push_back(UserEntry(1, id, name));
    entries.back().Write(Key(Key(root, "Users"), "entry" + std::to_string(100 + i)));
  }
  CServerSetupObject loaded;
  loaded.Load(root);
  CServerSetupObject added;
  for (const TUserValues& v : entries) {
    added.Users().AddUser(new CUser(&added, v.UserID, v.Name, v.Password, v.Checksum, v.FullName, v.Description, 0,
                                    v.AccessProfile),
                          true);
  }
  const std::vector<int64_t> ids = Ids(added.Users());
  EXPECT_EQ(Ids(loaded.Users()), ids);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(ids.size(), 1u + 60 - 8);  // entries 29 and 59 repeat both
  for (size_t i = 0; i < ids.size(); ++i) {
    CGeneralUser* user = loaded.Users().FindByID(ids[i]);
    ASSERT_NE(user, nullptr) << ids[i];
    EXPECT_EQ(loaded.Users().IndexOfID(ids[i]), static_cast<int32_t>(i));
    EXPECT_EQ(loaded.Users().FindByName(FoldedUserName(user->GetName())), user);
    EXPECT_EQ(user->GetName(), added.Users().FindByID(ids[i])->GetName());
  }
}

// Look-ups on one thread while another adds, renames and removes a user: each
// answer is the user as it stands under the list's lock, or none.
TEST(UserList, LookUpsWhileAnotherThreadChangesTheList) {
  CServerSetupObject setup;
  CUserList& users = setup.Users();
  std::atomic<bool> done{false};
  std::thread changer([&] {
    for (int round = 0; round < 2000; ++round) {
      CUser* user = NewOperator(&setup, 40, "Moving");
      user->AddRef();
      const bool changed = users.AddUser(user, true) && users.RenameUser(user, "Moved") && users.RemoveUser(user);
      user->Release();
      EXPECT_TRUE(changed) << "round " << round;
      if (!changed) break;
    }
    done = true;
  });
  while (!done) {
    CAutoLock<CUserList> lock(users);
    CGeneralUser* byId = users.FindByID(40);
    CGeneralUser* byOld = users.FindByName("moving");
    CGeneralUser* byNew = users.FindByName("MOVED");
    if (byId == nullptr) {
      EXPECT_EQ(byOld, nullptr);
      EXPECT_EQ(byNew, nullptr);
      EXPECT_EQ(users.IndexOfID(40), -1);
    } else {
      EXPECT_EQ(byOld != nullptr, byId->GetName() == "Moving");
      EXPECT_EQ(byNew != nullptr, byId->GetName() == "Moved");
      EXPECT_EQ(users.IndexOfID(40), 1);
    }
  }
  changer.join();
  EXPECT_EQ(users.Count(), 1);
  EXPECT_EQ(users.FindByID(40), nullptr);
}

TEST(UserList, InterfaceListHasNoAdministrator) {
  CUserList empty;
  EXPECT_EQ(empty.GetSysAdmin(), nullptr);
  EXPECT_EQ(empty.NextFreeID(), 1);
}

TEST(UserList, LoadsOperatorsAndVerifiesEachChecksum) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& root = tree.Root();
  Key(root, "Clients");
  PutUser(root, UserEntry(1, 10, "good"));
  TUserValues edited = UserEntry(1, 11, "edited", 1);
  edited.AccessProfile = 0x203;  // rights raised without a new checksum
  PutUser(root, edited);
  TUserValues badPassword = UserEntry(1, 12, "password");
  badPassword.Password = "ffeeddccbbaa99887766554433221100";
  PutUser(root, badPassword);
  PutUser(root, UserEntry(7, 13, "unknown-kind"));
  PutUser(root, UserEntry(1, 10, "repeated-id"));
  PutUser(root, UserEntry(1, 14, "GOOD2"));
  // Node names are unique in any case; the login names of two entries may still repeat.
  UserEntry(1, 15, "good2").Write(Key(Key(root, "Users"), "zz-other-node"));

  CServerSetupObject setup;
  setup.Load(root);
  CUserList& users = setup.Users();
  EXPECT_EQ(Ids(users), (std::vector<int64_t>{1, 10, 11, 12, 14}));
  EXPECT_TRUE(users.FindByID(10)->IsChecksumValid());
  EXPECT_FALSE(users.FindByID(11)->IsChecksumValid());
  EXPECT_EQ(users.FindByID(11)->GetAccessProfile(), 0x203);
  EXPECT_FALSE(users.FindByID(12)->IsChecksumValid());
  EXPECT_EQ(users.FindByName("Good2")->GetUserID(), 14);
}

TEST(UserList, UsersWithoutClientsNodeLoadNoUsers) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  PutUser(tree.Root(), UserEntry(1, 10, "op"));
  CServerSetupObject setup;
  setup.Load(tree.Root());
  EXPECT_EQ(Ids(setup.Users()), std::vector<int64_t>{1});
}

TEST(SysAdmin, StoredNodeReplacesDigestAndIsVerified) {
  struct Case {
    const char* name;
    std::string checksum;
    bool valid;
  };
  const Case cases[] = {
      {"matching", ComputeUserChecksum(-1, "sysadmin", -1, kDigest), true},
      {"other rights", ComputeUserChecksum(0x7fffffff, "sysadmin", -1, kDigest), false},
      {"other name", ComputeUserChecksum(-1, "admin", -1, kDigest), false},
  };
  for (const Case& c : cases) {
    TQsmRegistry tree(CServerSetupObject::kRootName);
    TQsmRegNode& node = Key(tree.Root(), "SysAdmin");
    node.WriteString("Password", kDigest);
    node.WriteString("Checksum", c.checksum);
    node.WriteString("Fullname", "Chief");
    CServerSetupObject setup;
    setup.Load(tree.Root());
    CSysAdmin* admin = setup.Users().GetSysAdmin();
    EXPECT_EQ(admin->GetPassword(), kDigest) << c.name;
    EXPECT_EQ(admin->IsChecksumValid(), c.valid) << c.name;
    EXPECT_EQ(admin->GetFullName(), "Chief") << c.name;
    EXPECT_EQ(admin->GetDescription(), "System Administrator") << c.name;
  }
}

TEST(SysAdmin, NodeWithoutChecksumLeavesTheDefault) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  Key(tree.Root(), "SysAdmin").WriteString("Password", kDigest);
  CServerSetupObject setup;
  setup.Load(tree.Root());
  EXPECT_EQ(setup.Users().GetSysAdmin()->GetPassword(), PRESET_SYSADMIN_DIGEST);
  EXPECT_TRUE(setup.Users().GetSysAdmin()->IsChecksumValid());
}

TEST(SysAdmin, NeedsASetup) {
  EXPECT_THROW(CSysAdmin(nullptr, kDigest), const char*);
}

TEST(SecondUsers, BindOnlyOtherOperatorsAndWriteBackUnbound) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& root = tree.Root();
  TQsmRegNode& clientNode = PutClient(root, 1, 50, "IO1");
  (void)clientNode;
  PutUser(root, UserEntry(1, 11, "partner"));
  TQsmRegNode& op = PutUser(root, UserEntry(1, 10, "op"));
  TQsmRegNode& second = Key(op, "SecondUsers");
  const int64_t ids[] = {11, 99, 50, 10, 11};
  for (int i = 0; i < 5; ++i) Key(second, std::to_string(i + 1)).WriteInt64("UserID", ids[i]);
  Key(second, "6").WriteBool("Richtig", true);  // no "UserID": skipped

  CServerSetupObject setup;
  setup.Load(root);
  auto* user = static_cast<CUser*>(setup.Users().FindByID(10));
  ASSERT_NE(user, nullptr);
  CSecondUserList& list = user->SecondUsers();
  ASSERT_EQ(list.Count(), 4);
  EXPECT_NE(list.FindByID(11)->GetUser(), nullptr);
  EXPECT_EQ(list.FindByID(99)->GetUser(), nullptr);
  EXPECT_EQ(list.FindByID(50)->GetUser(), nullptr);  // a client
  EXPECT_EQ(list.FindByID(10)->GetUser(), nullptr);  // the user itself
  EXPECT_EQ(list.FindByName("PARTNER"), list.FindByID(11));
  EXPECT_EQ(list.FindByName("IO1"), nullptr);

  TQsmRegistry out(CServerSetupObject::kRootName);
  setup.Save(out.Root());
  const TQsmRegNode* saved = out.OpenKeyPath("Users/op/SecondUsers");
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->ChildCount(), 4);
  const bool expected[] = {true, false, false, false};
  for (int i = 0; i < 4; ++i) {
    const TQsmRegNode* child = saved->OpenKey(std::to_string(i + 1));
    bool richtig = !expected[i];
    int64_t id = 0;
    ASSERT_TRUE(child->ReadBool("Richtig", richtig));
    ASSERT_TRUE(child->ReadInt64("UserID", id));
    EXPECT_EQ(richtig, expected[i]) << i;
    EXPECT_EQ(id, ids[i]);
  }
}

// The user dialog binds a user's second users on their own; the setup's list
// of users is then taken before the second-user list, as resolving and
// releasing the whole list take them (ThreadSanitizer reports a pair taken one
// after the other both ways).
TEST(SecondUsers, BindingOnItsOwnTakesTheSetupsUsersFirst) {
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& root = tree.Root();
  PutClient(root, 1, 50, "IO1");
  PutUser(root, UserEntry(1, 11, "partner"));
  TQsmRegNode& op = PutUser(root, UserEntry(1, 10, "op"));
  Key(Key(op, "SecondUsers"), "1").WriteInt64("UserID", 11);
  CServerSetupObject setup;
  setup.Load(root);  // resolves every user: the list, then each user's second users
  auto* user = static_cast<CUser*>(setup.Users().FindByID(10));
  ASSERT_NE(user, nullptr);
  CSecondUserList& seconds = user->SecondUsers();
  seconds.Unbind();
  ASSERT_EQ(seconds.FindByID(11)->GetUser(), nullptr);
  seconds.Bind(&setup);
  EXPECT_EQ(seconds.FindByID(11)->GetUser(), setup.Users().FindByID(11));
  setup.Users().ReleaseAll();
  EXPECT_EQ(seconds.FindByID(11)->GetUser(), nullptr);
}

TEST(UserRights, AccessBitsAnswerTheQueries) {
  CServerSetupObject setup;
  CUser* user = NewOperator(&setup, 5, "bits");
  user->SetAccessProfile(ACCESS_DATABASE | ACCESS_DIRECT_ACTIONS | ACCESS_ALARM_ACTIONS);
  EXPECT_TRUE(user->MayAccessDatabase());
  EXPECT_FALSE(user->MayControlDatabase());
  EXPECT_TRUE(user->MaySendDirectActions());
  EXPECT_FALSE(user->MaySendSpecialActions());
  EXPECT_TRUE(user->MaySendAlarmActions());
  EXPECT_FALSE(user->AccessFlag19());
  // Without a right profile every resource may be used.
  EXPECT_TRUE(user->MayUseVideoInput(42));
  user->Release();
}

}  // namespace
