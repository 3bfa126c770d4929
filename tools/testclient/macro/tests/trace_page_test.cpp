// The page "Q-MakroPlayer" over the recording client double, with the counter
// moved by the test and the scripted services: trace names, the editor,
// recording from received actions, playback at the actions' delays, and the
// trace file through the page.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/clock.h"
#include "compat/file_util.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/testclient/macro/macro_player.h"
#include "tools/testclient/macro/makro_action_form.h"
#include "tools/testclient/macro/trace_page.h"
#include "tools/testclient/tests/notification_support.h"

namespace testclient_test {
namespace {

using testclient::EditorPlayer;
using testclient::RunningPlayer;
using testclient::TMakroTracePage;

class TracePageTest : public NotificationTest {
 protected:
  void SetUp() override {
    EditorPlayer.Clear();
    RunningPlayer.Clear();
    previous_ = compat::SetClock(&clock_);
    NotificationTest::SetUp();
    window_->SetReceivedActionTargets(nullptr);
  }
  void TearDown() override {
    window_.reset();
    compat::SetClock(previous_);
    EditorPlayer.Clear();
    RunningPlayer.Clear();
  }
  TMakroTracePage& Page() { return window_->MakroTraces(); }
  TListViewState& Traces() { return Form().Get<TListViewState>("LvMakroTraces"); }
  TListViewState& Rows() { return Form().Get<TListViewState>("LvMakroActions"); }
  Texts Names() {
    Texts names;
    for (int i = 0; i < Traces().Count(); ++i) names.push_back(Traces().Item(i).Caption);
    return names;
  }
  // "delay action" per row of the editor.
  Texts RowTexts() {
    Texts rows;
    for (int i = 0; i < Rows().Count(); ++i) rows.push_back(Rows().Item(i).Caption + " " + Rows().Item(i).SubItems.at(0));
    return rows;
  }
  void Rename(int index, const std::string& name) {
    ASSERT_TRUE(window_->EditCaption("LvMakroTraces", index));
    ASSERT_TRUE(window_->EndEditCaption("LvMakroTraces", name));
  }
  // A new trace of the name with start and stop actions, selected in the editor.
  void NewTrace(const std::string& name, const std::string& start, const std::string& stop = "") {
    window_->Click("BtMakroTraceAdd");
    Rename(Traces().IndexOf(Traces().Selected()), name);
    Form().Get<TEditState>("EdMakroStartBy").Text = start;
    Form().Get<TEditState>("EdMakroStopBy").Text = stop;
  }
  // A row as the action form adds it: the list stays in delay order.
  void AddRow(const std::string& delay, const std::string& action) {
    TListItem& row = Rows().Add();
    row.Caption = delay;
    row.SubItems = {action};
    Rows().AlphaSort();
  }
  void At(uint64_t ms) {
    ASSERT_GE(ms, elapsed_);
    clock_.Advance(ms - elapsed_);
    elapsed_ = ms;
  }
  void Tick() { window_->Timer("TmMakroPlay"); }
  Texts Sent() {
    Texts sent;
    for (const std::string& line : Lines())
      if (line.rfind("Send         >> ", 0) == 0) sent.push_back(line.substr(16));
    return sent;
  }
  bool Idle() {
    return !Form().Get<TTimerState>("TmMakroRec").Enabled && !Form().Get<TTimerState>("TmMakroPlay").Enabled;
  }

  compat::ManualClock clock_{1000};
  compat::Clock* previous_ = nullptr;
  uint64_t elapsed_ = 0;
  TScriptedDialogServices dialogs_;
};

const std::string kGo = TextForm("CustomAction(1,\"go\")");
const std::string kStop = TextForm("CustomAction(2,\"stop\")");
const std::string kClose = TextForm("CloseContact(7)");
const std::string kOpen = TextForm("OpenContact(7)");

// Names ---------------------------------------------------------------------------

TEST_F(TracePageTest, AddsTakeTheSmallestFreeNumberWithoutRegardToCase) {
  window_->Click("BtMakroTraceAdd");
  window_->Click("BtMakroTraceAdd");
  Rename(1, "trace 3");
  EXPECT_EQ(Names(), (Texts{"Trace 1", "trace 3"}));
  window_->Click("BtMakroTraceAdd");
  window_->Click("BtMakroTraceAdd");
  EXPECT_EQ(Names(), (Texts{"Trace 1", "Trace 2", "trace 3", "Trace 4"}));
  EXPECT_EQ(Traces().Selected()->Caption, "Trace 4");
  Texts stored;
  for (const auto& [name, trace] : EditorPlayer.Traces) stored.push_back(name);
  EXPECT_EQ(stored, (Texts{"Trace 1", "Trace 2", "Trace 4", "trace 3"}));
}

TEST_F(TracePageTest, ARenameToATakenNameInOtherCaseOrToBlanksIsRefusedAndBlanksAreTrimmed) {
  window_->Click("BtMakroTraceAdd");
  window_->Click("BtMakroTraceAdd");
  Rename(1, "TRACE 1");
  Rename(1, "   ");
  EXPECT_EQ(Names(), (Texts{"Trace 1", "Trace 2"}));
  Form().Get<TEditState>("EdMakroStartBy").Text = kGo;
  Rename(1, "  Door ");
  EXPECT_EQ(Names(), (Texts{"Trace 1", "Door"}));
  ASSERT_EQ(EditorPlayer.Traces.count("Door"), 1u);
  EXPECT_EQ(EditorPlayer.Traces.count("Trace 2"), 0u);
  EXPECT_EQ(EditorPlayer.Traces.at("Door").Name, "Door");
  EXPECT_NE(EditorPlayer.Traces.at("Door").StartBy.Get(), nullptr);  // the editor was stored first
}

TEST_F(TracePageTest, NoRenameWhileATraceIsPlayedBack) {
  NewTrace("Door", kGo);
  window_->Click("BtMakroPlayback");
  ASSERT_TRUE(Page().PlayingBack());
  EXPECT_FALSE(window_->EditCaption("LvMakroTraces", 0));  // the list is locked
  std::string caption = "Gate";
  Page().LvMakroTracesEdited(Traces().Item(0), caption);
  EXPECT_EQ(caption, "Door");
  EXPECT_EQ(EditorPlayer.Traces.count("Gate"), 0u);
  EXPECT_TRUE(Form().Get<TSpeedButtonState>("BtMakroPlayStop").Enabled);
  for (const char* control : {"LvMakroActions", "BtMakroTraceAdd", "EdMakroStartBy", "CbMakroRetrigger", "BtMakroRecord"})
    EXPECT_FALSE(Form().FindControl(control)->Enabled) << control;
  window_->Click("BtMakroPlayStop");
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(RunningPlayer.Traces.empty());
  EXPECT_FALSE(Form().Get<TSpeedButtonState>("BtMakroPlayStop").Enabled);
  EXPECT_TRUE(window_->EditCaption("LvMakroTraces", 0));
}

TEST_F(TracePageTest, SelectingAnotherTraceStoresTheEditorAndShowsTheOther) {
  NewTrace("Door", kGo, kStop);
  AddRow("250", kClose);
  Form().Get<TComboBoxState>("CbMakroRetrigger").Select(1);
  window_->Click("BtMakroTraceAdd");
  EXPECT_EQ(RowTexts(), Texts{});
  EXPECT_EQ(Form().Get<TEditState>("EdMakroStartBy").Text, "");
  window_->SelectItem("LvMakroTraces", 0);
  EXPECT_EQ(Form().Get<TEditState>("EdMakroStartBy").Text, kGo);
  EXPECT_EQ(Form().Get<TEditState>("EdMakroStopBy").Text, kStop);
  EXPECT_EQ(Form().Get<TComboBoxState>("CbMakroRetrigger").ItemIndex, 1);
  EXPECT_EQ(RowTexts(), Texts{"250 " + kClose});
  EXPECT_TRUE(Rows().Item(0).Selected);
  window_->SelectItem("LvMakroTraces", 0, false);
  EXPECT_EQ(RowTexts(), Texts{});
  EXPECT_TRUE(EditorPlayer.Traces.at("Door").Retrigger);
}

// Recording ----------------------------------------------------------------------------

TEST_F(TracePageTest, RecordingKeepsTheActionsBetweenStartAndStopWithTheirDelays) {
  NewTrace("Door", kGo, kStop);
  window_->Click("BtMakroRecord");
  ASSERT_TRUE(Page().Recording());
  Receive("CloseContact(3)");  // before the start: nothing
  At(50);
  Receive(kGo);
  At(170);
  Receive(kClose);
  At(530);
  Receive(kOpen);
  Receive(kStop);
  EXPECT_EQ(RowTexts(), (Texts{"120 " + kClose, "480 " + kOpen}));
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(RunningPlayer.Traces.empty());
  const auto& stored = EditorPlayer.Traces.at("Door").Actions;
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].Delay, 120u);
  EXPECT_EQ(stored[1].Delay, 480u);
  Receive(kGo);  // idle again: not recorded
  EXPECT_EQ(RowTexts().size(), 2u);
}

TEST_F(TracePageTest, RecordingAgainAsksWhetherToClearTheRowsAndNoAppendsSorted) {
  NewTrace("Door", kGo, kStop);
  AddRow("300", TextForm("CloseContact(9)"));
  dialogs_.ExpectMessage("Confirmation", "Do you want to clear action list first?", ModalResult::No);
  window_->Click("BtMakroRecord");
  Receive(kGo);
  At(120);
  Receive(kClose);
  At(480);
  Receive(kOpen);
  Receive(kStop);
  EXPECT_EQ(RowTexts(), (Texts{"120 " + kClose, "300 " + TextForm("CloseContact(9)"), "480 " + kOpen}));
  dialogs_.ExpectMessage("Confirmation", "Do you want to clear action list first?", ModalResult::Yes);
  window_->Click("BtMakroRecord");
  At(600);
  Receive(kGo);
  At(610);
  Receive(kOpen);
  Receive(kStop);
  EXPECT_EQ(RowTexts(), Texts{"10 " + kOpen});
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(TracePageTest, RecordingWithRetriggerEndsAtTheNextStartAction) {
  NewTrace("Door", kGo);
  Form().Get<TComboBoxState>("CbMakroRetrigger").Select(1);
  window_->Click("BtMakroRecord");
  Receive(kGo);
  At(40);
  Receive(kClose);
  Receive(kGo);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(RowTexts(), Texts{"40 " + kClose});
}

TEST_F(TracePageTest, ATraceWithoutStartActionRefusesRecordingAndPlayback) {
  NewTrace("Door", "no action");
  for (const char* button : {"BtMakroRecord", "BtMakroPlayback"}) {
    dialogs_.ExpectMessage("Error", "Please specify 'Start By' action first!", ModalResult::Ok);
    window_->Click(button);
    EXPECT_TRUE(Idle()) << button;
  }
  EXPECT_TRUE(RunningPlayer.Traces.empty());
  EXPECT_EQ(dialogs_.Problems(), "");
}

// Playback -----------------------------------------------------------------------------

TEST_F(TracePageTest, ActionsOfDelayZeroGoOutInTheFirstTickAfterTheStartAction) {
  NewTrace("Now", kGo);
  AddRow("0", kClose);
  AddRow("0", kOpen);
  AddRow("0", "not an action");
  window_->Click("BtMakroPlayback");
  Tick();
  EXPECT_EQ(Sent(), Texts{});  // waits for its start action
  Receive(kGo);
  Tick();
  EXPECT_EQ(Sent(), (Texts{kClose, kOpen}));
  Tick();
  EXPECT_EQ(Sent().size(), 2u);
}

TEST_F(TracePageTest, PlaybackSendsEachActionAtItsDelayThenWaitsForTheStartAgain) {
  NewTrace("Door", kGo, kStop);
  AddRow("480", kOpen);
  AddRow("120", kClose);
  window_->Click("BtMakroPlayback");
  Receive(kGo);
  struct TStep {
    uint64_t At;
    Texts Sent;
  };
  const TStep steps[] = {{119, {}}, {120, {kClose}}, {479, {kClose}}, {500, {kClose, kOpen}}, {900, {kClose, kOpen}}};
  for (const TStep& step : steps) {
    At(step.At);
    Tick();
    EXPECT_EQ(Sent(), step.Sent) << step.At;
  }
  Receive(kGo);  // the trace ended: the start action plays it again
  At(1020);
  Tick();
  EXPECT_EQ(Sent(), (Texts{kClose, kOpen, kClose}));
  Receive(kStop);
  At(1500);
  Tick();
  EXPECT_EQ(Sent().size(), 3u);
  EXPECT_TRUE(Page().PlayingBack());  // only "Stop playback" ends the playback
  Form().Get<TTimerState>("TmMakroRec").Enabled = true;
  const bool before = Form().Get<TSpeedButtonState>("BtMakroPlayback").Enabled;
  window_->Timer("TmMakroRec");
  EXPECT_NE(Form().Get<TSpeedButtonState>("BtMakroPlayback").Enabled, before);
}

TEST_F(TracePageTest, AStartActionDuringPlaybackIsIgnoredOrStartsOverAsTheRetriggerSays) {
  struct TCase {
    int Retrigger;
    Texts Sent;
  };
  const TCase cases[] = {{0, {kClose, kOpen}}, {1, {kClose, kClose}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Retrigger);
    NewTrace("Door " + std::to_string(c.Retrigger), kGo);
    AddRow("100", kClose);
    AddRow("200", kOpen);
    Form().Get<TComboBoxState>("CbMakroRetrigger").Select(c.Retrigger);
    window_->Click("BtMakroPlayback");
    const size_t before = Sent().size();
    Receive(kGo);
    At(elapsed_ + 100);
    Tick();
    Receive(kGo);
    At(elapsed_ + 100);
    Tick();
    const Texts all = Sent();
    EXPECT_EQ(Texts(all.begin() + static_cast<long>(before), all.end()), c.Sent);
    window_->Click("BtMakroPlayStop");
  }
}

// Actions and the file --------------------------------------------------------------------

TEST_F(TracePageTest, TheActionFormAddsAndEditsRowsKeptInDelayOrder) {
  NewTrace("Door", kGo);
  auto answer = [](int32_t delay, std::string text) {
    return [delay, text](TFormPresenter& form) {
      form.Form().Get<TSpinEditState>("EdDelay").SetValue(delay);
      form.Form().Get<TEditState>("EdAction").Text = text;
      form.Click("BtOkay");
    };
  };
  dialogs_.ExpectModal("TMakroAction", answer(500, kOpen));
  window_->Click("BtMakroActionAdd");
  dialogs_.ExpectModal("TMakroAction", answer(100, kClose));
  window_->Click("BtMakroActionAdd");
  EXPECT_EQ(RowTexts(), (Texts{"100 " + kClose, "500 " + kOpen}));
  dialogs_.ExpectModal("TMakroAction", [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TSpinEditState>("EdDelay").Value, 100);
    EXPECT_EQ(form.Form().Get<TEditState>("EdAction").Text, kClose);
    answer(700, kClose)(form);
  });
  window_->DoubleClick("LvMakroActions", 0);
  EXPECT_EQ(RowTexts(), (Texts{"500 " + kOpen, "700 " + kClose}));
  dialogs_.ExpectModal("TMakroAction", ModalResult::Cancel);
  window_->Click("BtMakroActionAdd");
  Rows().SelectOnly(&Rows().Item(0));
  window_->Click("BtMakroActionDelete");
  EXPECT_EQ(RowTexts(), Texts{"700 " + kClose});
  EXPECT_TRUE(Rows().Item(0).Selected);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(TracePageTest, SavedTracesComeBackThroughLoad) {
  compat::testing::TempDir folder;
  const std::string file = folder / "traces.ini";
  NewTrace("Door", kGo, kStop);
  AddRow("120", kClose);
  NewTrace("Alarm", kOpen);
  dialogs_.ExpectSaveFile(file);
  window_->Click("BtMakroSave");
  window_->Click("BtMakroTraceDelete");
  window_->Click("BtMakroTraceDelete");
  EXPECT_EQ(Names(), Texts{});
  EXPECT_TRUE(EditorPlayer.Traces.empty());
  dialogs_.ExpectOpenFile(file);
  window_->Click("BtMakroLoad");
  EXPECT_EQ(Names(), (Texts{"Alarm", "Door"}));
  EXPECT_EQ(Traces().Selected(), &Traces().Item(0));
  EXPECT_EQ(Form().Get<TEditState>("EdMakroStartBy").Text, kOpen);
  window_->SelectItem("LvMakroTraces", 1);
  EXPECT_EQ(Form().Get<TEditState>("EdMakroStopBy").Text, kStop);
  EXPECT_EQ(RowTexts(), Texts{"120 " + kClose});
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(TracePageTest, ARefusedFileKeepsTheTracesAndSaysWhy) {
  compat::testing::TempDir folder;
  const std::string file = folder / "traces.ini";
  std::ofstream(file, std::ios::binary) << "[Big]\n" << std::string(testclient::kTraceFileMaxBytes, 'x');
  NewTrace("Door", kGo, kStop);
  dialogs_.ExpectOpenFile(file);
  dialogs_.ExpectMessage("Error", "The file is larger than 4 MB.", ModalResult::Ok);
  window_->Click("BtMakroLoad");
  EXPECT_EQ(Names(), (Texts{"Door"}));
  EXPECT_EQ(EditorPlayer.Traces.count("Door"), 1u);
  EXPECT_EQ(Form().Get<TEditState>("EdMakroStartBy").Text, kGo);
  EXPECT_EQ(dialogs_.Problems(), "");
}

// A disk that fills up and a "folder" that is a file: one box names the file
// and the cause, the old file stays byte for byte and nothing is left beside it.
TEST_F(TracePageTest, ASaveThatFailsSaysWhichFileAndWhy) {
  compat::testing::TempDir folder;
  const std::string old = "[Old]\r\nName=Old\r\n";
  std::ofstream(folder / "traces.ini", std::ios::binary) << old;
  NewTrace("Door", kGo, kStop);
  const std::pair<std::string, const char*> targets[] = {{folder / "traces.ini", "No space left on device"},
                                                         {folder / "traces.ini/new.ini", "Not a directory"}};
  for (const auto& [target, cause] : targets) {
    SCOPED_TRACE(target);
    if (target == folder / "traces.ini") compat::InjectReplaceFault(8, ENOSPC);
    dialogs_.ExpectSaveFile(target);
    dialogs_.ExpectMessage("Error", "Unable to create the file\n" + target + ": " + cause, ModalResult::Ok);
    window_->Click("BtMakroSave");
    std::ifstream in(folder / "traces.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  }
  EXPECT_EQ(dialogs_.Messages().back().Type, TMessageType::Error);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(TracePageTest, DeleteSelectsTheTraceBelowElseTheOneAbove) {
  for (int i = 0; i < 3; ++i) window_->Click("BtMakroTraceAdd");
  Traces().SelectOnly(&Traces().Item(1));
  window_->Click("BtMakroTraceDelete");
  EXPECT_EQ(Names(), (Texts{"Trace 1", "Trace 3"}));
  EXPECT_EQ(Traces().Selected()->Caption, "Trace 3");
  window_->Click("BtMakroTraceDelete");
  EXPECT_EQ(Traces().Selected()->Caption, "Trace 1");
  EXPECT_EQ(EditorPlayer.Traces.size(), 1u);
}

}  // namespace
}  // namespace testclient_test
