// Contacts through the action road: input contacts 1-2 (local 31-32) and
// output contacts 3-4 (local 43-44) of client D's matrix interface, alarms
// started by contact reports, and the resource init file.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dispatch_fixture.h"
#include "server/dispatch/contact_dispatchers.h"
#include "server/dispatch/resource_init_file.h"
#include "server/match/match_action_list.h"
#include "server/match/setup_templates.h"
#include "setupmodel/alarm.h"

namespace dispatch_test {
namespace {


class Contacts : public testing::Test {
 protected:
  // Each contact has two numbers: the local one its device uses (30 or 40 plus n) and the global
  // one that actions carry. Only the operator gets a session here, so client D counts as offline
  // until a test opens one for it.
  Contacts() {
    g_ServerOptions.ResetToDefaults();
    auto& users = H.Setup.UserList;
    D = users.Add(new TestUser(kClientD, USER_KIND_CLIENT, "D"));
    AddInterface(users, D, kMatrix, "Matrix", INTERFACE_BRILLAX3);
    TestUser* op = AddSystemOperator(users, kOperator, "A");
    auto* owner = new TestOwner(kMatrix);
    const CServerRessourceFactory& f = H.Setup.Factory();
    for (int32_t n = 1; n <= 2; ++n) {
      EXPECT_TRUE(H.Setup.Ressources().InputContacts().Add(
          f.NewInputContact(owner, 30 + n, n, "In " + std::to_string(n), "", true, false, false, 0)));
    }
    for (int32_t n = 3; n <= 4; ++n) {
      EXPECT_TRUE(H.Setup.Ressources().OutputContacts().Add(
          f.NewOutputContact(owner, 40 + n, n, "Out " + std::to_string(n), "", true, 0, 0, 0)));
    }
    owner->Release();
    Operator = std::make_unique<TestSession>(op);
  }
  ~Contacts() override { g_ServerOptions.ResetToDefaults(); }

  // The cast yields null when no contact has this global number.
  CServerInputContact* In(int32_t n) {
    return dynamic_cast<CServerInputContact*>(H.Setup.Ressources().InputContacts().FindByGlobalID(n));
  }
  CServerOutputContact* Out(int32_t n) {
    return dynamic_cast<CServerOutputContact*>(H.Setup.Ressources().OutputContacts().FindByGlobalID(n));
  }
  // The fixed stamp of 5000 ms on day 739000 is what the tests expect to find as a contact's last
  // change time.
  void Send(CAction* action, int64_t sender = kOperator) {
    action->SetSender(sender);
    action->SetTimeStamp(5000, 739000);
    H.Handle(action);
  }
  // An alarm whose start conditions are the given reports.
  void AddAlarm(int32_t id, const char* name, bool enabled, std::vector<CAction*> startBy) {
    // The alarm is built against a temporary owner, whose reference is dropped as soon as the
    // alarm exists.
    auto* context = new TestOwner(0);
    auto* alarm = new CAlarm(context, id, name, "", enabled, H.Setup.Factory());
    context->Release();
    CMatchActionList* list = MatchActionListOf(alarm->StartBy());
    // A failed ASSERT leaves only this helper and not the calling test, and it needs a function
    // returning void.
    ASSERT_NE(list, nullptr);
    // Each report becomes a template in the start list, and one matching template is enough to
    // start the alarm.
    for (CAction* report : startBy) list->Add(TemplateOf(report));
    ASSERT_TRUE(H.Setup.Ressources().Alarms().Add(alarm));
  }

  DispatcherHarness H;
  TestUser* D;
  std::unique_ptr<TestSession> Operator;
};

TEST_F(Contacts, InputReportsNeedAUsableContactOnly) {
  // D has no session: reports still count, commands do not.
  struct Step {
    CAction* action;
    int32_t state;
    int32_t opc;
  };
  // The last number is the value published to OPC: 1 for closed, 0 for open, 2 for sabotage. It is
  // kept apart from the state constant stored in the contact.
  const Step steps[] = {
      {new CActInputContact(1, true), CONTACT_STATE_CLOSED, 1},
      {new CActInputContact(1, false), CONTACT_STATE_OPEN, 0},
      {new CActInputContactSabotage(1), CONTACT_STATE_SABOTAGE, 2},
  };
  for (const Step& step : steps) {
    // The name is read before the action is handed over, because it may not be used after Send.
    const std::string name = step.action->GetName();
    // Emptied for each step, so the size check proves that one report publishes exactly one item.
    H.Services.OPC.clear();
    Send(step.action, kMatrix);
    EXPECT_EQ(In(1)->Runtime.State.load(), step.state) << name;
    EXPECT_EQ(In(1)->Runtime.LastChangeTime.Load(), (TQsmNativeDateTime{5000, 739000}));
    ASSERT_EQ(H.Services.OPC.size(), 1u) << name;
    EXPECT_EQ(H.Services.OPC[0], (std::vector<int32_t>{1, OPC_ITEM_INPUT_CONTACT, step.opc, 0})) << name;
  }
  LogCapture log;
  // A command needs the device, unlike a report, and D is offline. It fails with a log entry, and
  // the output's state stays unknown instead of claiming a change that never took place.
  Send(new CActCloseContact(3));
  EXPECT_EQ(Out(3)->Runtime.State.load(), CONTACT_STATE_UNKNOWN);
  EXPECT_NE(log.Text().find("Unable to execute action: CloseContact(3)"), std::string::npos);
  // Disabling the client makes its contacts unusable, so even a report from its own interface is
  // ignored.
  D->Enabled = false;
  Send(new CActInputContact(2, true), kMatrix);
  EXPECT_EQ(In(2)->Runtime.State.load(), CONTACT_STATE_UNKNOWN);
}

TEST_F(Contacts, OutputCommandsDriveTheDeviceInItsNumbers) {
  // The session puts D online, which is what lets the commands below succeed.
  TestSession device(D);
  struct Step {
    CAction* action;
    int32_t state;
    int32_t opc;
    const char* activity;
  };
  // Global contact 3 goes out as local 43 and 4 as 44, with 0 as the first argument. The
  // alternating command also passes on its two times, 800 and 200, which are kept in the contact's
  // runtime data as well.
  const Step steps[] = {
      {new CActCloseContact(3), CONTACT_STATE_CLOSED, 1, "@CloseContact(0,43)"},
      {new CActOpenContact(4), CONTACT_STATE_OPEN, 0, "@OpenContact(0,44)"},
      {new CActAlternateContact(3, 800, 200), CONTACT_STATE_ALTERNATING, 2, "@AlternateContact(0,43,800,200)"},
  };
  for (const Step& step : steps) {
    const int32_t number = step.action->GetOutputContact();
    H.Services.OPC.clear();
    Send(step.action);
    EXPECT_EQ(Out(number)->Runtime.State.load(), step.state) << step.activity;
    EXPECT_EQ(device.TakeActivities(), (std::vector<std::string>{step.activity}));
    ASSERT_EQ(H.Services.OPC.size(), 1u);
    EXPECT_EQ(H.Services.OPC[0], (std::vector<int32_t>{number, OPC_ITEM_OUTPUT_CONTACT, step.opc, 0}));
  }
  EXPECT_EQ(Out(3)->Runtime.BlinkPeriod.load(), 800);
  EXPECT_EQ(Out(3)->Runtime.BlinkOnTime.load(), 200);
  // No contact has number 9, so there is no device number to translate to and nothing is sent.
  Send(new CActCloseContact(9));
  EXPECT_TRUE(device.TakeActivities().empty());
}

TEST_F(Contacts, HistoricalInputQueuesOneHistoricalAlarmPerMatchingAlarm) {
  // Level 2 on contact 1 should start alarms 5 and 6. Alarm 5 lists only the open report, so a
  // sabotage level counts as open too. Alarm 6 matches on both of its reports but must appear
  // once. Alarm 7 is disabled, 8 waits for a closed contact and 9 watches contact 2.
  AddAlarm(5, "Door open", true, {new CActInputContact(1, false)});
  AddAlarm(6, "Door sabotage", true, {new CActInputContactSabotage(1), new CActInputContact(1, false)});
  AddAlarm(7, "Disabled", false, {new CActInputContactSabotage(1)});
  AddAlarm(8, "Closed", true, {new CActInputContact(1, true)});
  AddAlarm(9, "Other contact", true, {new CActInputContactSabotage(2)});
  // Set to closed so that the later check can show that a report about the past leaves the live
  // state alone.
  In(1)->Runtime.State.store(CONTACT_STATE_CLOSED);
  // Throws away what the operator received during setup, so only the historical messages are
  // examined.
  Operator->Take();
  Send(new CActHistoricalInput(1, 2, TQsmNativeDateTime{123, 738000}), kMatrix);
  std::vector<std::string> alarms;
  for (const std::string& text : Operator->Take()) {
    if (text.rfind("HistoricalAlarm", 0) == 0) alarms.push_back(text);
  }
  ASSERT_EQ(alarms.size(), 2u);
  // The first 30 characters cover exactly the id and the quoted name. What follows in the message
  // is not compared.
  EXPECT_EQ(alarms[0].substr(0, 30), "HistoricalAlarm(5,\"Door open\",");
  EXPECT_EQ(alarms[1].substr(0, 34), "HistoricalAlarm(6,\"Door sabotage\",");
  EXPECT_EQ(In(1)->Runtime.State.load(), CONTACT_STATE_CLOSED);
  // Level 0 is the closed contact; other levels build nothing.
  Send(new CActHistoricalInput(1, 0, TQsmNativeDateTime{123, 738000}), kMatrix);
  // Sent together with level 0, so the single alarm counted below must be number 8 from the closed
  // level, and level 7 added none.
  Send(new CActHistoricalInput(1, 7, TQsmNativeDateTime{123, 738000}), kMatrix);
  alarms.clear();
  for (const std::string& text : Operator->Take()) {
    if (text.rfind("HistoricalAlarm", 0) == 0) alarms.push_back(text);
  }
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].substr(0, 27), "HistoricalAlarm(8,\"Closed\",");
}

TEST(ResourceInitLine, BothFormsAndTheirRefusals) {
  struct Case {
    const char* line;
    bool parsed;
    int32_t number;
    bool output;
    int32_t state;
  };
  // A line holds number, kind and state, split by commas or semicolons. The kind may be quoted and
  // in either case. Numbers must be above zero and, like states, fit the integer type. Blanks
  // before a number are accepted, but a blank after the first number spoils the line.
  const Case cases[] = {
      {"12,oc,1\n", true, 12, true, 1},
      {"12;\"ic\";2\r\n", true, 12, false, 2},
      {"7;IC;0", true, 7, false, 0},
      {"7,\"Oc\",2", true, 7, true, 2},
      {" 3 ,oc, 1", false, 0, false, 0},  // the kind field runs up to the separator
      {" 3,oc, 1", true, 3, true, 1},
      {"0,oc,1", false, 0, false, 0},
      {"4,xx,1", false, 0, false, 0},
      {"-3,oc,1", false, 0, false, 0},
      {"3,oc", false, 0, false, 0},
      {"3,,1", false, 0, false, 0},
      {"99999999999,oc,1", false, 0, false, 0},
      {"3,oc,99999999999", false, 0, false, 0},
      {"3,oooooooooooooooooooooooooooooooooooooooo,1", false, 0, false, 0},
      {"", false, 0, false, 0},
      {"\xff\xfe\x01;\x80", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    TResourceInitLine line;
    EXPECT_EQ(ParseResourceInitLine(c.line, line), c.parsed) << c.line;
    // A refused line promises nothing about the fields of the result, so they are compared only
    // after a success.
    if (!c.parsed) continue;
    EXPECT_EQ(line.Number, c.number) << c.line;
    EXPECT_EQ(line.Output, c.output) << c.line;
    EXPECT_EQ(line.State, c.state) << c.line;
  }
}

TEST_F(Contacts, ResourceInitFileIsReadOnceFound) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("halcyra-init-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string prefix = folder.string() + "/";
  CResourceInitFile file;
  {
    LogCapture log;
    // A missing file doesn't count as done, so a later call can still pick it up.
    file.Process(H.Setup, prefix);
    EXPECT_NE(log.Text().find("Resource init file not found"), std::string::npos);
  }
  EXPECT_FALSE(file.Done());
  {
    std::ofstream out(folder / CResourceInitFile::kFileName, std::ios::binary);
    // Only the first two of these lines take effect. The third has number 0, the fourth an unknown
    // kind, and the fifth a state of 9, which must leave input 2 unknown.
    out << "3,oc,1\n1;\"ic\";2\n0,oc,1\n4,xx,1\n2,ic,9\n";
    out << std::string(3000, 'x') << "\n";  // longer than a line may be
    // The explicit length of 9 is needed because the text starts with a zero byte, which would
    // otherwise end the string at once.
    out.write("\0\x01\x02,oc,1\n", 9);
    // The last valid line has no line end and follows the overlong and binary ones, so it is
    // applied only if reading goes on past bad input. The stream closes at the end of this block,
    // which gets everything onto disk before the file is processed.
    out << "4;OC;2";
  }
  {
    LogCapture log;
    file.Process(H.Setup, prefix);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Resource init file found"), std::string::npos);
    EXPECT_NE(text.find("INIT output contact   3: closed"), std::string::npos);
    EXPECT_NE(text.find("INIT input  contact   1: sabotage"), std::string::npos);
    EXPECT_NE(text.find("INIT output contact   4: alternate"), std::string::npos);
  }
  EXPECT_TRUE(file.Done());
  EXPECT_EQ(Out(3)->Runtime.State.load(), CONTACT_STATE_CLOSED);
  EXPECT_EQ(In(1)->Runtime.State.load(), CONTACT_STATE_SABOTAGE);
  EXPECT_EQ(In(2)->Runtime.State.load(), CONTACT_STATE_UNKNOWN);
  EXPECT_EQ(Out(4)->Runtime.State.load(), CONTACT_STATE_ALTERNATING);
  // Starting states are stored without publishing them, unlike states that arrive as actions.
  EXPECT_TRUE(H.Services.OPC.empty());
  // Found once: a second call reads nothing.
  Out(3)->Runtime.State.store(CONTACT_STATE_OPEN);
  {
    LogCapture log;
    file.Process(H.Setup, prefix);
    // The shortened text matches both the found and the not found message, so the second call must
    // not even look for the file.
    EXPECT_EQ(log.Text().find("Resource init file"), std::string::npos);
  }
  EXPECT_EQ(Out(3)->Runtime.State.load(), CONTACT_STATE_OPEN);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dispatch_test
