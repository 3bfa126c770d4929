// The commands: the actions of the pads and the function keys, what a held
// camera pad button sends at press and release, and nothing sent without a
// connection.
#include "tools/dask/tests/dask_test_support.h"

#include "messages/actions/act_system.h"

namespace {

TEST_F(DaskTest, AHeldCameraPadButtonSendsItsMovementAtPressAndItsStopAtRelease) {
  struct Case {
    const char* button;
    const char* press;
    const char* release;
  };
  for (const Case& c : {Case{"Btn_ZP", "ZoomIn(7,0)", "ZoomStop(7)"}, Case{"Btn_ZM", "ZoomOut(7,0)", "ZoomStop(7)"},
                        Case{"Btn_FP", "FocusFar(7,0)", "FocusStop(7)"},
                        Case{"Btn_FM", "FocusNear(7,0)", "FocusStop(7)"}, Case{"Btn_L", "PanLeft(7,0)", "PanStop(7)"},
                        Case{"Btn_R", "PanRight(7,0)", "PanStop(7)"}, Case{"Btn_U", "TiltUp(7,0)", "TiltStop(7)"},
                        Case{"Btn_D", "TiltDown(7,0)", "TiltStop(7)"}}) {
    SCOPED_TRACE(c.button);
    api = TFakeClientApi();
    form.reset();
    Connect();
    form->Click("Lab_Cam");
    Digit('7');
    ASSERT_TRUE(form->MouseDown(c.button));
    EXPECT_EQ(api.Sent, (std::vector<std::string>{c.press}));
    EXPECT_EQ(Field("Lab_Cam"), "0007");  // the press padded the fields
    ASSERT_TRUE(form->MouseUp(c.button));
    EXPECT_EQ(api.Sent, (std::vector<std::string>{c.press, c.release}));
    form->Click(c.button);  // the click after the release sends nothing more
    EXPECT_EQ(api.Sent.size(), 2u);
  }
}

TEST_F(DaskTest, TheReleaseReadsTheCameraAsThePressLeftIt) {
  Connect();
  form->Click("Lab_Cam");
  Digit('9');
  form->MouseDown("Btn_L");
  Digit('3');  // typed while the button is held: the full field starts over
  form->MouseUp("Btn_L");
  EXPECT_EQ(api.Sent, (std::vector<std::string>{"PanLeft(9,0)", "PanStop(3)"}));
}

TEST_F(DaskTest, ClearMonitorAndPresetSendTheirActionsForThePaddedFields) {
  Connect();
  form->Click("Lab_Mon");
  Digit('4');
  form->Click("Btn_ClearMon");
  form->Click("Btn_Preset");
  EXPECT_EQ(api.Sent, (std::vector<std::string>{"ClearVideoOutput(4)", "PrePosCallUp(1,1)"}));
  EXPECT_EQ(Field("Lab_Mon"), "004");
}

TEST_F(DaskTest, TheFunctionActionsSendACustomActionWithTheirNumberAndTheConnectedUser) {
  Start();
  form->Form().Get<TEditState>("Ed_UserName").Text = "op";
  Connect();
  form->Form().Get<TEditState>("Ed_UserName").Text = "typed later";  // not the connected user
  form->Focus("Ed_UserName");
  form->Execute("Act_F3");
  EXPECT_EQ(form->Form().ActiveControl, "");
  form->Click("Btn_F1");  // the button runs its action
  form->Execute("Act_F2");
  form->Execute("Act_F4");
  EXPECT_EQ(api.Sent, (std::vector<std::string>{"CustomAction(3,\"op\")", "CustomAction(1,\"op\")",
                                                "CustomAction(2,\"op\")", "CustomAction(4,\"op\")"}));
}

TEST_F(DaskTest, EveryCommandWithoutAConnectionSendsNothing) {
  Start();
  for (const char* button : {"SpeedButton1", "Btn_ClearMon", "Btn_Preset", "Btn_F1", "Btn_F4"}) form->Click(button);
  for (const char* button : {"Btn_FP", "Btn_FM", "Btn_ZP", "Btn_ZM", "Btn_L", "Btn_R", "Btn_U", "Btn_D"}) {
    form->MouseDown(button);
    form->MouseUp(button);
  }
  Enter();
  EXPECT_EQ(api.Take(), std::vector<std::string>());
  EXPECT_EQ(Field("Lab_Cam"), "0001");
}

TEST_F(DaskTest, SendActionReleasesTheActionWithAndWithoutAConnection) {
  Start();
  for (bool connected : {false, true}) {
    SCOPED_TRACE(connected);
    if (connected) Connect();
    auto* action = new TaviAPI_Namespace::CActCustomAction(5, "x");
    action->AddRef();  // the test's own reference
    form->SendAction(action);
    EXPECT_EQ(action->RefCount(), 1);
    EXPECT_EQ(api.Sent, connected ? std::vector<std::string>{"CustomAction(5,\"x\")"} : std::vector<std::string>());
    action->Release();
  }
}

}  // namespace
