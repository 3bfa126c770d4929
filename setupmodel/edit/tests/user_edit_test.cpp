// The user edits: the password's digest with a check value, the right
// profile with its object, and the second-user entries.
#include "setupmodel/edit/user_edit.h"

#include <gtest/gtest.h>

#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"

namespace {

class UserEdit : public ::testing::Test {
 protected:
  CUser* Add(int64_t id, const char* name, int32_t rights = 0) {
    auto* user = new CUser(&setup, id, name, "", "", "", "", 0, rights);
    EXPECT_TRUE(setup.Users().AddUser(user, true));
    return user;
  }
  CServerSetupObject setup;
};

TEST_F(UserEdit, PasswordIsStoredAsItsDigestWithAValidCheckValue) {
  CUser* anna = Add(20, "Anna", 1026);
  TUserEdit::SetPassword(*anna, "secret");
  EXPECT_EQ(anna->GetPassword(), "5ebe2294ecd0e0f08eab7690d2a6ee69");
  EXPECT_EQ(anna->GetChecksum(), ComputeUserChecksum(1026, "anna", 0, "5ebe2294ecd0e0f08eab7690d2a6ee69"));
  EXPECT_TRUE(anna->IsChecksumValid());
  EXPECT_TRUE(anna->VerifyChecksum());
  // The edit's bytes: a text outside ASCII is digested as its UTF-8.
  EXPECT_EQ(TUserEdit::PasswordDigest("\xC3\xA4"), "8419b71c87a225a2c70b50486fbee545");
}

TEST_F(UserEdit, RightProfileTakesTheObjectOfItsIdOrNone) {
  auto* profile = new CRightProfile(&setup.ServerInterface(), 7, "Guards", "", true);
  ASSERT_TRUE(setup.RightProfiles().Add(profile));
  CUser* anna = Add(20, "Anna");
  const struct {
    int32_t Id;
    CRightProfile* Object;
  } cases[] = {{7, profile}, {9, nullptr}, {0, nullptr}, {7, profile}};
  for (const auto& c : cases) {
    TUserEdit::SetRightProfile(*anna, c.Id);
    EXPECT_EQ(anna->GetRightProfileID(), c.Id);
    EXPECT_EQ(anna->GetConfiguredRightProfile(), c.Object) << c.Id;
    EXPECT_EQ(anna->GetActiveRightProfile(), c.Object) << c.Id;
  }
}

TEST_F(UserEdit, SecondUsersAreAddedRemovedByUserAndDropped) {
  CUser* anna = Add(20, "Anna");
  CUser* bob = Add(21, "Bob");
  CUser* carl = Add(22, "Carl");
  CSecondUserList& list = anna->SecondUsers();
  TUserEdit::AddSecondUser(list, *bob);
  TUserEdit::AddSecondUser(list, *carl);
  TUserEdit::AddSecondUser(list, *bob);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.FindByID(21)->GetUser(), bob);
  EXPECT_EQ(TUserEdit::RemoveSecondUser(list, *bob), 2);
  ASSERT_EQ(list.Count(), 1);
  CSecondUser* entry = list.FindByID(22);
  ASSERT_NE(entry, nullptr);
  TUserEdit::DropSecondUser(*entry);
  EXPECT_EQ(entry->GetUser(), nullptr);
  TUserEdit::RemoveSecondUserEntry(list, entry);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
