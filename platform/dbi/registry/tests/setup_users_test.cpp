// User accounts: the text checks, the protected user, the lookup by name and
// the second users.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

class SetupUsersTest : public SetupTest {
 protected:
  Guid NewUser(const char16_t* name, int32_t rights = 0) {
    Guid user = NewRecordGuid;
    EXPECT_EQ(setup->SetUserAccountSettings(user, name, "secret", rights, nullptr), srOk);
    return user;
  }
};

TEST_F(SetupUsersTest, RefusedTextsWriteNothing) {
  const std::u16string long_name(257, u'n');
  const std::string long_password(257, 'p');
  const struct {
    const char* what;
    const char16_t* name;
    const char* password;
  } cases[] = {
      {"name of 257 units", long_name.c_str(), "pw"},
      {"empty name", u"", "pw"},
      {"no name", nullptr, "pw"},
      {"no password", u"user", nullptr},
      {"tab", u"user", "a\tb"},
      {"byte 0xE4", u"user", "M\xE4use"},
      {"byte 0x80", u"user", "\x80"},
      {"password of 257 bytes", u"user", long_password.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Guid user = NewRecordGuid;
    EXPECT_EQ(setup->SetUserAccountSettings(user, c.name, c.password, 1, nullptr), srInvalidText);
    EXPECT_EQ(user, NewRecordGuid);
    // The text check comes before the protected user's.
    Guid protected_user = ProtectedUserGuid;
    EXPECT_EQ(setup->SetUserAccountSettings(protected_user, c.name, c.password, 0, nullptr), srInvalidText);
  }
  EXPECT_EQ(setup->GetNode("/System/UserList"), nullptr);
  EXPECT_EQ(setup->NodeIndex().Count(), 1);
}

TEST_F(SetupUsersTest, AcceptedTextsAreStoredAsGiven) {
  const std::u16string longest_name(256, u'n');
  const std::string longest_password(256, '~');
  const struct {
    const char16_t* name;
    const char* password;
  } cases[] = {
      {longest_name.c_str(), longest_password.c_str()},
      {u"Empty", ""},
      {u"x", " \x7F!"},
      // Units are counted, so a pair beyond the basic plane is two of 256.
      {u"\U0001F600", "pw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password));
    Guid user = NewRecordGuid;
    ASSERT_EQ(setup->SetUserAccountSettings(user, c.name, c.password, 5, nullptr), srOk);
    const TPlxRegNode* record = Node(user);
    EXPECT_EQ(record->Parent()->PathName(), "/System/UserList");
    EXPECT_EQ(record->FindValue("Password")->Type(), ntString);
    std::string stored;
    record->ReadString("Password", stored);
    EXPECT_EQ(stored, c.password);
    EXPECT_EQ(record->FindValue("Name")->Type(), ntWideString);
    EXPECT_EQ(record->ReadWideStringValue("Name"), c.name);
  }
}

TEST_F(SetupUsersTest, UserRecordAndLookupByName) {
  const Guid zoe = NewUser(u"Zo\u00eb", 3);
  TPlxRegNode* record = Node(zoe);
  EXPECT_EQ(record->PathName(), "/System/UserList/0000");
  EXPECT_EQ(record->FindValue("UserRights")->Type(), ntInt32);
  EXPECT_EQ(record->ReadInt32("UserRights"), 3);
  EXPECT_EQ(record->FindValue("WebProfileSettingsLocation"), nullptr);
  ASSERT_NE(record->FindSubNode("SecondUserList"), nullptr);

  // An update by GUID, now with the location; the list node stays.
  const TPlxRegNode* list = record->FindSubNode("SecondUserList");
  Guid same = zoe;
  const int32_t location = 2;
  EXPECT_EQ(setup->SetUserAccountSettings(same, u"Zo\u00eb", "other", -1, &location), srOk);
  EXPECT_EQ(same, zoe);
  EXPECT_EQ(record->ReadInt32("UserRights"), -1);
  EXPECT_EQ(record->FindValue("WebProfileSettingsLocation")->Type(), ntInt32);
  EXPECT_EQ(record->ReadInt32("WebProfileSettingsLocation"), 2);
  EXPECT_EQ(record->FindSubNode("SecondUserList"), list);

  Guid unknown = TestGuid(9);
  const int32_t nodes = setup->NodeIndex().Count();
  EXPECT_EQ(setup->SetUserAccountSettings(unknown, u"x", "x", 1, nullptr), srUserNotFound);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);

  const Guid other = NewUser(u"Zoe Other");
  Guid found = TestGuid(1);
  EXPECT_TRUE(setup->GetUserAccount(u"Zo\u00eb", found));
  EXPECT_EQ(found, zoe);
  found = TestGuid(1);
  EXPECT_FALSE(setup->GetUserAccount(u"Zoe", found));
  EXPECT_EQ(found, TestGuid(1));
  EXPECT_TRUE(setup->GetUserAccount(u"zoe other", found));
  EXPECT_EQ(found, other);
  // Letters beyond ASCII fold in a UTF-8 locale.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  found = TestGuid(1);
  EXPECT_TRUE(setup->GetUserAccount(u"ZO\u00cb", found));
  EXPECT_EQ(found, zoe);
  EXPECT_FALSE(setup->GetUserAccount(u"Zoe", found));
  std::setlocale(LC_CTYPE, before.c_str());
}

TEST_F(SetupUsersTest, ProtectedUserKeepsBitZeroOfItsRights) {
  // Refused before the record is looked for.
  Guid user = ProtectedUserGuid;
  EXPECT_EQ(setup->SetUserAccountSettings(user, u"admin", "pw", 0x6, nullptr), srProtectedUserRights);
  EXPECT_EQ(setup->SetUserAccountSettings(user, u"admin", "pw", 0x7, nullptr), srUserNotFound);
  EXPECT_EQ(setup->GetNode("/System/UserList"), nullptr);

  TPlxRegNode* record = setup->GetNode("/System/UserList", true)->CreateSubNode("0000", &ProtectedUserGuid);
  const struct {
    int32_t rights;
    TPlxSetupResult result;
    int32_t stored;
  } cases[] = {{0x7, srOk, 0x7}, {0x6, srProtectedUserRights, 0x7}, {0, srProtectedUserRights, 0x7},
               {0x1, srOk, 0x1}, {-2, srProtectedUserRights, 0x1},  {-1, srOk, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rights);
    EXPECT_EQ(setup->SetUserAccountSettings(user, u"admin", "pw", c.rights, nullptr), c.result);
    EXPECT_EQ(record->ReadInt32("UserRights"), c.stored);
  }
  // Other users may lose bit 0.
  Guid plain = NewUser(u"plain", 1);
  EXPECT_EQ(setup->SetUserAccountSettings(plain, u"plain", "pw", 0x6, nullptr), srOk);
}

TEST_F(SetupUsersTest, SecondUsers) {
  const Guid u = NewUser(u"u");
  const Guid v = NewUser(u"v");
  const Guid w = NewUser(u"w");
  EXPECT_EQ(setup->SetSecondUser(u, u), srOwnSecondUser);
  EXPECT_EQ(setup->SetSecondUser(u, TestGuid(3)), srUserNotFound);
  EXPECT_EQ(setup->SetSecondUser(TestGuid(3), v), srUserNotFound);

  EXPECT_EQ(setup->SetSecondUser(u, v), srOk);
  EXPECT_EQ(setup->SetSecondUser(u, v), srOk);
  TPlxRegNode* list = Node(u)->FindSubNode("SecondUserList");
  ASSERT_EQ(list->ValueCount(), 1);
  EXPECT_STREQ(list->Value(0)->Name(), "0001");
  EXPECT_EQ(list->Value(0)->Type(), ntLinkPliStrictIntegrity);
  EXPECT_EQ(list->ReadLink("0001"), Node(v));

  // The strict link keeps v while u names it.
  EXPECT_FALSE(setup->DeleteNode("/System/UserList/0001"));
  EXPECT_NE(setup->FindNode(v), nullptr);

  EXPECT_EQ(setup->DeleteSecondUser(u, w), srMissing);
  EXPECT_EQ(setup->DeleteSecondUser(TestGuid(3), v), srUserNotFound);
  // Only strict links go; a link of another kind to v stays.
  list->CreateLink("loose", Node(v), pliSetLinkNull);
  EXPECT_EQ(setup->DeleteSecondUser(u, v), srOk);
  EXPECT_EQ(list->FindValue("0001"), nullptr);
  EXPECT_NE(list->FindValue("loose"), nullptr);
  EXPECT_EQ(setup->DeleteSecondUser(u, v), srMissing);
  EXPECT_TRUE(setup->DeleteNode("/System/UserList/0001"));
  EXPECT_EQ(setup->FindNode(v), nullptr);

  // A user without the list.
  Node(w)->DeleteSubNode("SecondUserList");
  EXPECT_EQ(setup->DeleteSecondUser(w, u), srMissing);
}

}  // namespace
}  // namespace Zantor
