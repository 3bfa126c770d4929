// The controls of the main window, in tab order, at their places: the page
// control with its pages on top, the shared controls below it, the log at the
// bottom, and the timers.
#include <memory>
#include <string>

#include "tools/testclient/action_filter_lists.h"
#include "tools/testclient/alarm_commands.h"
#include "tools/testclient/command_line.h"
#include "tools/testclient/command_macro.h"
#include "tools/testclient/communication_log.h"
#include "tools/testclient/database_viewer.h"
#include "tools/testclient/illuminators_page.h"
#include "tools/testclient/macro/trace_page.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"
#include "tools/testclient/settings_transfer.h"
#include "tools/testclient/statistics_page.h"
#include "tools/testclient/video_digio_page.h"

namespace {

constexpr int kPagesHeight = 406;
constexpr int kSharedHeight = 60;

// The user rights, left to right, as the labels' tool tips name them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kRightLabels{{
    {"Lab_RightSupervisor", "Supervisor"},
    {"Lab_RightSetup", "Setup"},
    {"Lab_RightMultiLogin", "Multi login"},
    {"Lab_RightAccessDatabase", "Access database"},
    {"Lab_RightControlDatabase", "Control database"},
    {"Lab_RightDirectAction", "DirectAction"},
    {"Lab_RightSpecialActions", "Special actions"},
    {"Lab_RightAlarmActions", "Alarm actions"},
    {"Lab_RightGeneric1", "Generic 1"},
    {"Lab_RightGeneric2", "Generic 2"},
    {"Lab_RightGeneric3", "Generic 3"},
    {"Lab_RightGeneric4", "Generic 4"},
    {"Lab_RightGeneric5", "Generic 5"},
}};

TButtonState& Button(TFormState& form, const std::string& name, const std::string& parent, const char* caption,
                     TBounds bounds, const char* hint = "") {
  auto& button = form.Add<TButtonState>(name, parent);
  button.Caption = caption;
  button.Bounds = bounds;
  button.Hint = hint;
  return button;
}

TShapeState& Lamp(TFormState& form, const std::string& name, const std::string& parent, TBounds bounds,
                  const char* hint) {
  auto& shape = form.Add<TShapeState>(name, parent);
  shape.Shape = TShapeKind::Circle;
  shape.Brush = TColour::Black;
  shape.Bounds = bounds;
  shape.Hint = hint;
  return shape;
}

void AddTimer(TFormState& form, const char* name, int interval, bool running) {
  auto& timer = form.Add<TTimerState>(name);
  timer.Interval = interval;
  timer.Enabled = running;
}

}  // namespace

void TForm_TaviAPITestMain::BuildControls() {
  TFormState& f = Form();
  f.Caption = kMainWindowCaption;
  f.MainWindow = true;
  f.Border = TBorderStyle::Sizeable;
  f.Position = TFormPosition::ScreenCenter;
  f.Width = 750;
  f.Height = 644;
  f.ClientWidth = 750;
  f.ClientHeight = 640;

  auto& pages = f.Add<TPageControlState>("PG_Actions");
  pages.Bounds.Height = kPagesHeight;
  pages.FixedHeight = true;
  pages.MultiLine = true;
  for (const TActionPage& page : kActionPages) f.Add<TTabSheetState>(std::string(page.Sheet), "PG_Actions").Caption = page.Caption;
  BuildServerPage();
  BuildDatabaseGrids();
  m_statistics = std::make_unique<TStatisticsPage>(*this, "TabSheet2");
  BuildSharedControls();
  BuildComponents();
  m_log = std::make_unique<TCommunicationLog>(*this, m_context.Clock);
  m_sender = std::make_unique<TMessageSender>(*this);
  m_commandLine = std::make_unique<TCommandLine>(*this);
  m_macro = std::make_unique<TCommandMacro>(*this);
  m_videoDigIO = std::make_unique<TVideoDigIOPage>(*this);
  m_illuminators = std::make_unique<TIlluminatorsPage>(*this);
  m_alarmCommands = std::make_unique<TAlarmCommands>(*this);
  m_makroTraces = std::make_unique<testclient::TMakroTracePage>(*this);
  m_databaseViewer = std::make_unique<TDatabaseViewer>(*this);
  m_filterLists = std::make_unique<TActionFilterLists>(*this);
  m_settingsTransfer = std::make_unique<TSettingsTransfer>(*this);
}

void TForm_TaviAPITestMain::BuildServerPage() {
  TFormState& f = Form();
  const std::string page = "TabSheet1";
  f.Get<TTabSheetState>(page).Layout = TLayout::Absolute;
  struct TField {
    const char* Label;
    const char* Edit;
    const char* Caption;
    const char* Text;
    bool Password;
  };
  constexpr TField fields[] = {
      {"Label_Server", "Ed_Server", "Server", "127.0.0.1", false},
      {"Label_User1", "Ed_User1", "User", "sysadmin", false},
      {"Label_Pwd1", "Ed_Pwd1", "Password", "", true},
      {"Label_User2", "Ed_User2", "Second user", "", false},
      {"Label_Pwd2", "Ed_Pwd2", "Password", "", true},
  };
  int top = 16;
  for (const TField& field : fields) {
    auto& label = f.Add<TLabelState>(field.Label, page);
    label.Caption = field.Caption;
    label.FocusControl = field.Edit;
    label.Bounds = {16, top + 4, 90, 13};
    auto& edit = f.Add<TEditState>(field.Edit, page);
    edit.Text = field.Text;
    if (field.Password) edit.PasswordChar = '*';
    edit.Bounds = {110, top, 180, 0};
    top += 30;
  }
}

void TForm_TaviAPITestMain::BuildDatabaseGrids() {
  TFormState& f = Form();
  for (auto [name, columns] : {std::pair{"SG_Actions", 12}, std::pair{"SG_Alarms", 14}}) {
    auto& grid = f.Add<TStringGridState>(name, "TabSheet5");
    grid.FixedCols = 0;
    grid.FixedRows = 1;
    grid.SetSize(columns, 2);
  }
}

void TForm_TaviAPITestMain::BuildSharedControls() {
  TFormState& f = Form();
  const std::string panel = "Pnl_Shared";
  auto& shared = f.Add<TPanelState>(panel);
  shared.Layout = TLayout::Absolute;
  shared.Bounds.Height = kSharedHeight;

  Button(f, "Btn_Connect", panel, "Conn", {4, 4, 44, 25},
         "Connect to TaviServer according the adjustments in the Server tab.");
  On("Btn_Connect", TEventKind::Click, [this](TFormEvent&) { Btn_ConnectClick(); });
  Button(f, "Btn_Disconnect", panel, "Dcon", {50, 4, 44, 25}, "Disconnect from TaviServer");
  On("Btn_Disconnect", TEventKind::Click, [this](TFormEvent&) { Btn_DisconnectClick(); });
  Lamp(f, "Shape_Connected", panel, {100, 8, 17, 17}, "Client is connected to TaviServer");
  int left = 124;
  for (auto [name, right] : kRightLabels) {
    auto& label = f.Add<TLabelState>(std::string(name), panel);
    label.Colour = TColour::Black;
    label.Hint = right;
    label.Bounds = {left, 10, 9, 13};
    left += 11;
  }
  Button(f, "Btn_RecMacro", panel, "Rec", {276, 4, 44, 25});
  Lamp(f, "Shape_RecMacro", panel, {324, 8, 17, 17}, "Rec macro");
  Button(f, "Btn_RunMacro", panel, "Run", {346, 4, 44, 25}, "Run macro according the options in the Global Options tab.");
  Lamp(f, "Shape_RunMacro", panel, {394, 8, 17, 17}, "Run macro");
  auto& size = f.Add<TLabelState>("Lab_MacroSize", panel);
  size.Caption = "0";
  size.Hint = "Number of single commands inside the current macro.";
  size.Bounds = {418, 10, 40, 13};
  Lamp(f, "Shape_Refreshing", panel, {590, 8, 17, 17}, "Auto state refresh or database fetch is working");
  Button(f, "Btn_LoadParams", panel, "Load", {614, 4, 52, 25}, "Load surface parameters from registy");
  Button(f, "Btn_SaveParams", panel, "Save", {670, 4, 52, 25}, "Save surface parameters to registry");

  auto& commands = f.Add<TComboBoxState>("CB_CommandList", panel);
  commands.Style = TComboStyle::DropDown;
  commands.Hint = "Input direct command.";
  commands.AddItem("CrossSwitch(1,1,0)");
  commands.Select(0);
  commands.Bounds = {4, 33, 494, 0};
  Button(f, "Btn_SendCmd1", panel, "Send", {502, 32, 52, 25}, "Send direct command to TaviServer");
  auto& log = f.Add<TSpeedButtonState>("Btn_Log", panel);
  log.Caption = "Log";
  log.Toggle = true;
  log.Down = true;
  log.Bounds = {614, 32, 52, 25};
  log.Hint = "Stop / continue log data";
  Button(f, "Btn_ClearLog", panel, "Clear", {670, 32, 52, 25}, "Clear log viewer");

  auto& memo = f.Add<TMemoState>("Memo_Log");
  memo.Hint = "Communication log";
  memo.FixedPitch = true;
  memo.ScrollBars = TScrollBars::Both;
  memo.WordWrap = false;
}

void TForm_TaviAPITestMain::BuildComponents() {
  TFormState& f = Form();
  AddTimer(f, "Timer_MacroStep", 100, false);
  for (const char* name :
       {"Timer_VideoStateRefresh", "Timer_DigIOStateRefresh", "Timer_ActionTableRefresh", "Timer_AlarmTableRefresh"})
    AddTimer(f, name, 5000, true);
  AddTimer(f, "Timer_ClearTelemetryAct", 1000, true);
  AddTimer(f, "PingTimer", 1000, true);
  On("PingTimer", TEventKind::Timer, [this](TFormEvent&) { PingTimerTimer(); });
  AddTimer(f, "TmMakroRec", 600, false);
  AddTimer(f, "TmMakroPlay", 50, false);

  SaveDialog.DefaultExt = "html";
  SaveDialog.Filter = "HTML files|*.html;*.htm";
  for (TFileDialogRequest* dialog : {&DlgMakroLoad, &DlgMakroSave}) {
    dialog->DefaultExt = "ini";
    dialog->FileName = "QMakroPlayer.ini";
    dialog->Filter = "INI files (*.ini)|*.ini|All files (*.*)|*.*";
  }
}
