// The alarm dialog over the recording client double: the grid's primitives and
// the alarm actions' effects as tables of grids, the mouse on the grid, the
// commands of its groups, the refreshes against a fake server, and the
// window's alarm commands, "Alarms" button and posted alarm actions.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "messages/actions/act_alarms.h"
#include "messages/queries/state_answers.h"
#include "notification_support.h"
#include "tools/testclient/alarm/alarm_dialog.h"
#include "tools/testclient/alarm_commands.h"

namespace testclient_test {
namespace {

using namespace TaviAPI_Namespace;

char MarkLetter(TAlarmMark mark) {
  switch (mark) {
    case TAlarmMark::Empty: return '.';
    case TAlarmMark::Queued: return 'q';
    case TAlarmMark::Presented: return 'p';
    case TAlarmMark::Removed: return 'x';
  }
  return '?';
}

const char* ColourName(TColour colour) {
  switch (colour) {
    case TColour::ButtonFace: return "face";
    case TColour::Red: return "red";
    case TColour::Green: return "green";
    case TColour::Gray: return "gray";
    case TColour::Black: return "black";
    default: return "other";
  }
}

// The alarm actions, as the server sends them.
CTaviMessage* Started(int64_t instance, int32_t group) { return new CActAlarmStarted(0, instance, 5, "Door", group, ""); }
CTaviMessage* Acked(int64_t instance) { return new CActAlarmAcked(0, instance, 5, "Door", 1, ""); }
CTaviMessage* Quitted(int64_t instance) { return new CActAlarmQuitted(0, instance, 5, "Door", 1, ""); }
CTaviMessage* Displayed(int32_t group, int64_t instance, bool otherCleared) {
  return new CActAlarmDisplayed(group, instance, 5, "Door", true, otherCleared);
}
CTaviMessage* Moved(int64_t instance, int32_t from, int32_t to) { return new CActAlarmMoved(instance, from, to); }
CTaviMessage* Copied(int64_t instance, int32_t from, int32_t to) { return new CActAlarmCopied(instance, from, to); }
CTaviMessage* Retriggered(int64_t instance, bool ackCleared) { return new CActAlarmRetriggered(instance, ackCleared); }
CTaviMessage* StatusChanged(int32_t group, bool enabled) { return new CActMonitorGroupStatusChanged(group, enabled); }

class AlarmDialogTest : public NotificationTest {
 protected:
  void SetUp() override {
    NotificationTest::SetUp();
    window_->SetReceivedActionTargets(nullptr);
    dialog_ = std::make_unique<TAlarmDlg>(*window_, Post);
    dialog_->Create();
    api_.Answers = [this](const std::vector<uint8_t>& bytes) -> std::optional<std::vector<uint8_t>> {
      const std::string query = TextOf(bytes);
      queries_.push_back(query);
      CTaviMessage* answer = server_ ? server_(query) : nullptr;
      if (!answer) return std::nullopt;
      std::vector<uint8_t> block = BinaryOf(answer);
      answer->Release();
      return block;
    };
  }
  void TearDown() override { dialog_.reset(); }

  CAlarmHandler& Grid() { return *dialog_->Grid(); }
  TFormState& Dialog() { return dialog_->Form(); }
  void Apply(std::initializer_list<CTaviMessage*> actions) {
    for (CTaviMessage* action : actions) dialog_->HandleAlarmAction(action);
  }
  // The rows in use: "instance indicator marks", marks '.' empty, 'q' queued,
  // 'p' presented, 'x' removed, column by column.
  Texts Rows() {
    Texts rows;
    for (int r = 0; r < kAlarmRows; ++r) {
      const CAlarmTag& tag = Grid().Row(r);
      std::string marks;
      for (const CAlarmOnMGTag& cell : tag.Cells) marks += MarkLetter(cell.Mark);
      if (tag.InstanceId == 0 && marks == "......" "." && tag.Indicator == TColour::ButtonFace) continue;
      rows.push_back(tag.Label + " " + ColourName(tag.Indicator) + " " + marks);
    }
    return rows;
  }
  std::string Headers() {
    std::string headers;
    for (int c = 0; c < kAlarmColumns; ++c)
      headers += std::to_string(Grid().Column(c).Number) + ":" + ColourName(Grid().Column(c).HeaderColour) + " ";
    return headers;
  }
  // The send lines of the log.
  Texts Sent() {
    Texts sent;
    for (const std::string& line : Lines())
      if (line.rfind("Send         >> ", 0) == 0) sent.push_back(line.substr(16));
    return sent;
  }
  // A press of the mouse button on a figure of the grid, at its centre.
  void Press(int figure, TMouseButton button) {
    const TBounds& b = Dialog().Get<TPaintBoxState>("PB_Alarms").Figures.at(static_cast<size_t>(figure)).Bounds;
    dialog_->MouseDown("PB_Alarms", button, {-1, -1, b.Left + b.Width / 2, b.Top + b.Height / 2});
    dialog_->MouseUp("PB_Alarms", button, {-1, -1, b.Left + b.Width / 2, b.Top + b.Height / 2});
  }

  TScriptedDialogServices dialogs_;
  std::unique_ptr<TAlarmDlg> dialog_;
  Texts queries_;
  std::function<CTaviMessage*(const std::string& query)> server_;
};

// The grid ------------------------------------------------------------------------

TEST_F(AlarmDialogTest, FifteenStartedAlarmsLeaveTheLastFourteenEachQueuedOnItsGroup) {
  EXPECT_EQ(Headers(), "1:black 2:black 3:black 4:black 5:black 6:black 7:black ");
  for (int64_t instance = 1; instance <= 15; ++instance) Apply({Started(instance, 2)});
  Texts expected;
  for (int64_t instance = 2; instance <= 15; ++instance) expected.push_back(std::to_string(instance) + " red .q.....");
  EXPECT_EQ(Rows(), expected);
  for (int r = 0; r < kAlarmRows; ++r) EXPECT_EQ(Grid().Row(r).InstanceId, r + 2);
}

TEST_F(AlarmDialogTest, AddRowTakesTheFirstFreeRowAndAnIdOfZeroOnlyScrolls) {
  EXPECT_EQ(Grid().AddRow(7), 0);
  EXPECT_EQ(Grid().AddRow(7), 1);  // an instance already shown gets a second row
  EXPECT_EQ(Grid().AddRow(0), 2);
  EXPECT_EQ(Rows(), (Texts{"7 red .......", "7 red ......."}));
  for (int64_t instance = 100; instance < 112; ++instance) Grid().AddRow(instance);
  EXPECT_EQ(Grid().FindRow(0), -1);
  EXPECT_EQ(Grid().AddRow(0), kAlarmRows - 1);  // all in use: the rows move up, row 13 is freed
  EXPECT_EQ(Grid().Row(0).InstanceId, 7);
  EXPECT_EQ(Grid().Row(12).InstanceId, 111);
  EXPECT_EQ(Grid().Row(13).InstanceId, 0);
  EXPECT_EQ(Grid().FindColumn(4), 3);
  EXPECT_EQ(Grid().FindColumn(8), -1);
}

struct TGridCase {
  const char* Name;
  std::function<std::vector<CTaviMessage*>()> Actions;
  Texts Rows;
};

void PrintTo(const TGridCase& c, std::ostream* out) { *out << c.Name; }

class AlarmActions : public AlarmDialogTest, public ::testing::WithParamInterface<TGridCase> {};

TEST_P(AlarmActions, ChangeTheGridAsTheyArrive) {
  for (CTaviMessage* action : GetParam().Actions()) dialog_->HandleAlarmAction(action);
  EXPECT_EQ(Rows(), GetParam().Rows);
}

using TActions = std::vector<CTaviMessage*>;

INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmActions,
    ::testing::Values(
        TGridCase{"DisplayedWithoutClearingKeepsTheOtherPresentedMark",
                  [] { return TActions{Started(1, 3), Started(2, 3), Displayed(3, 1, false), Displayed(3, 2, false)}; },
                  {"1 red ..p....", "2 red ..p...."}},
        TGridCase{"DisplayedWithClearingQueuesTheOtherPresentedMark",
                  [] { return TActions{Started(1, 3), Started(2, 3), Displayed(3, 1, false), Displayed(3, 2, true)}; },
                  {"1 red ..q....", "2 red ..p...."}},
        TGridCase{"DisplayedOfAnUnknownInstanceStillClearsTheColumn",
                  [] { return TActions{Started(1, 3), Displayed(3, 1, false), Displayed(3, 9, true)}; },
                  {"1 red ..q...."}},
        TGridCase{"AckedOfAnInstanceNotInTheGridChangesNothing",
                  [] { return TActions{Started(1, 1), Acked(2), Quitted(3), Retriggered(4, true)}; },
                  {"1 red q......"}},
        TGridCase{"AckedTurnsTheIndicatorGreenAndRetriggeredTrueRedAgain",
                  [] { return TActions{Started(1, 1), Started(2, 1), Acked(1), Acked(2), Retriggered(1, true),
                                       Retriggered(2, false)}; },
                  {"1 red q......", "2 green q......"}},
        TGridCase{"RetriggeredLeavesAQuittedIndicatorGray",
                  [] { return TActions{Started(1, 1), Quitted(1), Retriggered(1, true)}; }, {"1 gray x......"}},
        TGridCase{"MovedRemovesTheFromCellAndQueuesTheToCellEvenOnARemovedMark",
                  [] { return TActions{Started(1, 1), Moved(1, 1, 2), Moved(1, 2, 1)}; }, {"1 red qx....."}},
        TGridCase{"MovedKeepsAPresentedToCell",
                  [] { return TActions{Started(1, 1), Copied(1, 1, 2), Displayed(2, 1, true), Moved(1, 1, 2)}; },
                  {"1 red xp....."}},
        TGridCase{"CopiedFromARemovedCellKeepsTheRemovedMark",
                  [] { return TActions{Started(1, 1), Quitted(1), Copied(1, 1, 4)}; }, {"1 gray x..q..."}},
        TGridCase{"CopiedFromAnEmptyCellQueuesBoth",
                  [] { return TActions{Started(1, 1), Copied(1, 5, 6)}; }, {"1 red q...qq."}},
        TGridCase{"QuittedRemovesEveryPresentedOrQueuedCellOfTheRow",
                  [] { return TActions{Started(1, 1), Displayed(1, 1, true), Copied(1, 1, 3), Started(2, 3), Quitted(1)}; },
                  {"1 gray x.x....", "2 red ..q...."}},
        TGridCase{"ActionsOnGroupsOutsideTheColumnsChangeNoCell",
                  [] { return TActions{Started(1, 9), Displayed(9, 1, true), Moved(1, 9, 8), Copied(1, 9, 0)}; },
                  {"1 red ......."}},
        TGridCase{"AStartedAlarmOfInstanceZeroTakesNoRow", [] { return TActions{Started(0, 1)}; }, {}}),
    [](const ::testing::TestParamInfo<TGridCase>& info) { return std::string(info.param.Name); });

TEST_F(AlarmDialogTest, StatusChangesPaintTheHeadersRedWhenEnabledAndGreenWhenDisabled) {
  Apply({StatusChanged(3, false), StatusChanged(5, true), StatusChanged(9, false)});
  EXPECT_EQ(Headers(), "1:black 2:black 3:green 4:black 5:red 6:black 7:black ");
  EXPECT_EQ(Dialog().Get<TPaintBoxState>("PB_Alarms").Figures[TAlarmDlg::HeaderFigure(2)].TextColour, TColour::Green);
}

TEST_F(AlarmDialogTest, TheActionIsReleasedWithAndWithoutAGrid) {
  CTaviMessage* action = Started(1, 1);
  action->AddRef();
  dialog_->HandleAlarmAction(action);
  EXPECT_EQ(action->AddRef(), 2);  // only the test's own reference is left
  action->Release();
  TAlarmDlg uncreated(*window_, Post);  // FormCreate not run: no grid
  EXPECT_EQ(uncreated.Grid(), nullptr);
  uncreated.HandleAlarmAction(action);
  window_->AlarmCommands().SetDialog(dialog_.get());
}

TEST_F(AlarmDialogTest, TheFiguresShowTheMarksAtTheirPlaces) {
  Apply({Started(42, 2), Displayed(2, 42, true), Copied(42, 2, 4), Quitted(42), Started(43, 1)});
  const auto& figures = Dialog().Get<TPaintBoxState>("PB_Alarms").Figures;
  const TFigure& removed = figures[TAlarmDlg::CellFigure(0, 1)];
  EXPECT_EQ(removed.Bounds, (TBounds{112, 37, 32, 13}));
  EXPECT_EQ(removed.BrushStyle, TBrushStyle::DiagCross);
  EXPECT_EQ(removed.Pen, TColour::Black);
  const TFigure& queued = figures[TAlarmDlg::CellFigure(1, 0)];
  EXPECT_EQ(queued.Bounds, (TBounds{62, 63, 32, 13}));
  EXPECT_EQ(queued.Brush, TColour::Gray);
  EXPECT_EQ(queued.BrushStyle, TBrushStyle::Solid);
  EXPECT_EQ(figures[TAlarmDlg::CellFigure(1, 1)].Brush, TColour::ButtonFace);
  EXPECT_EQ(figures[TAlarmDlg::IndicatorFigure(0)].Brush, TColour::Gray);
  EXPECT_EQ(figures[TAlarmDlg::IndicatorFigure(0)].Kind, TFigureKind::Ellipse);
  EXPECT_EQ(figures[TAlarmDlg::IndicatorFigure(1)].Bounds, (TBounds{3, 62, 13, 13}));
  EXPECT_EQ(figures[TAlarmDlg::LabelFigure(1)].Text, "43");
  EXPECT_EQ(figures[TAlarmDlg::LabelFigure(1)].Bounds, (TBounds{16, 62, 32, 13}));
  EXPECT_EQ(figures[TAlarmDlg::HeaderFigure(6)].Bounds, (TBounds{360, 11, 34, 13}));
  EXPECT_EQ(figures[TAlarmDlg::HeaderFigure(6)].Text, "7");
  EXPECT_EQ(figures[TAlarmDlg::HeaderFigure(0)].Hint, "Left click makes it actual, right click presents the next");
  EXPECT_EQ(figures[TAlarmDlg::LabelFigure(0)].Hint, "Left click makes it actual, right click presents");
  // Seven separators and fourteen row lines, black.
  int separators = 0, lines = 0;
  for (const TFigure& figure : figures) {
    if (figure.Brush != TColour::Black || figure.Kind != TFigureKind::Rectangle) continue;
    separators += figure.Bounds == TBounds{52 + 50 * separators, 11, 1, 383} ? 1 : 0;
    lines += figure.Bounds == TBounds{3, 30 + 26 * lines, 399, 2} ? 1 : 0;
  }
  EXPECT_EQ(separators, 7);
  EXPECT_EQ(lines, 14);
}

// The mouse -------------------------------------------------------------------------

TEST_F(AlarmDialogTest, RightClicksOnCellsPresentOnlyQueuedOrPresentedMarksWithTheWholeInstance) {
  constexpr int64_t kBig = 5000000000;
  Apply({Started(kBig, 2), Displayed(2, kBig, true), Copied(kBig, 2, 3), Moved(kBig, 3, 4)});
  ASSERT_EQ(Rows(), Texts{"5000000000 red .pxq..."});
  Press(TAlarmDlg::CellFigure(0, 0), TMouseButton::Right);  // empty
  Press(TAlarmDlg::CellFigure(0, 2), TMouseButton::Right);  // removed
  Press(TAlarmDlg::CellFigure(0, 1), TMouseButton::Left);   // left clicks on cells do nothing
  Press(TAlarmDlg::CellFigure(5, 1), TMouseButton::Right);  // a free row
  EXPECT_EQ(Sent(), Texts{});
  Press(TAlarmDlg::CellFigure(0, 1), TMouseButton::Right);
  Press(TAlarmDlg::CellFigure(0, 3), TMouseButton::Right);
  EXPECT_EQ(Sent(), (Texts{TextForm("PopUpAlarm(2,0,5000000000)"), TextForm("PopUpAlarm(4,0,5000000000)")}));
}

TEST_F(AlarmDialogTest, TheRowLabelAndTheHeadersMakeTheCurrentInstanceAndGroup) {
  constexpr int64_t kBig = 5000000000;
  Apply({Started(kBig, 2)});
  Press(TAlarmDlg::LabelFigure(0), TMouseButton::Left);
  EXPECT_EQ(Dialog().Get<TLabelState>("L_ActualAlarm").Caption, "5000000000");
  ASSERT_TRUE(dialog_->Click("BT_AlarmShow"));
  Press(TAlarmDlg::LabelFigure(0), TMouseButton::Right);
  Press(TAlarmDlg::LabelFigure(1), TMouseButton::Left);  // a free row's label
  Press(TAlarmDlg::LabelFigure(1), TMouseButton::Right);
  EXPECT_EQ(Dialog().Get<TLabelState>("L_ActualAlarm").Caption, "5000000000");
  Press(TAlarmDlg::HeaderFigure(4), TMouseButton::Left);
  EXPECT_EQ(Dialog().Get<TLabelState>("L_ActualMG").Caption, "5");
  Press(TAlarmDlg::HeaderFigure(6), TMouseButton::Right);
  EXPECT_EQ(Sent(), (Texts{TextForm("PopUpAlarm(0,0,5000000000)"), TextForm("PopUpAlarm(0,0,5000000000)"),
                           TextForm("PopUpNextAlarm(7,0)")}));
  // Negative instances (alarms started without a database) are not made current.
  Apply({Started(-3, 1)});
  Press(TAlarmDlg::LabelFigure(1), TMouseButton::Left);
  EXPECT_EQ(Dialog().Get<TLabelState>("L_ActualAlarm").Caption, "5000000000");
  EXPECT_EQ(dialog_->ContextPopup("PB_Alarms", 20, 40), "");
}

// The commands ----------------------------------------------------------------------------

struct TCommandCase {
  const char* Name;
  std::function<void(TFormState&)> Prepare;
  const char* Button;
  Texts Sent;
};

void PrintTo(const TCommandCase& c, std::ostream* out) { *out << c.Name; }

class AlarmCommandButtons : public AlarmDialogTest, public ::testing::WithParamInterface<TCommandCase> {};

TEST_P(AlarmCommandButtons, SendTheirActions) {
  TFormState& f = Dialog();
  f.Get<TLabelState>("L_ActualMG").Caption = "3";
  f.Get<TLabelState>("L_ActualAlarm").Caption = "77";
  f.Get<TEditState>("ED_MG_AddOn").Text = "mg text";
  f.Get<TEditState>("ED_AL_AddOn").Text = "alarm text";
  f.Get<TEditState>("ED_AT_AddOn").Text = "type text";
  f.Get<TSpinEditState>("SE_ActualType").SetValue(5);
  f.Get<TSpinEditState>("SE_MGFrom").SetValue(2);
  f.Get<TSpinEditState>("SE_MGTo").SetValue(6);
  if (GetParam().Prepare) GetParam().Prepare(f);
  ASSERT_TRUE(dialog_->Click(GetParam().Button));
  Texts expected;
  for (const std::string& text : GetParam().Sent) expected.push_back(TextForm(text));
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(dialogs_.Problems(), "");
}

void AllOnGroup(TFormState& f) { f.Get<TCheckBoxState>("CBMGAll").SetChecked(true); }
void NoComments(TFormState& f) {
  for (const char* edit : {"ED_MG_AddOn", "ED_AL_AddOn", "ED_AT_AddOn"}) f.Get<TEditState>(edit).Text.clear();
}
void MarkedAlarm(TFormState& f) {
  f.Get<TRadioButtonState>("RB_Presented").Checked = false;
  f.Get<TRadioButtonState>("RB_MarkedAlarm").Checked = true;
}
void NoNumbers(TFormState& f) {
  f.Get<TLabelState>("L_ActualMG").Caption = "x";
  f.Get<TLabelState>("L_ActualAlarm").Caption = "";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmCommandButtons,
    ::testing::Values(
        TCommandCase{"AckOnTheGroup", nullptr, "BT_MGAck", {"AckAlarmByMG(0,3,\"\",\"mg text\")"}},
        TCommandCase{"AckAllOnTheGroup", AllOnGroup, "BT_MGAck", {"AckAllAlarmsOnMG(0,3,\"\",\"mg text\")"}},
        TCommandCase{"QuitOnTheGroup", nullptr, "BT_MGQuit", {"QuitAlarmByMG(0,3,\"\",\"mg text\")"}},
        TCommandCase{"QuitAllOnTheGroup", AllOnGroup, "BT_MGQuit", {"QuitAllAlarmsOnMG(0,3,\"\",\"mg text\")"}},
        TCommandCase{"AnEmptyCommentIsSentEmpty", NoComments, "BT_MGAck", {"AckAlarmByMG(0,3,\"\",\"\")"}},
        TCommandCase{"NextOnTheGroup", nullptr, "BT_MGNext", {"PopUpNextAlarm(3,0)"}},
        TCommandCase{"AckTheAlarm", nullptr, "BT_AlarmAck", {"AckAlarmByInstance(0,77,\"alarm text\")"}},
        TCommandCase{"QuitTheAlarm", nullptr, "BT_AlarmQuit", {"QuitAlarmByInstance(0,77,\"alarm text\")"}},
        TCommandCase{"ShowTheAlarm", nullptr, "BT_AlarmShow", {"PopUpAlarm(0,0,77)"}},
        TCommandCase{"AckByType", nullptr, "BtnAckAlarmByType", {"AckAlarmByType(0,5,\"\",\"type text\")"}},
        TCommandCase{"QuitByType", nullptr, "BtnQuitAlarmByType", {"QuitAlarmByType(0,5,\"\",\"type text\")"}},
        TCommandCase{"StartByType", nullptr, "BtnStartAlarmByType", {"StartAlarm(0,5,\"\",\"type text\")"}},
        TCommandCase{"StartWithoutComment", NoComments, "BtnStartAlarmByType", {"StartAlarm(0,5,\"\",\"\")"}},
        TCommandCase{"CopyThePresentedAlarm", nullptr, "ButtonCopy", {"CopyActualAlarm(2,6,0,0,\"\")"}},
        TCommandCase{"MoveThePresentedAlarm", nullptr, "ButtonMove", {"MoveActualAlarm(2,6,0,0,\"\")"}},
        TCommandCase{"CopyTheMarkedAlarm", MarkedAlarm, "ButtonCopy", {"CopyAlarmByInstance(2,6,0,77,\"\")"}},
        TCommandCase{"MoveTheMarkedAlarm", MarkedAlarm, "ButtonMove", {"MoveAlarmByInstance(2,6,0,77,\"\")"}},
        TCommandCase{"EnableTheGroup", nullptr, "ButtonMGEnable", {"MonitorGroupEnable(3)"}},
        TCommandCase{"DisableTheGroup", nullptr, "ButtonMGDisable", {"MonitorGroupDisable(3)"}},
        TCommandCase{"AckWithoutANumberSendsNothing", NoNumbers, "BT_MGAck", {}},
        TCommandCase{"NextWithoutANumberSendsNothing", NoNumbers, "BT_MGNext", {}},
        TCommandCase{"ShowWithoutANumberSendsNothing", NoNumbers, "BT_AlarmShow", {}},
        TCommandCase{"CopyOfThePresentedAlarmNeedsNoNumber", NoNumbers, "ButtonCopy", {"CopyActualAlarm(2,6,0,0,\"\")"}}),
    [](const ::testing::TestParamInfo<TCommandCase>& info) { return std::string(info.param.Name); });

TEST_F(AlarmDialogTest, EnableDisableAndTheMarkedCopyShowTheConversionErrorOfALabelThatIsNoNumber) {
  Dialog().Get<TLabelState>("L_ActualMG").Caption = "x";
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "'x' is not a valid integer value", ModalResult::Ok);
  dialog_->Click("ButtonMGEnable");
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "'x' is not a valid integer value", ModalResult::Ok);
  dialog_->Click("ButtonMGDisable");
  Dialog().Get<TLabelState>("L_ActualAlarm").Caption = "1e3";
  Dialog().Get<TRadioButtonState>("RB_Presented").Checked = false;
  Dialog().Get<TRadioButtonState>("RB_MarkedAlarm").Checked = true;
  dialogs_.ExpectMessage(dialogs_.ApplicationTitle, "'1e3' is not a valid integer value", ModalResult::Ok);
  dialog_->Click("ButtonMove");
  EXPECT_EQ(Sent(), Texts{});
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(AlarmDialogTest, TheWindowsAlarmCommandsSendOneActionEach) {
  TAlarmCommands& alarms = window_->AlarmCommands();
  alarms.SendAckAlarmByMG(4, "seen", true);
  alarms.SendAckAlarmByMG(4, "", false);
  alarms.SendQuitAlarmByInstance("done", -2);
  alarms.SendPopUpAlarm(6, 5000000000);
  EXPECT_EQ(Sent(), (Texts{TextForm("AckAllAlarmsOnMG(0,4,\"\",\"seen\")"), TextForm("AckAlarmByMG(0,4,\"\",\"\")"),
                           TextForm("QuitAlarmByInstance(0,-2,\"done\")"), TextForm("PopUpAlarm(6,0,5000000000)")}));
}

// The window's button and its posted actions ------------------------------------------------

TEST_F(AlarmDialogTest, TheAlarmsButtonShowsTheDialogAndHidesItAgain) {
  EXPECT_FALSE(dialog_->IsShowing());
  ASSERT_TRUE(window_->Click("BtnShowAlarms"));
  EXPECT_TRUE(dialog_->IsShowing());
  EXPECT_EQ(dialogs_.ShownForms(), Texts{"TAlarmDlg"});
  window_->Click("BtnShowAlarms");
  EXPECT_FALSE(dialog_->IsShowing());
  window_->Click("BtnShowAlarms");
  EXPECT_TRUE(dialog_->IsShowing());
}

TEST_F(AlarmDialogTest, ReceivedAlarmActionsArePostedToTheDialogWithAReferenceOfTheirOwn) {
  CTaviMessage* started = Started(12, 1);
  NotifyMessage(BinaryOf(started));
  started->Release();
  // The window's message, then the dialog's posted event.
  queue_.Run();
  EXPECT_EQ(Rows(), Texts{"12 red q......"});
  CTaviMessage* acked = Acked(12);
  NotifyMessage(BinaryOf(acked));
  acked->Release();
  queue_.Run();
  EXPECT_EQ(Rows(), Texts{"12 green q......"});
}

TEST_F(AlarmDialogTest, AnEventPostedToADialogThatWentIsReleasedUnrun) {
  TWindowQueue dialogQueue;
  auto late = std::make_unique<TAlarmDlg>(*window_, [&](std::function<void()> call) { return dialogQueue.Post(std::move(call)); });
  late->Create();
  CTaviMessage* started = Started(12, 1);
  NotifyMessage(BinaryOf(started));
  started->Release();
  queue_.Run();
  ASSERT_EQ(dialogQueue.Size(), 1u);
  EXPECT_EQ(late->Grid()->FindRow(12), -1);
  late.reset();
  dialogQueue.Run();
  EXPECT_EQ(Rows(), Texts{});  // the fixture's dialog was not the one posted to
}

// Refresh ---------------------------------------------------------------------------------------

// A server of nine monitor groups 11 to 19 (13 disabled) and two active alarms:
// alarm 5 (instance 500, acknowledged, on groups 12, 14 and 16, presented on 12
// and 16) and alarm 8 (instance 800, only on group 11, queued).
CTaviMessage* NineGroupsTwoAlarms(const std::string& query) {
  auto group = [](int32_t number) -> CTaviMessage* {
    if (number > 19) return nullptr;
    return new CSAMonitorGroupInfo(number, "G", "", number != 13, true, 0, 0);
  };
  auto number = [&](int) { return std::stoi(query.substr(query.rfind(',') + 1)); };
  if (query.rfind("?GetFirstMonitorGroup(", 0) == 0) return group(11);
  if (query.rfind("?GetNextMonitorGroup(", 0) == 0) return group(number(0) + 1);
  if (query.rfind("?GetFirstAlarm(", 0) == 0) return new CSAAlarmInfo(5, "Door", "", 500, true, true, 3, 12, true);
  if (query.rfind("?GetNextAlarm(", 0) == 0 && number(0) == 5)
    return new CSAAlarmInfo(8, "Gate", "", 800, true, false, 1, 11, false);
  if (query.rfind("?GetAlarmOnMGByIndex(5,", 0) == 0) {
    const int index = number(0);
    if (index == 1) return new CSAAlarmOnMGInfo(14, true, false);
    if (index == 2) return new CSAAlarmOnMGInfo(16, true, true);
    return new CSAMonitorGroupInfo(1, "", "", true, true, 0, 0);  // another type ends the loop
  }
  if (query.rfind("?GetAlarmOnMGInfo(5,", 0) == 0) {
    const int on = number(0);
    if (on == 14) return new CSAAlarmOnMGInfo(14, true, false);
    if (on == 16) return new CSAAlarmOnMGInfo(16, true, true);
    if (on == 12) return new CSAAlarmOnMGInfo(12, true, true);
  }
  return nullptr;
}

TEST_F(AlarmDialogTest, ModeOneRebuildsTheGridAskingForTheAlarmsGroupsByIndex) {
  Apply({Started(1, 1), StatusChanged(2, true)});
  server_ = NineGroupsTwoAlarms;
  ASSERT_TRUE(dialog_->Click("ButtonRefresh1"));
  EXPECT_EQ(Headers(), "11:red 12:red 13:green 14:red 15:red 16:red 17:red ");
  EXPECT_EQ(Rows(), (Texts{"500 green .p.q.p.", "800 red q......"}));
  Texts byIndex;
  for (const std::string& query : queries_)
    if (query.find("AlarmOnMG") != std::string::npos) byIndex.push_back(query);
  EXPECT_EQ(byIndex, (Texts{"?GetAlarmOnMGByIndex(5,1)", "?GetAlarmOnMGByIndex(5,2)", "?GetAlarmOnMGByIndex(5,3)"}));
  // The seventh group ends the columns: no query after group 17.
  int groups = 0;
  for (const std::string& query : queries_) groups += query.find("MonitorGroup(") != std::string::npos ? 1 : 0;
  EXPECT_EQ(groups, 7);
  EXPECT_EQ(api_.BlocksHandedOut, api_.BlocksFreed);
}

TEST_F(AlarmDialogTest, ModeTwoAsksForTheAlarmOnEachOfTheSevenColumns) {
  server_ = NineGroupsTwoAlarms;
  dialog_->Click("ButtonRefresh2");
  EXPECT_EQ(Rows(), (Texts{"500 green .p.q.p.", "800 red q......"}));
  Texts onGroups;
  for (const std::string& query : queries_)
    if (query.find("AlarmOnMG") != std::string::npos) onGroups.push_back(query);
  Texts expected;
  for (int group = 11; group <= 17; ++group) expected.push_back("?GetAlarmOnMGInfo(5," + std::to_string(group) + ")");
  EXPECT_EQ(onGroups, expected);
}

TEST_F(AlarmDialogTest, ARefreshWithoutAnswersClearsTheRowsAndKeepsTheNumbers) {
  Apply({Started(1, 2), StatusChanged(2, false)});
  dialog_->Click("ButtonRefresh1");
  EXPECT_EQ(Rows(), Texts{});
  EXPECT_EQ(Headers(), "1:black 2:black 3:black 4:black 5:black 6:black 7:black ");
  EXPECT_EQ(queries_, (Texts{TextForm("?GetFirstMonitorGroup(false,false)"), TextForm("?GetFirstAlarm(true,false)")}));
}

}  // namespace
}  // namespace testclient_test
