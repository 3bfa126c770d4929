// The manager's transfers against a real TaviServer that
// acceptance.test_taviset_transfers starts in a network namespace of its own
// (HALCYRA_REAL_SERVER set): RealServer.* with the action database running,
// RealServerWithoutDatabase.* on a server without libTaviDB.so. The setup
// client is opened directly through libTaviProcAPI.so, without a dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/form_types.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "messages/tavi_message.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/tests/direct_setup_port.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;
using TaviAPI_Namespace::CTaviMessage;

// A database client of the server that collects its notifications and the
// texts of the actions it hears.
class TWatcher {
 public:
  // The callback is registered before connecting, so no notification after the connect can be
  // missed. It receives the bare address of this object, which therefore must not be copied or
  // moved.
  TWatcher() {
    int32_t result = -1;
    EXPECT_TRUE(TaviAPI_Database_Create(&m_handle, "Watcher", "127.0.0.1", "Sysadmin", kSysadminDigest, "", ""));
    EXPECT_TRUE(TaviAPI_Database_SetCBNotification(m_handle, &TWatcher::Callback, this));
    EXPECT_TRUE(TaviAPI_Database_Connect(m_handle, &result, nullptr, nullptr));
    EXPECT_EQ(result, 0);
  }
  ~TWatcher() {
    TaviAPI_Database_Disconnect(m_handle);
    TaviAPI_Database_Destroy(m_handle);
  }
  // Sends the action written as text.
  bool Send(const std::string& text) {
    int32_t error = 0;
    int32_t used = 0;
    // Null means that the text could not be parsed, and nothing is sent.
    CTaviMessage* action = CTaviMessage::CreateFromText(text.c_str(), int32_t(text.size()), error, used);
    if (action == nullptr) return false;
    uint8_t buffer[1024];
    // Reuses "used": after parsing it described the text, now it holds the number of bytes
    // written, which is the length to send. An action that doesn't fit the 1024 bytes counts as a
    // failure.
    const bool encoded = CTaviMessage::WriteBinary(action, buffer, sizeof buffer, error, used);
    // The bytes are already in the buffer, so the message can be released on both paths before the
    // result is returned.
    action->Release();
    return encoded && TaviAPI_Database_SendMessage(m_handle, buffer, used);
  }
  // Waits up to 30 s for a notification of the kind (for 12: an action text
  // that begins with prefix) that came after the last wait.
  bool WaitFor(int32_t kind, const std::string& prefix = "") {
    std::unique_lock<std::mutex> guard(m_lock);
    // The search starts at m_seen, so a notice that arrived between the triggering call and this
    // wait is found at once. An empty prefix matches every text.
    const bool seen = m_arrived.wait_for(guard, std::chrono::seconds(30), [&] {
      for (size_t i = m_seen; i < m_notices.size(); ++i)
        if (m_notices[i].first == kind && m_notices[i].second.rfind(prefix, 0) == 0) return true;
      return false;
    });
    // Marks everything received so far as seen, including notices after the match and those of
    // other kinds. Two waits for events that may arrive together could therefore lose the second
    // one.
    m_seen = m_notices.size();
    return seen;
  }

 private:
  // Static because the library takes a plain function and a user pointer. The message is decoded
  // before the lock is taken, so a waiting test is held up only for the short append.
  static void Callback(void* user, int32_t kind, intptr_t value) {
    auto* self = static_cast<TWatcher*>(user);
    std::string text;
    // Only kind 12 is read as a message record. Other kinds, and messages that can't be decoded,
    // are stored with an empty text, so they can still be awaited by kind.
    if (kind == 12 && value != 0) {
      const auto* record = reinterpret_cast<const TaviAPI_MessageRecord*>(value);
      int32_t error = 0;
      int32_t used = 0;
      if (CTaviMessage* message = CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(record->Buffer),
                                                                 record->Size, error, used)) {
        char area[1024];
        if (CTaviMessage::WriteText(message, area, sizeof area - 1, error, used)) text.assign(area, size_t(used));
        message->Release();
      }
    }
    std::lock_guard<std::mutex> guard(self->m_lock);
    self->m_notices.emplace_back(kind, text);
    self->m_arrived.notify_all();
  }

  int32_t m_handle = 0;
  // Guards m_notices and m_seen, which the callback and the waiting test both depend on.
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<std::pair<int32_t, std::string>> m_notices;
  // Index of the first notice that no wait has looked at yet.
  size_t m_seen = 0;
};

class RealServer : public ::testing::Test {
 protected:
  // Without the environment variable the test is skipped. GoogleTest still calls TearDown then, so
  // the cleanup also runs on a connection that was never opened.
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER")) GTEST_SKIP() << "needs the server of acceptance.test_taviset_transfers";
    std::string user;
    std::string address;
    ASSERT_TRUE(connection.Connect(user, address, nullptr, nullptr, nullptr));
    EXPECT_EQ(user, "Sysadmin");
    EXPECT_EQ(address, "127.0.0.1");
    // Every test thus starts with the server's setup loaded as the current one.
    ASSERT_TRUE(manager.ReadFromServer());
  }
  void TearDown() override {
    connection.Disconnect();
    // The factory is set globally and would otherwise carry over from the alarm test into later
    // ones.
    SetRegistryEditorFactory(nullptr);
    EXPECT_TRUE(folder.Names().empty()) << "a temporary file is left";
    EXPECT_EQ(dialogs.Problems(), "");
  }
  // Collects the modified marks of all users in list order, to check that a read or a write leaves
  // none set.
  std::vector<bool> UserMarks() {
    std::vector<bool> marks;
    CurrentSetup()->Users().ForEachUser([&marks](CGeneralUser& user) { marks.push_back(user.IsModified()); });
    return marks;
  }
  // Returns the test user and creates it if the server's setup lacks it. Call it again after each
  // read instead of keeping the reference, since the read brings in a new setup.
  CGeneralUser& Operator() {
    CGeneralUser* user = CurrentSetup()->Users().FindByName("Anna");
    if (user == nullptr) {
      // The checksum is computed from the same name, password and 0x1 as the constructor receives;
      // change them together.
      user = new CUser(CurrentSetup(), 1001, "Anna", "pw", ComputeUserChecksum(0x1, "Anna", 0, "pw"), "", "", 0, 0x1);
      EXPECT_TRUE(CurrentSetup()->Users().AddUser(user, true));
    }
    return *user;
  }

  // The order of these members matters: the connection is built from the port and the manager from
  // the connection, and destruction runs the other way round.
  TTemporaryFolder folder;
  TScriptedDialogServices dialogs;
  TDirectSetupPort port;
  CQX_Connection connection{port};
  CQX_SetupObjectManager manager{nullptr, connection};
};

TEST_F(RealServer, TheServersSetupComesUnmodifiedAndAChangedUserGoesBack) {
  EXPECT_TRUE(connection.Connected);
  EXPECT_EQ(manager.Source, SetupSource::Server);
  EXPECT_FALSE(manager.Modified);
  for (bool mark : UserMarks()) EXPECT_FALSE(mark);
  const TQsmRegNode* travo = manager.Committed->OpenKeyPath("TRAVO");
  ASSERT_NE(travo, nullptr);
  int32_t port = 0;
  EXPECT_TRUE(travo->ReadInt("TCPPort", port));
  EXPECT_EQ(port, 7707);

  // Connected before the first write, so its notification of kind 0 can't be missed.
  TWatcher watcher;
  // The second round finds the user already on the server and shows that a write can follow a
  // completed one.
  for (const char* description : {"first", "second"}) {
    SCOPED_TRACE(description);
    CGeneralUser& user = Operator();
    TUserValues values = user.Values();
    values.Description = description;
    user.TakeValues(values);
    // The mark is set by hand after the values are taken over; the successful write below has to
    // clear it.
    user.SetModified(true);
    ASSERT_TRUE(manager.Commit());
    ASSERT_TRUE(manager.WriteToServer());
    EXPECT_FALSE(manager.Modified);
    for (bool mark : UserMarks()) EXPECT_FALSE(mark);
    EXPECT_TRUE(watcher.WaitFor(0)) << "no setup-changed notification";
    // Read back: the server took it.
    ASSERT_TRUE(manager.ReadFromServer());
    // The lower-case spelling finds "Anna", so the lookup ignores case.
    CGeneralUser* read = CurrentSetup()->Users().FindByName("anna");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetDescription(), description);
  }
}

// The server answers the transfer's close only once the setup is stored and in
// force: one its store refuses (another root) is "Setup to server"'s error, and
// the server keeps its setup.
TEST_F(RealServer, ASetupTheServerDoesNotStoreShowsTheTransferError) {
  // Serializes a whole tree, so that two setups can be compared byte for byte.
  auto bytes_of = [](const TQsmRegistry& tree) {
    TRegMemoryStream stream;
    tree.Write(stream);
    return stream.Written();
  };
  const std::string before = bytes_of(*manager.Committed);
  manager.Committed = std::make_unique<TQsmRegistry>("Other Parameters");
  manager.Committed->Root().OpenKey("Users", true);
  // The tree was exchanged directly, without Commit, so the flag is set here. It must survive the
  // failed write.
  manager.Modified = true;
  dialogs.ExpectMessage("Setup to server", "Unable to transfer the setup data!", ModalResult::Ok);
  EXPECT_FALSE(manager.WriteToServer());
  EXPECT_TRUE(manager.Modified);
  manager.Modified = false;
  ASSERT_TRUE(manager.ReadFromServer());
  // The comparison sits inside EXPECT_TRUE so that a failure prints the message and not two
  // complete setups.
  EXPECT_TRUE(bytes_of(*manager.Committed) == before) << "the server runs the setup it had";
}

TEST_F(RealServer, AReadIntoAFolderThatCannotTakeTheFileShowsTheTmpFileError) {
  CServerSetupObject* before = CurrentSetup();
  // Points the temporary folder at a path that doesn't exist, so creating the transfer file fails.
  // The current setup must stay the same object.
  setenv("TMPDIR", folder.File("missing").c_str(), 1);
  dialogs.ExpectMessage("Connect", "Unable to create a tmp file!", ModalResult::Ok);
  EXPECT_FALSE(manager.ReadFromServer());
  EXPECT_EQ(CurrentSetup(), before);
  setenv("TMPDIR", folder.Path.c_str(), 1);
}

// Adds monitor group 1 "Entrance" and alarm 5 "Door" on it to the tree the editor gets.
class TAlarmEditor : public TFormPresenter {
 public:
  // Changes the tree as soon as it is constructed, so the scripted Ok merely accepts the result.
  // The alarm refers to the group through MonitorGroup 1, and the key names "1" and "5" repeat the
  // MGID and AlarmID values.
  explicit TAlarmEditor(std::unique_ptr<TQsmRegistry>& tree) : TFormPresenter("TRegistryEditorDlg") {
    TQsmRegNode* group = tree->Root().OpenKey("MonitorGroups", true)->OpenKey("1", true);
    group->WriteBool("Enabled", true);
    group->WriteInt("MGID", 1);
    group->WriteString("Name", "Entrance");
    group->WriteString("Description", "");
    group->WriteBool("CanBeDisabled", true);
    group->OpenKey("Monitors", true);
    TQsmRegNode* alarm = tree->Root().OpenKey("Alarms", true)->OpenKey("5", true);
    alarm->WriteBool("Enabled", true);
    alarm->WriteInt("AlarmID", 5);
    alarm->WriteString("Name", "Door");
    alarm->WriteString("Description", "");
    alarm->WriteInt("MonitorGroup", 1);
    alarm->WriteInt("Priority", 3);
  }
};

// The alarm has to exist on the server before it can be started, so the edited setup is written
// first. The write after the start is refused, and the next one goes through.
TEST_F(RealServer, AWriteWhileAnAlarmIsActiveIsRefusedOnceWithTheAlarmText) {
  SetRegistryEditorFactory([](bool&, std::unique_ptr<TQsmRegistry>& tree) -> std::unique_ptr<TFormPresenter> {
    return std::make_unique<TAlarmEditor>(tree);
  });
  dialogs.ExpectModal("TRegistryEditorDlg", ModalResult::Ok);
  ASSERT_TRUE(manager.EditAsRegistry());
  ASSERT_TRUE(manager.WriteToServer());

  TWatcher watcher;
  ASSERT_TRUE(watcher.Send("StartAlarm(0,5,\"\",\"front\")"));
  // Waits until the server reports the alarm as started; otherwise the write below could overtake
  // it and succeed.
  ASSERT_TRUE(watcher.WaitFor(12, "AlarmStarted(")) << "the alarm did not start";
  ASSERT_TRUE(manager.Commit());
  dialogs.ExpectMessage("Setup to server",
                        "Unable to transfer the setup data!\nThere are active alarms in the system!\n\n"
                        "You can ignore these alarms by transfering the data again.\n"
                        "Attention: all active alarms will be removed without quitting!",
                        ModalResult::Ok);
  EXPECT_FALSE(manager.WriteToServer());
  EXPECT_TRUE(manager.Modified);
  // Again: the alarms are ignored.
  EXPECT_TRUE(manager.WriteToServer());
  EXPECT_FALSE(manager.Modified);
}

// Adds nothing to the fixture; the separate name lets a runner pick these tests for a server
// without the database. SetUp still has to succeed there, so connecting and reading must work
// without it.
class RealServerWithoutDatabase : public RealServer {};

TEST_F(RealServerWithoutDatabase, AWriteIsRefusedWithTheDatabaseText) {
  ASSERT_TRUE(manager.Commit());
  dialogs.ExpectMessage("Setup to server", "Unable to transfer the setup data!\nDatabase engine is not started!",
                        ModalResult::Ok);
  EXPECT_FALSE(manager.WriteToServer());
  // The refused changes stay marked as unsaved and can be sent again.
  EXPECT_TRUE(manager.Modified);
}

}  // namespace
