// The main window: its pages and shared controls, its creation and close, and
// the end of a connection.
#include <string>
#include <vector>

#include "platform/actions/include/plx_actions.h"
#include "procapi/exports/tavi_api.h"
#include "test_client_support.h"

namespace testclient_test {
namespace {

using Texts = std::vector<std::string>;

TEST_F(TestClientTest, TheWindowHasTheElevenPagesInTheirOrderAndItsSize) {
  auto window = Window();
  const TFormState& f = window->Form();
  EXPECT_EQ(f.Caption, "TaviAPI Test Client");
  EXPECT_TRUE(f.MainWindow);
  EXPECT_EQ(f.Position, TFormPosition::ScreenCenter);
  EXPECT_EQ(f.Width, 750);
  EXPECT_EQ(f.Height, 644);
  EXPECT_EQ(f.ClientWidth, 750);
  EXPECT_EQ(f.ClientHeight, 640);
  EXPECT_EQ(f.HintHidePause, 20000);
  Texts sheets, captions;
  for (TControlState* sheet : f.Children("PG_Actions")) {
    sheets.push_back(sheet->Name);
    captions.push_back(static_cast<TTabSheetState*>(sheet)->Caption);
  }
  EXPECT_EQ(sheets, (Texts{"TabSheet1", "TabSheet_VideoDigIO", "TabSheet9", "TabSheet8", "TabSheet3", "TabSheet5",
                           "TabSheet6", "TabSheet2", "TabSheet4", "TabSheet7", "TabSheet10"}));
  EXPECT_EQ(captions, (Texts{"Server", "Video/DigIO", "Q-MakroPlayer", "Illuminators", "Global options", "DB viewer",
                             "DB filter", "System statistics", "Filter Halcyra", "Filter Mirrane", "Filter Plavik"}));
  const auto& pages = f.Get<TPageControlState>("PG_Actions");
  EXPECT_EQ(pages.Bounds.Height, 406);
  EXPECT_TRUE(pages.FixedHeight);
  EXPECT_EQ(pages.ActivePage, 0);
  // The pages on top, the shared controls below, the log at the bottom.
  Texts top;
  for (TControlState* control : f.Children(""))
    if (control->Kind != TControlKind::Timer) top.push_back(control->Name);
  EXPECT_EQ(top, (Texts{"PG_Actions", "Pnl_Shared", "Memo_Log"}));
  EXPECT_EQ(f.Get<TMemoState>("Memo_Log").Text, "");
}

TEST_F(TestClientTest, TheServerPageHasItsFiveEditsWithMaskedPasswords) {
  auto window = Window();
  const TFormState& f = window->Form();
  struct TField {
    std::string Edit, Label, Text;
    char Mask;
  };
  const std::vector<TField> fields = {{"Ed_Server", "Server", "127.0.0.1", 0},
                                      {"Ed_User1", "User", "sysadmin", 0},
                                      {"Ed_Pwd1", "Password", "bravopine", '*'},  // the default password
                                      {"Ed_User2", "Second user", "", 0},
                                      {"Ed_Pwd2", "Password", "", '*'}};
  Texts edits;
  for (TControlState* control : f.Children("TabSheet1"))
    if (control->Kind == TControlKind::Edit) edits.push_back(control->Name);
  EXPECT_EQ(edits, (Texts{"Ed_Server", "Ed_User1", "Ed_Pwd1", "Ed_User2", "Ed_Pwd2"}));
  for (const TField& field : fields) {
    SCOPED_TRACE(field.Edit);
    const auto& edit = f.Get<TEditState>(field.Edit);
    EXPECT_EQ(edit.Text, field.Text);
    EXPECT_EQ(edit.PasswordChar, field.Mask);
    const TLabelState* label = nullptr;
    for (TControlState* control : f.Children("TabSheet1"))
      if (control->Kind == TControlKind::Label && static_cast<TLabelState*>(control)->FocusControl == field.Edit)
        label = static_cast<TLabelState*>(control);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption, field.Label);
    EXPECT_NEAR(label->Bounds.Top, edit.Bounds.Top, 6);  // beside its edit
  }
}

TEST_F(TestClientTest, TheSharedControlsHaveTheirCaptionsAndToolTips) {
  auto window = Window();
  const TFormState& f = window->Form();
  struct TControlText {
    std::string Name, Caption, Hint;
  };
  const std::vector<TControlText> buttons = {
      {"Btn_Connect", "Conn", "Connect to TaviServer according the adjustments in the Server tab."},
      {"Btn_Disconnect", "Dcon", "Disconnect from TaviServer"},
      {"Btn_RecMacro", "Rec", ""},
      {"Btn_RunMacro", "Run", "Run macro according the options in the Global Options tab."},
      {"Btn_SendCmd1", "Send", "Send direct command to TaviServer"},
      {"Btn_ClearLog", "Clear", "Clear log viewer"},
      {"Btn_LoadParams", "Load", "Load surface parameters from registy"},
      {"Btn_SaveParams", "Save", "Save surface parameters to registry"}};
  for (const TControlText& b : buttons) {
    SCOPED_TRACE(b.Name);
    const auto& button = f.Get<TButtonState>(b.Name);
    EXPECT_EQ(button.Caption, b.Caption);
    EXPECT_EQ(button.Hint, b.Hint);
    EXPECT_EQ(button.Parent, "Pnl_Shared");
  }
  // "Log" is a toggle button, down at the start.
  const auto& log = f.Get<TSpeedButtonState>("Btn_Log");
  EXPECT_EQ(log.Caption, "Log");
  EXPECT_EQ(log.Hint, "Stop / continue log data");
  EXPECT_EQ(log.Parent, "Pnl_Shared");
  EXPECT_TRUE(log.Toggle);
  EXPECT_TRUE(log.Down);
  const std::vector<TControlText> lamps = {{"Shape_Connected", "", "Client is connected to TaviServer"},
                                           {"Shape_RecMacro", "", "Rec macro"},
                                           {"Shape_RunMacro", "", "Run macro"},
                                           {"Shape_Refreshing", "", "Auto state refresh or database fetch is working"}};
  for (const TControlText& l : lamps) {
    SCOPED_TRACE(l.Name);
    const auto& lamp = f.Get<TShapeState>(l.Name);
    EXPECT_EQ(lamp.Shape, TShapeKind::Circle);
    EXPECT_EQ(lamp.Brush, TColour::Black);
    EXPECT_EQ(lamp.Hint, l.Hint);
  }
  Texts rights;
  for (TControlState* control : f.Children("Pnl_Shared"))
    if (control->Name.rfind("Lab_Right", 0) == 0) {
      rights.push_back(control->Hint);
      EXPECT_EQ(control->Colour, TColour::Black) << control->Name;
    }
  EXPECT_EQ(rights, (Texts{"Supervisor", "Setup", "Multi login", "Access database", "Control database", "DirectAction",
                           "Special actions", "Alarm actions", "Generic 1", "Generic 2", "Generic 3", "Generic 4",
                           "Generic 5"}));
  EXPECT_NE(f.FindControl("Lab_RightSupervisor"), nullptr);
  EXPECT_NE(f.FindControl("Lab_RightGeneric5"), nullptr);
  const auto& size = f.Get<TLabelState>("Lab_MacroSize");
  EXPECT_EQ(size.Caption, "0");
  EXPECT_EQ(size.Hint, "Number of single commands inside the current macro.");
  const auto& commands = f.Get<TComboBoxState>("CB_CommandList");
  EXPECT_EQ(commands.Style, TComboStyle::DropDown);
  ASSERT_EQ(commands.Items.size(), 1u);
  EXPECT_EQ(commands.Items[0].Text, "CrossSwitch(1,1,0)");
  EXPECT_EQ(commands.Text, "CrossSwitch(1,1,0)");
  EXPECT_EQ(commands.Hint, "Input direct command.");
  EXPECT_EQ(f.Get<TMemoState>("Memo_Log").Hint, "Communication log");
  // Every shared control lies inside the window's width.
  for (TControlState* control : f.Children("Pnl_Shared"))
    EXPECT_LE(control->Bounds.Left + control->Bounds.Width, 730) << control->Name;
}

TEST_F(TestClientTest, TheTimersAndFileDialogsHaveTheirStartSettings) {
  auto window = Window();
  const TFormState& f = window->Form();
  struct TTimer {
    std::string Name;
    int Interval;
    bool Running;
  };
  const std::vector<TTimer> timers = {
      {"Timer_MacroStep", 100, false},         {"Timer_VideoStateRefresh", 5000, true},
      {"Timer_DigIOStateRefresh", 5000, true}, {"Timer_ActionTableRefresh", 5000, true},
      {"Timer_AlarmTableRefresh", 5000, true}, {"Timer_ClearTelemetryAct", 1000, true},
      {"PingTimer", 1000, true},               {"TmMakroRec", 600, false},
      {"TmMakroPlay", 50, false}};
  for (const TTimer& t : timers) {
    SCOPED_TRACE(t.Name);
    const auto& timer = f.Get<TTimerState>(t.Name);
    EXPECT_EQ(timer.Interval, t.Interval);
    EXPECT_EQ(timer.Enabled, t.Running);
  }
  EXPECT_EQ(window->SaveDialog.DefaultExt, "html");
  EXPECT_EQ(window->SaveDialog.Filter, "HTML files|*.html;*.htm");
  for (const TFileDialogRequest* dialog : {&window->DlgMakroLoad, &window->DlgMakroSave}) {
    EXPECT_EQ(dialog->DefaultExt, "ini");
    EXPECT_EQ(dialog->FileName, "QMakroPlayer.ini");
    EXPECT_EQ(dialog->Filter, "INI files (*.ini)|*.ini|All files (*.*)|*.*");
  }
}

TEST_F(TestClientTest, CreationWritesTheGridHeadersEmptiesTheStateAndSetsTheParameterLevel) {
  ASSERT_TRUE(Plavik_Action_SetPriorityLevel(3));
  auto window = Window();
  const TFormState& f = window->Form();
  auto headers = [&](const char* name) {
    const auto& grid = f.Get<TStringGridState>(name);
    Texts row;
    for (int col = 0; col < grid.ColCount(); ++col) row.push_back(grid.Cell(col, 0));
    return row;
  };
  EXPECT_EQ(headers("SG_Actions"), (Texts{"PK", "Local time", "TypeID", "Type name", "Kind", "SenderID", "Sender name",
                                          "Sender descr", "Action data", "Alarm reference", "Alarm relation",
                                          "GMT time"}));
  EXPECT_EQ(headers("SG_Alarms"),
            (Texts{"PK", "Local time", "Text", "TypeID", "Type name", "Type descr", "Start monitor groupID",
                   "Start monitor group name", "Start monitor group descr", "Ack", "Quit", "QsmII",
                   "Monitor group changed", "GMT time"}));
  EXPECT_EQ(f.Get<TStringGridState>("SG_Actions").Parent, "TabSheet5");
  int32_t level = 0;
  ASSERT_TRUE(Plavik_Action_GetPriorityLevel(&level));
  EXPECT_EQ(level, 8);
  EXPECT_EQ(window->ClientHandle(), 0);
  ASSERT_NE(window->CommandMacro(), nullptr);
  EXPECT_TRUE(window->CommandMacro()->empty());
  EXPECT_FALSE(window->Recording || window->MacroRunning || window->MacroChanged || window->TelemetryActive);
  EXPECT_EQ(window->MacroStep, 0);
  EXPECT_EQ(window->LastQueryAnswer, nullptr);
  EXPECT_TRUE(api_.Calls.empty());
}

TEST_F(TestClientTest, DisconnectFromServerEndsTheClientInOrderAndPaintsTheLampBlack) {
  auto window = Window();
  auto& lamp = window->Form().Get<TShapeState>("Shape_Connected");
  lamp.Brush = TColour::Lime;
  window->SetClientHandle(7);
  window->DisconnectFromServer();
  EXPECT_EQ(api_.Calls, (Texts{"ActivateServerPing(7,0)", "Disconnect(7)", "Destroy(7)"}));
  EXPECT_EQ(window->ClientHandle(), 0);
  EXPECT_EQ(lamp.Brush, TColour::Black);
  // Failures of the calls change nothing of the order or the end.
  api_.Calls.clear();
  api_.Answer = false;
  window->SetClientHandle(9);
  lamp.Brush = TColour::Lime;
  window->DisconnectFromServer();
  EXPECT_EQ(api_.Calls, (Texts{"ActivateServerPing(9,0)", "Disconnect(9)", "Destroy(9)"}));
  EXPECT_EQ(window->ClientHandle(), 0);
  EXPECT_EQ(lamp.Brush, TColour::Black);
}

TEST_F(TestClientTest, DisconnectFromServerWithoutAHandleCallsNothing) {
  auto window = Window();
  auto& lamp = window->Form().Get<TShapeState>("Shape_Connected");
  lamp.Brush = TColour::Lime;
  window->DisconnectFromServer();
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_EQ(lamp.Brush, TColour::Black);
}

TEST_F(TestClientTest, DisconnectFromServerReleasesAClientOfTheRealLibrary) {
  TProcTestClientApi library;
  TTestClientContext context;
  context.Api = &library;
  TForm_TaviAPITestMain window(context);
  window.Create();
  int32_t handle = 0;
  ASSERT_TRUE(TaviAPI_Database_Create(&handle, "TAVISERVER", "127.0.0.1", "sysadmin",
                                      "7f31c0e95b2d8a4617c3e0b9d5a28f14", nullptr, nullptr));
  ASSERT_NE(handle, 0);
  bool connected = true;
  ASSERT_TRUE(TaviAPI_Database_Connected(handle, &connected));
  EXPECT_FALSE(connected);
  window.SetClientHandle(handle);
  window.DisconnectFromServer();
  EXPECT_EQ(window.ClientHandle(), 0);
  EXPECT_FALSE(TaviAPI_Database_Connected(handle, &connected));  // the handle is gone
}

TEST_F(TestClientTest, CloseStopsTheTimersPausesDisconnectsAndFreesTheMacroAndKey) {
  auto window = Window();
  window->SetClientHandle(5);
  window->BeginShow(false);
  window->Close();
  EXPECT_FALSE(window->IsShowing());
  EXPECT_EQ(api_.Calls, (Texts{"Pause(1000)", "ActivateServerPing(5,0)", "Disconnect(5)", "Destroy(5)"}));
  EXPECT_EQ(window->ClientHandle(), 0);
  const TFormState& f = window->Form();
  for (const char* stopped : {"Timer_MacroStep", "Timer_VideoStateRefresh", "Timer_DigIOStateRefresh",
                              "Timer_ActionTableRefresh", "Timer_AlarmTableRefresh", "Timer_ClearTelemetryAct"})
    EXPECT_FALSE(f.Get<TTimerState>(stopped).Enabled) << stopped;
  EXPECT_TRUE(f.Get<TTimerState>("PingTimer").Enabled);
  EXPECT_EQ(window->CommandMacro(), nullptr);
  EXPECT_FALSE(window->SettingsKey().valid());
  EXPECT_TRUE(Exists(kCurrentKey));
}

}  // namespace
}  // namespace testclient_test
