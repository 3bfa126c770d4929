// The number fields: digits from the pad and the keys, the selection by click
// and Tab, the padding before a command, and Enter.
#include "tools/dask/tests/dask_test_support.h"

namespace {

TEST_F(DaskTest, TheMonitorFieldIsSelectedAtStartAndShownGrey) {
  Start();
  EXPECT_EQ(form->SelectedField(), TDaskModel::FieldMonitor);
  EXPECT_EQ(Field("Lab_Cam"), "0001");
  EXPECT_EQ(Field("Lab_Mon"), "001");
  EXPECT_EQ(Field("Lab_Preset"), "01");
  EXPECT_EQ(form->Form().Get<TLabelState>("Lab_Mon").Colour, TColour::Gray);
  EXPECT_EQ(form->Form().Get<TLabelState>("Lab_Cam").Colour, TColour::Black);
  EXPECT_EQ(form->Form().Get<TLabelState>("Lab_Preset").Colour, TColour::Black);
  EXPECT_EQ(form->Form().ActiveControl, "");
}

TEST_F(DaskTest, DigitsFillTheSelectedFieldUntilItIsFullAndThenStartOver) {
  struct Case {
    const char* label;
    const char* before;
    const char* typed;
    const char* after;
  };
  for (const Case& c : {Case{"Lab_Cam", "0001", "52", "52"}, Case{"Lab_Cam", "1234", "7", "7"},
                        Case{"Lab_Cam", "0001", "12345", "5"}, Case{"Lab_Mon", "001", "7", "7"},
                        Case{"Lab_Mon", "123", "45", "45"}, Case{"Lab_Mon", "12", "34", "4"},
                        Case{"Lab_Preset", "01", "9", "9"}, Case{"Lab_Preset", "9", "87", "7"}}) {
    SCOPED_TRACE(std::string(c.label) + " " + c.before + " + " + c.typed);
    Start();
    form->Click(c.label);
    form->Form().Get<TLabelState>(c.label).Caption = c.before;
    for (const char* digit = c.typed; *digit; ++digit) Digit(*digit);
    EXPECT_EQ(Field(c.label), c.after);
  }
}

TEST_F(DaskTest, TheDigitButtonsTakeTheFocusFromTheEditsAndEnterTheirDigit) {
  Start();
  form->Click("Lab_Cam");
  form->Focus("Ed_UserName");
  form->Click("Btn_5");
  EXPECT_EQ(form->Form().ActiveControl, "");
  form->Click("Btn_0");
  EXPECT_EQ(Field("Lab_Cam"), "50");
  EXPECT_EQ(EditText("Ed_UserName"), "sysadmin");
}

TEST_F(DaskTest, SwitchingPadsTheFieldsAndSendsTheCameraTypedToTheMonitor) {
  Connect();
  form->Click("Lab_Cam");
  Digit('5');
  Digit('2');
  EXPECT_EQ(Field("Lab_Cam"), "52");
  form->Click("SpeedButton1");
  EXPECT_EQ(api.Sent, (std::vector<std::string>{"CrossSwitch(52,1,0)"}));
  EXPECT_EQ(Field("Lab_Cam"), "0052");
  EXPECT_EQ(Field("Lab_Mon"), "001");
  EXPECT_EQ(Field("Lab_Preset"), "01");
}

TEST_F(DaskTest, EnterCallsThePresetWhenThePresetFieldIsSelectedAndSwitchesOtherwise) {
  struct Case {
    const char* label;
    const char* sent;
  };
  for (const Case& c : {Case{"Lab_Preset", "PrePosCallUp(7,3)"}, Case{"Lab_Mon", "CrossSwitch(7,4,0)"},
                        Case{"Lab_Cam", "CrossSwitch(7,4,0)"}}) {
    SCOPED_TRACE(c.label);
    api = TFakeClientApi();
    form.reset();
    Connect();
    form->Click("Lab_Cam");
    Digit('7');
    form->Click("Lab_Mon");
    Digit('4');
    form->Click("Lab_Preset");
    Digit('3');
    form->Click(c.label);
    Enter();
    EXPECT_EQ(api.Sent, (std::vector<std::string>{c.sent}));
    EXPECT_EQ(Field("Lab_Preset"), "03");
  }
}

TEST_F(DaskTest, TabWithoutAFocusedEditMovesTheSelectionMonitorPresetCameraMonitor) {
  Start();
  const std::vector<int32_t> expected = {TDaskModel::FieldPreset, TDaskModel::FieldCamera, TDaskModel::FieldMonitor,
                                         TDaskModel::FieldPreset};
  const char* labels[] = {"Lab_Mon", "Lab_Cam", "Lab_Preset"};
  for (int32_t field : expected) {
    Tab();
    EXPECT_EQ(form->SelectedField(), field);
    for (int32_t f = 0; f < 3; ++f)
      EXPECT_EQ(form->Form().Get<TLabelState>(labels[f]).Colour, f == field ? TColour::Gray : TColour::Black);
  }
  // The focused connect button is no edit either.
  form->Focus("Btn_Connect");
  Tab();
  EXPECT_EQ(form->SelectedField(), TDaskModel::FieldCamera);
}

TEST_F(DaskTest, TabInTheEditsCyclesServerUserPasswordAndLeavesTheSelection) {
  Start();
  form->Focus("Ed_TaviServer");
  for (const char* next : {"Ed_UserName", "Ed_Password", "Ed_TaviServer"}) {
    Tab();
    EXPECT_EQ(form->Form().ActiveControl, next);
  }
  EXPECT_EQ(form->SelectedField(), TDaskModel::FieldMonitor);
}

TEST_F(DaskTest, ADigitWithAnEditFocusedGoesToTheEdit) {
  Start();
  auto& user = form->Form().Get<TEditState>("Ed_UserName");
  user.SelStart = static_cast<int>(user.Text.size());
  ASSERT_TRUE(form->Type("Ed_UserName", "7"));
  EXPECT_EQ(user.Text, "sysadmin7");
  EXPECT_EQ(Field("Lab_Mon"), "001");
}

TEST_F(DaskTest, ClickingANumberFieldSelectsIt) {
  Start();
  form->Click("Lab_Preset");
  EXPECT_EQ(form->SelectedField(), TDaskModel::FieldPreset);
  Digit('4');
  EXPECT_EQ(Field("Lab_Preset"), "4");
  EXPECT_EQ(Field("Lab_Mon"), "001");
  EXPECT_EQ(form->Form().Get<TLabelState>("Lab_Preset").Colour, TColour::Gray);
  EXPECT_EQ(form->Form().Get<TLabelState>("Lab_Mon").Colour, TColour::Black);
}

}  // namespace
