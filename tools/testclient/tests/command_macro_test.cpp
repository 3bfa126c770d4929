// The command macro: recording what is sent, replaying it tick by tick, once
// or cyclically, and the step delay.
#include <string>

#include "dialogs/common/scripted_dialog_services.h"
#include "sending_support.h"

namespace testclient_test {
namespace {

class CommandMacroTest : public SendingTest {
 protected:
  TCommandMacro& Macro() { return window_->Macro(); }
  // Returns a copy, so a list taken earlier does not change when the macro does.
  Texts MacroLines() { return *window_->CommandMacro(); }
  std::string Caption(const char* button) { return Form().Get<TButtonState>(button).Caption; }
  bool Enabled(const char* control) { return Form().FindControl(control)->Enabled; }
  TColour Lamp(const char* shape) { return Form().Get<TShapeState>(shape).Brush; }
  TTimerState& StepTimer() { return Form().Get<TTimerState>("Timer_MacroStep"); }
  // Goes through the button and not through Enter, so the text takes the path that a recording
  // listens to.
  void SendText(const std::string& text) {
    Command(text);
    window_->Click("Btn_SendCmd1");
  }
  // A macro recorded from the texts.
  void Record(const Texts& texts) {
    // The first click starts the recording and the second ends it. The macro must be empty before,
    // since with lines in it the first click asks whether to delete them. The texts are really
    // sent meanwhile, so the calls are cleared at the end and a test counts those of its replay
    // alone.
    window_->Click("Btn_RecMacro");
    for (const std::string& text : texts) SendText(text);
    window_->Click("Btn_RecMacro");
    api_.Calls.clear();
  }
  // Plays the user's part in message boxes: a test names the message it expects and the button to
  // press, and an empty Problems() at its end confirms that the dialogs went as scripted.
  TScriptedDialogServices dialogs_;
};

TEST_F(CommandMacroTest, RecWithAnEmptyMacroAsksNothingAndRecordsWhatIsSent) {
  window_->Click("Btn_RecMacro");
  EXPECT_TRUE(window_->Recording);
  // Set by starting alone, before any line is recorded.
  EXPECT_TRUE(window_->MacroChanged);
  EXPECT_EQ(Caption("Btn_RecMacro"), "Stop");
  EXPECT_FALSE(Enabled("Btn_RunMacro"));
  EXPECT_EQ(Lamp("Shape_RecMacro"), TColour::Lime);
  // Three texts give two lines. The first is recorded in the spelling of the parsed action, not as
  // typed; "Foo(" does not parse, so it is not sent and leaves no line; the query is recorded like
  // an action.
  SendText("crossswitch(1,2,0)");
  SendText("Foo(");
  SendText("?GetVideoOutput(1)");
  EXPECT_EQ(MacroLines(), (Texts{"CrossSwitch(1,2,0)", TextForm("?GetVideoOutput(1)")}));
  EXPECT_EQ(Form().Get<TLabelState>("Lab_MacroSize").Caption, "2");
  window_->Click("Btn_RecMacro");
  EXPECT_FALSE(window_->Recording);
  EXPECT_EQ(Caption("Btn_RecMacro"), "Rec");
  EXPECT_TRUE(Enabled("Btn_RunMacro"));
  EXPECT_EQ(Lamp("Shape_RecMacro"), TColour::Black);
  SendText("CrossSwitch(3,3,0)");
  // The send after "Stop" adds nothing, so the count stays at the two lines recorded before.
  EXPECT_EQ(MacroLines().size(), 2u);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(CommandMacroTest, RecWithLinesAsksAndNoKeepsThem) {
  Record({"CrossSwitch(1,2,0)"});
  // Recording has set the flag. It is reset here so that the check after "No" can tell an
  // untouched macro from a changed one.
  window_->MacroChanged = false;
  dialogs_.ExpectMessage("Warning", "Current macro will be deleted! Continue?", ModalResult::No);
  window_->Click("Btn_RecMacro");
  EXPECT_FALSE(window_->Recording);
  EXPECT_FALSE(window_->MacroChanged);
  EXPECT_EQ(MacroLines(), Texts{"CrossSwitch(1,2,0)"});
  EXPECT_EQ(Caption("Btn_RecMacro"), "Rec");
  dialogs_.ExpectMessage("Warning", "Current macro will be deleted! Continue?", ModalResult::Yes);
  window_->Click("Btn_RecMacro");
  EXPECT_TRUE(window_->Recording);
  // "Yes" empties the macro at once, before anything new is sent, and the size label follows.
  EXPECT_TRUE(MacroLines().empty());
  EXPECT_EQ(Form().Get<TLabelState>("Lab_MacroSize").Caption, "0");
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(CommandMacroTest, RecordingKeeps2048LinesAndGoesOn) {
  window_->Click("Btn_RecMacro");
  // Sends the parsed actions directly, without the command box. The numbers 0 to 2047 fill the
  // macro; 2048 and 2049 are still sent but no longer recorded, so the last line is that of 2047
  // while the API sees 2050 calls.
  for (int i = 0; i < 2050; ++i) Sender().SendAction(Parse("CrossSwitch(" + std::to_string(i) + ",1,0)"));
  EXPECT_EQ(MacroLines().size(), 2048u);
  EXPECT_EQ(MacroLines().back(), "CrossSwitch(2047,1,0)");
  EXPECT_EQ(Form().Get<TLabelState>("Lab_MacroSize").Caption, "2048");
  EXPECT_TRUE(window_->Recording);
  EXPECT_EQ(api_.Calls.size(), 2050u);
}

TEST_F(CommandMacroTest, AOneLineMacroWithoutCyclingIsSentOnceAndStopsAfterTheFirstTick) {
  Record({"CrossSwitch(1,2,0)"});
  Form().Get<TSpinEditState>("Spin_CmdDelay").SetValue(30);
  window_->Click("Btn_RunMacro");
  EXPECT_TRUE(window_->MacroRunning);
  EXPECT_EQ(Caption("Btn_RunMacro"), "Stop");
  EXPECT_FALSE(Enabled("Btn_RecMacro"));
  EXPECT_EQ(Lamp("Shape_RunMacro"), TColour::Lime);
  EXPECT_TRUE(StepTimer().Enabled);
  EXPECT_EQ(StepTimer().Interval, 30);
  EXPECT_TRUE(api_.Calls.empty());  // the first line goes with the first tick
  // The test fires the tick itself, so the interval of 30 need not pass.
  window_->Timer("Timer_MacroStep");
  EXPECT_EQ(api_.Calls, Texts{"SendMessage(3)"});
  EXPECT_EQ(api_.Sent, BinaryForm("CrossSwitch(1,2,0)"));
  // The first tick sends line zero, finds no further line and no cycling, and stops in the same
  // tick. The buttons, the lamp, the timer and the step are all back at rest without a second one.
  EXPECT_FALSE(window_->MacroRunning);
  EXPECT_FALSE(StepTimer().Enabled);
  EXPECT_EQ(Caption("Btn_RunMacro"), "Run");
  EXPECT_TRUE(Enabled("Btn_RecMacro"));
  EXPECT_EQ(Lamp("Shape_RunMacro"), TColour::Black);
  EXPECT_EQ(window_->MacroStep, 0);
}

TEST_F(CommandMacroTest, WithCyclingTheThirdTickOfATwoLineMacroSendsLineZeroAgain) {
  Record({"CrossSwitch(1,2,0)", "CrossSwitch(3,4,0)"});
  // The box starts unchecked, so one click turns cycling on.
  window_->Click("CB_MacroCycle");
  window_->Click("Btn_RunMacro");
  std::vector<std::vector<uint8_t>> sent;
  std::vector<TColour> lamps;
  // Tick 0 sends line zero, tick 1 sends line one, and tick 2 wraps round to line zero, which
  // leaves the step at 1.
  for (int tick = 0; tick < 3; ++tick) {
    window_->Timer("Timer_MacroStep");
    // Sent holds the latest message, so it is copied after each tick, before the next one replaces
    // it.
    sent.push_back(api_.Sent);
    lamps.push_back(Lamp("Shape_RunMacro"));
  }
  EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{BinaryForm("CrossSwitch(1,2,0)"), BinaryForm("CrossSwitch(3,4,0)"),
                                                     BinaryForm("CrossSwitch(1,2,0)")}));
  // Starting the run turns the lamp to Lime, and each tick switches it, so the first tick already
  // shows Black.
  EXPECT_EQ(lamps, (std::vector<TColour>{TColour::Black, TColour::Lime, TColour::Black}));  // blinking
  EXPECT_TRUE(window_->MacroRunning);
  EXPECT_EQ(window_->MacroStep, 1);
  // "Stop" ends it.
  window_->Click("Btn_RunMacro");
  EXPECT_FALSE(window_->MacroRunning);
  EXPECT_FALSE(StepTimer().Enabled);
  // Stopping in the middle rewinds, so the next run begins with line zero and not with line one.
  EXPECT_EQ(window_->MacroStep, 0);
}

TEST_F(CommandMacroTest, RunDuringRecordingAndRecDuringReplayDoNothing) {
  window_->Click("Btn_RecMacro");
  SendText("CrossSwitch(1,2,0)");
  window_->Macro().Btn_RunMacroClick();  // the button is disabled; the handler refuses too
  EXPECT_FALSE(window_->MacroRunning);
  EXPECT_FALSE(StepTimer().Enabled);
  EXPECT_TRUE(window_->Recording);
  window_->Click("Btn_RecMacro");
  window_->Click("Btn_RunMacro");
  // The macro holds a line here, so a handler that went on would ask whether to delete it. No
  // message is scripted, and the empty Problems() below shows that none came up.
  window_->Macro().Btn_RecMacroClick();
  EXPECT_FALSE(window_->Recording);
  EXPECT_TRUE(window_->MacroRunning);
  EXPECT_EQ(MacroLines().size(), 1u);
  EXPECT_EQ(dialogs_.Problems(), "");
}

// With no lines the click changes nothing: the timer stays off and the caption does not turn to
// "Stop".
TEST_F(CommandMacroTest, AnEmptyMacroDoesNotStart) {
  window_->Click("Btn_RunMacro");
  EXPECT_FALSE(window_->MacroRunning);
  EXPECT_FALSE(StepTimer().Enabled);
  EXPECT_EQ(Caption("Btn_RunMacro"), "Run");
}

TEST_F(CommandMacroTest, TheStepDelaySetsTheTimersInterval) {
  const auto& delay = Form().Get<TSpinEditState>("Spin_CmdDelay");
  EXPECT_EQ(delay.MinValue, 10);
  EXPECT_EQ(delay.MaxValue, 5000);
  EXPECT_EQ(delay.Hint, "Delay between single macro steps.");
  EXPECT_EQ(Form().Get<TLabelState>("Label_CmdDelay").Caption, "Cmd delay [ms]");
  const auto& cycle = Form().Get<TCheckBoxState>("CB_MacroCycle");
  EXPECT_EQ(cycle.Caption, "Cycle macro");
  EXPECT_EQ(cycle.Hint, "Execute macro cyclically");
  EXPECT_FALSE(cycle.Checked());
  window_->Focus("Spin_CmdDelay");
  Form().Get<TSpinEditState>("Spin_CmdDelay").SetValue(25);
  // The typed "0" is added to the 25 already there. This gives 250, which lies within 10 to 5000
  // and goes to the timer as its interval without starting it.
  window_->Type("Spin_CmdDelay", "0");
  EXPECT_EQ(StepTimer().Interval, 250);
  EXPECT_FALSE(StepTimer().Enabled);
}

TEST_F(CommandMacroTest, AReplayAppliesTheCurrentSendToOptionsAndGoesOnAfterALineThatNoLongerParses) {
  Record({"CrossSwitch(1,2,0)"});
  // Adds the text without parsing it. A recording could not produce this line, because a text that
  // does not parse is not sent.
  Macro().AddMacroLine("Foo(");
  Macro().AddMacroLine("CrossSwitch(3,4,0)");
  // The recipient is chosen after the recording, so the 7 found in the sent message can only come
  // from the options as they are during the replay.
  window_->Click("CB_SendTo");
  Form().Get<TSpinEditState>("SE_SendTo").SetValue(7);
  window_->Click("Btn_RunMacro");
  window_->Timer("Timer_MacroStep");
  EXPECT_EQ(RecipientOf(api_.Sent), 7);
  // This tick meets "Foo(": it logs the parse error and sends nothing, but the step moves on, so
  // the next tick sends the third line.
  window_->Timer("Timer_MacroStep");
  window_->Timer("Timer_MacroStep");
  EXPECT_EQ(api_.Sent, BinaryForm("CrossSwitch(3,4,0)", 7));
  const Texts lines = Lines();
  // Stops the test on a shorter log, where end() - 3 would point before the first line. The last
  // three lines are compared because the recording has logged a line of its own before them.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Texts(lines.end() - 3, lines.end()),
            (Texts{Send("CrossSwitch(1,2,0)"), Error("Parse error!"), Send("CrossSwitch(3,4,0)")}));
  EXPECT_FALSE(window_->MacroRunning);
}

}  // namespace
}  // namespace testclient_test
