// The text action server's bridge: the settings record, the action callback
// and the distribution of carried-out actions, against the test build of the
// text action server (it logs to a file) and the real dispatcher thread.
#include <cstdio>
#include <fstream>

#include "base/registry_values.h"
#include "compat/tests/temp_dir.h"
#include "messages/actions/actions.h"
#include "plugin_test_support.h"
#include "server/dispatch/reply_address.h"
#include "server/plugins/text_action_bridge.h"
#include "server/server_options.h"

namespace plugin_test {
namespace {

class TextActionBridge : public ServerWithPlugins {
 protected:
  TextActionBridge() { KeepTextActionUsers(Setup.Users()); }

  // The lines the library logged since the last call.
  std::vector<std::string> Logged() {
    std::vector<std::string> lines;
    std::ifstream in(m_folder / "travo.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove((m_folder / "travo.log").c_str());
    return lines;
  }
  bool Feed(const std::string& text) {
    return OnTextAction(Thread, text.data(), static_cast<int32_t>(text.size()));
  }

 private:
  compat::testing::TempDir m_folder;
  compat::testing::ScopedEnv m_registry{"HALCYRA_REGISTRY", m_folder.path()};
  compat::testing::ScopedEnv m_log{"HALCYRA_TEST_TRAVO_OUT", m_folder / "travo.log"};
};

TEST_F(TextActionBridge, ASetupWithoutItsNodeGivesTheDefaultRecord) {
  TTaviTRAVOSettings settings;
  settings.Load(nullptr);
  const TRAVOSettingsRecord record = MakeTRAVOSettingsRecord(settings);
  EXPECT_EQ(record.TCPPort, 7707u);
  const bool flags[] = {record.TCPEnabled, record.TCPSendReply, record.TCPBinaryReplyDownwardsCompatible,
                        record.TCPBinaryIntelByteOrder, record.SendAllActions};
  EXPECT_EQ(std::vector<bool>(std::begin(flags), std::end(flags)), (std::vector<bool>{false, true, false, true, true}));
  ApplyTRAVOSettings(settings);
  EXPECT_EQ(Logged(), std::vector<std::string>{"settings 7707 0 1 0 1 1 7707 0 1 0 1 1 {CR}{LF} :{0}{CR}{LF} "
                                               "0000{0}{1} {0};{1}{2} * * 50"});
}

TEST_F(TextActionBridge, TheSetupsValuesGoThroughTheFixedFieldsStay) {
  TTaviTRAVOSettings settings;
  settings.TCPPort = 9100;
  settings.TCPEnabled = true;
  settings.TCPSendReply = false;
  settings.SendAllActions = false;
  settings.CommandTerminationChars = "{LF}";
  settings.FormatReceivedActions = "{0}";
  settings.FormatASCIIReply = "{1}";
  settings.ActionFilterIn = "CustomAction";
  settings.ActionFilterOut = "CrossSwitch";
  settings.MaxTCPConnections = 3;
  ApplyTRAVOSettings(settings);
  EXPECT_EQ(Logged(), std::vector<std::string>{"settings 9100 1 0 0 1 0 7707 0 1 0 1 1 {LF} {0} 0000{0}{1} {1} "
                                               "CustomAction CrossSwitch 3"});
}

TEST_F(TextActionBridge, OnlyActionTextsAreAcceptedAndCarryTheTextActionUser) {
  for (const char* refused : {"@CrossSwitch(1,1,0)", "?GetVideoOutput(1)", "", "no action", "CustomAction(5,"}) {
    EXPECT_FALSE(Feed(refused)) << refused;
  }
  EXPECT_FALSE(OnTextAction(nullptr, "CustomAction(5,\"x\")", 19));
  EXPECT_FALSE(OnTextAction(Thread, nullptr, 19));
  EXPECT_EQ(Thread->NormalQueue().GetCount(), 0);

  ASSERT_TRUE(Feed("CustomAction(5,\"x\")"));
  CTaviMessage* queued = nullptr;
  ASSERT_TRUE(Thread->NormalQueue().GetFirstMessage(queued));
  EXPECT_EQ(dispatch_test::TextOf(queued), "CustomAction(5,\"x\")");
  EXPECT_EQ(queued->GetSender(), kSysadmin);
  EXPECT_EQ(GetReplyAddress(queued), kTextServerSessionID);
  queued->Release();

  ASSERT_TRUE(WriteRegistryString(kServerOptionsKey, kTextActionUserValue, "b"));
  ASSERT_TRUE(Feed("CustomAction(6,\"y\")"));
  ASSERT_TRUE(Thread->NormalQueue().GetFirstMessage(queued));
  EXPECT_EQ(queued->GetSender(), kB);
  queued->Release();

  ASSERT_TRUE(WriteRegistryString(kServerOptionsKey, kTextActionUserValue, "Nobody"));
  dispatch_test::LogCapture log;
  EXPECT_FALSE(Feed("CustomAction(5,\"x\")"));
  EXPECT_EQ(Thread->NormalQueue().GetCount(), 0);
  EXPECT_NE(log.Text().find("Text action refused: no setup user \"Nobody\""), std::string::npos);
}

TEST_F(TextActionBridge, ATextIsTakenWhileASetupUpdateHoldsTheSetupLock) {
  // The update hands the text action server its settings under the lock, which
  // may wait for the connection threads that call in here.
  CAutoExclusiveLock lock(Globals.GetSetupLock());
  EXPECT_TRUE(Feed("CustomAction(5,\"x\")"));
}

TEST_F(TextActionBridge, CarriedOutActionsAreDistributedWithTheirOrigin) {
  auto b = LogIn(kB);
  ASSERT_TRUE(Feed("CustomAction(5,\"x\")"));
  Thread->HandleOneQueued();
  Handle(new CActCustomAction(7, "y"), kA);
  EXPECT_EQ(Logged(), (std::vector<std::string>{"dist 1 CustomAction(5,\"x\")", "dist 0 CustomAction(7,\"y\")"}));
  EXPECT_EQ(b->Take(), (std::vector<std::string>{"CustomAction(5,\"x\")", "CustomAction(7,\"y\")"}));

  // A text form beyond the buffer is not distributed.
  const std::string quotes(511, '"');  // each is written as \"
  Handle(new CActSystemSettingsChanged(quotes.c_str(), quotes.c_str(), quotes.c_str()), 0);
  EXPECT_EQ(Logged(), std::vector<std::string>{});
}

TEST_F(TextActionBridge, AnActionThatNobodyWouldBeShownMakesNoTextForm) {
  auto b = LogIn(kB);
  TextActionServer().Initialize(*Thread);
  Logged();
  uint64_t forms = CTextActionRelay::TextFormsWritten();
  {
    // The library has no text client and no gate to show actions to.
    compat::testing::ScopedEnv nobody{"HALCYRA_TEST_TRAVO_TAKES", "0"};
    Handle(new CActCustomAction(7, "y"), kA);
    ASSERT_TRUE(Feed("CustomAction(5,\"x\")"));
    Thread->HandleOneQueued();
    TextActionServer().DrainActions();
    EXPECT_EQ(CTextActionRelay::TextFormsWritten(), forms);
    EXPECT_EQ(Logged(), std::vector<std::string>{});
  }
  // The sessions get them all the same.
  EXPECT_EQ(b->Take(), (std::vector<std::string>{"CustomAction(7,\"y\")", "CustomAction(5,\"x\")"}));

  Handle(new CActCustomAction(8, "z"), kA);
  TextActionServer().DrainActions();
  EXPECT_EQ(CTextActionRelay::TextFormsWritten(), forms + 1);
  EXPECT_EQ(Logged(), std::vector<std::string>{"dist 0 CustomAction(8,\"z\")"});
  TextActionServer().Destroy();
  EXPECT_EQ(Logged(), (std::vector<std::string>{"destroy"}));
}

TEST_F(TextActionBridge, TheDispatcherThreadStartsAndEndsTheServer) {
  ASSERT_TRUE(Thread->StartThread(false, false));
  ASSERT_TRUE(Thread->TerminateAndWaitForEnd(5000));
  EXPECT_EQ(Logged(), (std::vector<std::string>{"init", "destroy"}));
}

TEST_F(TextActionBridge, WhileStartedTheTextsGoInOrderAndEndBeforeTheServer) {
  TextActionServer().Initialize(*Thread);
  std::vector<std::string> expected{"init"};
  for (int i = 0; i < 300; ++i) {
    Handle(new CActCustomAction(i, "y"), kA);
    expected.push_back("dist 0 CustomAction(" + std::to_string(i) + ",\"y\")");
  }
  // New settings come after the actions carried out before them.
  TTaviTRAVOSettings settings;
  settings.Load(nullptr);
  ApplyTRAVOSettings(settings);
  expected.push_back("settings 7707 0 1 0 1 1 7707 0 1 0 1 1 {CR}{LF} :{0}{CR}{LF} 0000{0}{1} {0};{1}{2} * * 50");
  Handle(new CActCustomAction(300, "z"), kA);
  expected.push_back("dist 0 CustomAction(300,\"z\")");
  TextActionServer().Destroy();
  expected.push_back("destroy");
  EXPECT_EQ(Logged(), expected);
}

}  // namespace
}  // namespace plugin_test
