#include "tools/tavitext/send_form.h"

#include <cstdio>

#include "dialogs/common/dialog_services.h"
#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "tools/tavitext/tavitext_text.h"
#include "tools/tavitext/user_client.h"

using namespace TaviAPI_Namespace;

namespace tavitext {

namespace {

constexpr int kPorts = 255;
constexpr int32_t kClientQueryTimeoutMs = 1000;
// The client kind of a matrix interface client of the RK4/RK6 family.
constexpr int32_t kMatrixInterfaceKind = 9;

}  // namespace

const std::array<const char*, kSendBoxes> TSendForm::kBoxes = {
    "InputCheck", "AlarmCheck", "OutputCheck", "MacroCheck", "GroupsCheck", "PositionsCheck", "SpecialCheck"};

TSendForm::TSendForm() : TFormPresenter("TSendForm") {
  TFormState& f = Form();
  f.Caption = "Send";
  f.ClientWidth = 370;
  f.ClientHeight = 325;
  f.Position = TFormPosition::OwnerCenter;
  // The tables on the left, the way to the matrix and the clock on the right,
  // the buttons along the bottom.
  f.Layout = TLayout::Absolute;
  const auto group = [&f](const char* name, const char* caption, TBounds bounds) -> TGroupBoxState& {
    auto& box = f.Add<TGroupBoxState>(name);
    box.Caption = caption;
    box.Layout = TLayout::Absolute;
    box.Bounds = bounds;
    return box;
  };
  const auto label = [&f](const char* name, const char* parent, const char* caption, const char* control, int top) {
    auto& l = f.Add<TLabelState>(name, parent);
    l.Caption = caption;
    l.FocusControl = control;
    l.Bounds = {8, top + 4, 44, 13};
  };
  group("GbTextToSend", "Text to send", {8, 8, 169, 209});
  auto& all = f.Add<TRadioButtonState>("SendAll", "GbTextToSend");
  all.Caption = "Send A&ll:";
  all.Bounds = {8, 20, 153, 17};
  auto& following = f.Add<TRadioButtonState>("SendSelected", "GbTextToSend");
  following.Caption = "Send &Following:";
  following.Bounds = {8, 40, 153, 17};
  const char* captions[] = {"&Input texts",     "&Alarm texts", "&Output texts",  "&Macro texts",
                            "Position &Groups", "&Positions",   "&Special Texts"};
  for (size_t box = 0; box < kBoxes.size(); ++box) {
    auto& check = f.Add<TCheckBoxState>(kBoxes[box], "GbTextToSend");
    check.Caption = captions[box];
    check.Bounds = {24, 64 + 20 * static_cast<int>(box), 137, 17};
  }

  group("GbCommunicationSettings", "Communication settings", {185, 8, 177, 105});
  label("PortLabel", "GbCommunicationSettings", "Port:", "PortCombo", 20);
  f.Add<TComboBoxState>("PortCombo", "GbCommunicationSettings").Bounds = {56, 20, 113, 21};
  label("SpeedLabel", "GbCommunicationSettings", "Speed:", "SpeedCombo", 48);
  auto& speed = f.Add<TComboBoxState>("SpeedCombo", "GbCommunicationSettings");
  speed.Bounds = {56, 48, 113, 21};
  for (const char* item : {"1200 Baud", "2400 Baud", "4800 Baud", "9600 Baud", "19200 Baud", "38400 Baud",
                           "56600 Baud", "115200 Baud"})
    speed.AddItem(item);
  auto& handshake = f.Add<TCheckBoxState>("CbHandshake", "GbCommunicationSettings");
  handshake.Caption = "Disable handshake (RK6)";
  handshake.Bounds = {8, 78, 161, 17};

  // In the same place, shown instead of the communication settings in server mode.
  group("GbHalcyra", "Halcyra interface", {185, 8, 177, 105}).Visible = false;
  f.Add<TComboBoxState>("CbHalcyraInterface", "GbHalcyra").Bounds = {8, 20, 161, 21};

  group("GbRealTimeClock", "Real time clock", {185, 121, 177, 96});
  auto& rtc = f.Add<TCheckBoxState>("SetRTCCheck", "GbRealTimeClock");
  rtc.Caption = "Set real time &clock";
  rtc.Bounds = {8, 20, 161, 17};
  label("DateLabel", "GbRealTimeClock", "Date:", "DatePicker", 42);
  auto& date = f.Add<TDateTimePickerState>("DatePicker", "GbRealTimeClock");
  date.Mode = TPickerKind::Date;
  date.Bounds = {56, 42, 113, 21};
  label("TimeLabel", "GbRealTimeClock", "Time:", "TimePicker", 68);
  auto& time = f.Add<TDateTimePickerState>("TimePicker", "GbRealTimeClock");
  time.Mode = TPickerKind::Time;
  time.Bounds = {56, 68, 113, 21};

  auto& ok = f.Add<TButtonState>("OKButton");
  ok.Caption = "&OK";
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {206, 292, 75, 25};
  auto& cancel = f.Add<TButtonState>("CancelButton");
  cancel.Caption = "&Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {287, 292, 75, 25};
  f.Add<TButtonState>("HalcyraButton").Bounds = {8, 292, 121, 25};
  auto& timer = f.Add<TTimerState>("UpdateTimer");
  timer.Interval = 1000;
  timer.Enabled = false;
  f.DefaultButton = "OKButton";
  f.CancelButton = "CancelButton";

  On("SendAll", TEventKind::Click, [this](TFormEvent&) { SendAllClick(); });
  On("SendSelected", TEventKind::Click, [this](TFormEvent&) { SendAllClick(); });
  On("SetRTCCheck", TEventKind::Click, [this](TFormEvent&) { SetRTCCheckClick(); });
  On("UpdateTimer", TEventKind::Timer, [this](TFormEvent&) { UpdateTimerTimer(); });
  On("TimePicker", TEventKind::Change, [this](TFormEvent&) { TimePickerChange(); });
  On("HalcyraButton", TEventKind::Click, [this](TFormEvent&) { HalcyraButtonClick(); });
  On("CancelButton", TEventKind::Click, [this](TFormEvent&) { CloseConnection(); });
}

TSendForm::~TSendForm() = default;

void TSendForm::FormCreate() {
  const std::string format = TaviTextString(TaviTextText::PortName);
  auto& ports = Form().Get<TComboBoxState>("PortCombo");
  ports.Clear();
  for (int number = 1; number <= kPorts; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, format.c_str(), number);
    ports.AddItem(name);
  }
  ports.Select(0);
  auto& speed = Form().Get<TComboBoxState>("SpeedCombo");
  speed.Select(static_cast<int>(speed.Items.size()) - 1);
  Form().Get<TCheckBoxState>("SpecialCheck").SetChecked(false);
  // The pickers start at the present moment, as the timer keeps them.
  UpdateTimerTimer();
}

void TSendForm::FormShow() {
  Form().Get<TTimerState>("UpdateTimer").Enabled = true;
  SetRTCCheckClick();
  // No connection: one left from before is closed, not dropped.
  CloseConnection();
  ShowSerialMode();
}

void TSendForm::ShowSerialMode() {
  Form().Get<TGroupBoxState>("GbCommunicationSettings").Visible = true;
  Form().Get<TGroupBoxState>("GbHalcyra").Visible = false;
  Form().Get<TButtonState>("HalcyraButton").Caption = TaviTextString(TaviTextText::SendViaServer);
}

void TSendForm::SetRTCCheckClick() {
  const bool on = Form().Get<TCheckBoxState>("SetRTCCheck").Checked();
  for (const char* name : {"DateLabel", "DatePicker", "TimePicker", "TimeLabel"}) Form().FindControl(name)->Enabled = on;
}

void TSendForm::UpdateTimerTimer() {
  const compat::CalendarTime now = Clock();
  Form().Get<TDateTimePickerState>("DatePicker").Date = {now.year, now.month, now.day};
  Form().Get<TDateTimePickerState>("TimePicker").Time = {now.hour, now.minute, now.second, now.millisecond};
}

void TSendForm::TimePickerChange() { Form().Get<TTimerState>("UpdateTimer").Enabled = false; }

void TSendForm::SendAllClick() {
  const bool following = Form().Get<TRadioButtonState>("SendSelected").Checked;
  for (const char* name : kBoxes) {
    auto& box = Form().Get<TCheckBoxState>(name);
    box.Enabled = following;
    box.SetChecked(!following);
  }
  Form().Get<TCheckBoxState>("InputCheck").SetChecked(true);
}

void TSendForm::HalcyraButtonClick() {
  if (m_connection) {
    CloseConnection();
    ShowSerialMode();
    return;
  }
  m_connection = std::make_unique<TTaviUserClient>(OwnerWindow, TaviTextString(TaviTextText::LoginCaption));
  if (!m_connection->Open()) {
    CloseConnection();
    return;
  }
  if (FillInterfaces()) {
    Form().Get<TGroupBoxState>("GbCommunicationSettings").Visible = false;
    Form().Get<TGroupBoxState>("GbHalcyra").Visible = true;
    Form().Get<TButtonState>("HalcyraButton").Caption = TaviTextString(TaviTextText::SendViaPort);
    return;
  }
  DialogServices().MessageDialog({TMessageType::Error, "", TaviTextString(TaviTextText::NoInterfaces), ButtonOk, 0});
  CloseConnection();
}

void TSendForm::CloseConnection() {
  if (!m_connection) return;
  m_connection->Disconnect();
  m_connection.reset();
}

bool TSendForm::FillInterfaces() {
  auto& box = Form().Get<TComboBoxState>("CbHalcyraInterface");
  box.Clear();
  if (!m_connection) return false;
  int64_t client = 1;
  for (;;) {
    CTaviMessage* query = new CSQGetNextClient(false, client);
    CTaviMessage* answer = m_connection->SendQuery(query, kClientQueryTimeoutMs);
    query->Release();
    if (!answer) break;
    auto* info = dynamic_cast<CSAClientInfo*>(answer);
    if (!info) {
      answer->Release();
      break;
    }
    if (info->ClientKind() == kMatrixInterfaceKind) box.AddItem(info->Username());
    client = info->Client();
    answer->Release();
  }
  if (box.Items.empty()) return false;
  box.Select(0);
  return true;
}

int TSendForm::ShowModal() {
  TFormState& f = Form();
  // Choosing a radio button runs its click handler; the boxes follow.
  f.CheckRadio(m_choice.SendAll ? "SendAll" : "SendSelected");
  SendAllClick();
  for (size_t box = 0; box < kBoxes.size(); ++box) f.Get<TCheckBoxState>(kBoxes[box]).SetChecked(m_choice.Boxes[box]);
  const int result = DialogServices().ShowModal(*this);
  f.Get<TTimerState>("UpdateTimer").Enabled = false;
  m_choice.SendAll = f.Get<TRadioButtonState>("SendAll").Checked;
  for (size_t box = 0; box < kBoxes.size(); ++box) m_choice.Boxes[box] = f.Get<TCheckBoxState>(kBoxes[box]).Checked();
  m_choice.SetClock = f.Get<TCheckBoxState>("SetRTCCheck").Checked();
  m_choice.PortName = f.Get<TComboBoxState>("PortCombo").Text;
  m_choice.ClockDate = f.Get<TDateTimePickerState>("DatePicker").Date;
  m_choice.ClockTime = f.Get<TDateTimePickerState>("TimePicker").Time;
  m_choice.SpeedIndex = f.Get<TComboBoxState>("SpeedCombo").ItemIndex;
  m_choice.HandshakeDisabled = f.Get<TCheckBoxState>("CbHandshake").Checked();
  m_choice.Connection = m_connection.get();
  m_choice.InterfaceName = f.Get<TComboBoxState>("CbHalcyraInterface").Text;
  return result;
}

}  // namespace tavitext
