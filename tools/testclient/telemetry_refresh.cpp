// The telemetry labels of the page "Video/DigIO", its refresh button, and the
// automatic refresh: the switches and intervals on the page "Global options",
// the four refresh timers and the timer that clears the telemetry marks.
#include <stdexcept>
#include <string_view>

#include "dialogs/common/dialog_services.h"
#include "messages/actions/act_camera.h"
#include "tools/testclient/database_viewer.h"
#include "tools/testclient/integer_caption.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"
#include "tools/testclient/video_digio_page.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr char kPage[] = "TabSheet_VideoDigIO";
constexpr char kOptionsPage[] = "TabSheet3";
constexpr int kSecondsMin = 1;
constexpr int kSecondsMax = 999;
constexpr int kSecondsDefault = 5;
constexpr int kLabelRowHeight = 13;

struct TTelemetryLabel {
  const char* Name;
  const char* Caption;
  TBounds Bounds;
};

constexpr TTelemetryLabel kTelemetryLabels[] = {
    {"Lab_PanLeft", "P-", {658, 122, 18, 16}},   {"Lab_PanRight", "P+", {698, 122, 18, 16}},
    {"Lab_TiltUp", "T+", {678, 104, 18, 16}},    {"Lab_TiltDown", "T-", {678, 140, 18, 16}},
    {"Lab_BasePos", "BP", {678, 122, 18, 16}},   {"Lab_Preset1", "1", {658, 166, 14, 16}},
    {"Lab_Preset2", "2", {674, 166, 14, 16}},    {"Lab_Preset3", "3", {690, 166, 14, 16}},
    {"Lab_Preset4", "4", {706, 166, 14, 16}},
};

bool IsMovement(std::string_view label) {
  return label == "Lab_PanLeft" || label == "Lab_PanRight" || label == "Lab_TiltUp" || label == "Lab_TiltDown";
}

struct TAutoRefresh {
  const char* CheckBox;
  const char* Caption;
  const char* Spin;
  const char* Timer;
};

constexpr TAutoRefresh kAutoRefresh[] = {
    {"CB_ARVideoState", "Video state", "Spin_VideoStateRefreshTime", "Timer_VideoStateRefresh"},
    {"CB_ARDigIOState", "DigIO state", "Spin_DigIORefreshTime", "Timer_DigIOStateRefresh"},
    {"CB_ARActionTable", "Action table", "Spin_ActionTableRefreshTime", "Timer_ActionTableRefresh"},
    {"CB_ARAlarmTable", "Alarm table", "Spin_AlarmTableRefreshTime", "Timer_AlarmTableRefresh"},
};

}  // namespace

void TVideoDigIOPage::BuildTelemetryLabels() {
  TFormState& f = m_form;
  auto caption = [&](const char* name, const char* text, TBounds bounds) {
    auto& label = f.Add<TLabelState>(name, kPage);
    label.Caption = text;
    label.Bounds = bounds;
  };
  auto current = [&](const char* name, TBounds bounds) {
    auto& label = f.Add<TLabelState>(name, kPage);
    label.Caption = "1";
    label.Alignment = TAlignment::Center;
    label.Colour = TColour::Silver;
    label.TextColour = TColour::Blue;
    label.Bounds = bounds;
  };
  caption("Label_ActOut", "Act Out", {658, 20, 56, kLabelRowHeight});
  current("Lab_ActOut", {658, 36, 40, kLabelRowHeight});
  caption("Label_ActInp", "Act Inp", {658, 58, 56, kLabelRowHeight});
  current("Lab_ActInp", {658, 74, 40, kLabelRowHeight});
  for (const TTelemetryLabel& telemetry : kTelemetryLabels) {
    auto& label = f.Add<TLabelState>(telemetry.Name, kPage);
    label.Caption = telemetry.Caption;
    label.Alignment = TAlignment::Center;
    label.Colour = TColour::Black;
    label.TextColour = TColour::White;
    label.Bounds = telemetry.Bounds;
    m_window.On(telemetry.Name, TEventKind::MouseDown, [this](TFormEvent& event) { Lab_PanLeftMouseDown(event.Control); });
    if (IsMovement(telemetry.Name))
      m_window.On(telemetry.Name, TEventKind::MouseUp, [this](TFormEvent& event) { Lab_PanLeftMouseUp(event.Control); });
  }

  auto button = [&](const char* name, const char* text, const char* hint, TBounds bounds) {
    auto& b = f.Add<TButtonState>(name, kPage);
    b.Caption = text;
    b.Hint = hint;
    b.Bounds = bounds;
  };
  button("Btn_RefreshState", "Refresh", "Refresh all state viewers", {658, 232, 60, 25});
  m_window.On("Btn_RefreshState", TEventKind::Click, [this](TFormEvent&) { RefreshAllStates(); });
  button("BtnShowAlarms", "Alarms", "Show or hide the alarm window", {658, 296, 60, 25});
}

void TVideoDigIOPage::BuildRefreshControls() {
  TFormState& f = m_form;
  auto& group = f.Add<TGroupBoxState>("GB_AutoRefresh", kOptionsPage);
  group.Caption = "Auto refresh";
  group.Layout = TLayout::Absolute;
  group.Bounds = {360, 8, 250, 128};
  int top = 20;
  for (const TAutoRefresh& refresh : kAutoRefresh) {
    auto& box = f.Add<TCheckBoxState>(refresh.CheckBox, "GB_AutoRefresh");
    box.Caption = refresh.Caption;
    box.Bounds = {10, top, 110, 17};
    auto& spin = f.Add<TSpinEditState>(refresh.Spin, "GB_AutoRefresh");
    spin.MinValue = kSecondsMin;
    spin.MaxValue = kSecondsMax;
    spin.SetValue(kSecondsDefault);
    spin.Bounds = {126, top - 2, 60, 0};
    auto& unit = f.Add<TLabelState>(std::string(refresh.Spin) + "_Unit", "GB_AutoRefresh");
    unit.Caption = "s";
    unit.Bounds = {192, top, 20, 13};
    top += 26;
    const std::string timer = refresh.Timer;
    m_window.On(refresh.Spin, TEventKind::Change, [this, spin = &spin, timer](TFormEvent&) {
      m_form.Get<TTimerState>(timer).Interval = spin->Value * 1000;
    });
  }
  m_window.On("Timer_VideoStateRefresh", TEventKind::Timer, [this](TFormEvent&) { Timer_VideoStateRefreshTimer(); });
  m_window.On("Timer_DigIOStateRefresh", TEventKind::Timer, [this](TFormEvent&) { Timer_DigIOStateRefreshTimer(); });
  m_window.On("Timer_ActionTableRefresh", TEventKind::Timer, [this](TFormEvent&) { Timer_ActionTableRefreshTimer(); });
  m_window.On("Timer_AlarmTableRefresh", TEventKind::Timer, [this](TFormEvent&) { Timer_AlarmTableRefreshTimer(); });
  m_window.On("Timer_ClearTelemetryAct", TEventKind::Timer, [this](TFormEvent&) { Timer_ClearTelemetryActTimer(); });
}

bool TVideoDigIOPage::CurrentInput(int32_t& input) {
  try {
    input = IntegerOfCaption(m_form.Get<TLabelState>("Lab_ActInp").Caption);
    return true;
  } catch (const std::runtime_error& e) {
    DialogServices().ShowException(e.what());
    return false;
  }
}

void TVideoDigIOPage::Lab_PanLeftMouseDown(const std::string& name) {
  int32_t input = 0;
  if (!CurrentInput(input)) return;
  TLabelState& label = m_form.Get<TLabelState>(name);
  if (name == "Lab_PanLeft") {
    Send(new CActPanLeft(input, 0));
  } else if (name == "Lab_PanRight") {
    Send(new CActPanRight(input, 0));
  } else if (name == "Lab_TiltUp") {
    Send(new CActTiltUp(input, 0));
  } else if (name == "Lab_TiltDown") {
    Send(new CActTiltDown(input, 0));
  } else if (name == "Lab_BasePos") {
    Send(new CActDefaultPosCallUp(input));
  } else {
    int32_t preset = 0;
    try {
      preset = IntegerOfCaption(label.Caption);
    } catch (const std::runtime_error& e) {
      DialogServices().ShowException(e.what());
      return;
    }
    Send(new CActPrePosCallUp(input, preset));
  }
  if (IsMovement(name)) label.Colour = TColour::Red;
}

void TVideoDigIOPage::Lab_PanLeftMouseUp(const std::string& name) {
  int32_t input = 0;
  if (!CurrentInput(input)) return;
  if (name == "Lab_PanLeft" || name == "Lab_PanRight")
    Send(new CActPanStop(input));
  else
    Send(new CActTiltStop(input));
  m_form.Get<TLabelState>(name).Colour = TColour::Black;
}

void TVideoDigIOPage::SetRefreshing(bool on) {
  m_form.Get<TShapeState>("Shape_Refreshing").Brush = on ? TColour::Lime : TColour::Black;
  m_window.Refresh();
}

void TVideoDigIOPage::RefreshAllStates() {
  const bool outer = m_refreshing;
  m_refreshing = true;
  SetRefreshing(true);
  RefreshVideoPanels();
  RefreshDigIOPanels();
  SetRefreshing(false);
  m_refreshing = outer;
}

void TVideoDigIOPage::AutoRefresh(const char* checkBox, void (TVideoDigIOPage::*work)()) {
  // A tick that falls due while a refresh waits for its answers is dropped.
  if (m_refreshing || !m_form.Get<TCheckBoxState>(checkBox).Checked() || m_window.ClientHandle() == 0) return;
  m_refreshing = true;
  SetRefreshing(true);
  if (work) (this->*work)();
  SetRefreshing(false);
  m_refreshing = false;
}

void TVideoDigIOPage::Timer_VideoStateRefreshTimer() {
  AutoRefresh("CB_ARVideoState", &TVideoDigIOPage::RefreshVideoPanels);
}

void TVideoDigIOPage::Timer_DigIOStateRefreshTimer() {
  AutoRefresh("CB_ARDigIOState", &TVideoDigIOPage::RefreshDigIOPanels);
}

void TVideoDigIOPage::FetchActionTable() { m_window.DatabaseViewer().FetchActions(0); }

void TVideoDigIOPage::FetchAlarmTable() { m_window.DatabaseViewer().FetchAlarms(); }

void TVideoDigIOPage::Timer_ActionTableRefreshTimer() {
  AutoRefresh("CB_ARActionTable", &TVideoDigIOPage::FetchActionTable);
}

void TVideoDigIOPage::Timer_AlarmTableRefreshTimer() {
  AutoRefresh("CB_ARAlarmTable", &TVideoDigIOPage::FetchAlarmTable);
}

void TVideoDigIOPage::Timer_ClearTelemetryActTimer() {
  if (!m_telemetryActive) return;
  m_telemetryActive = false;
  for (TInputRow& row : m_inputs)
    for (TLabelState* label : row.Positions) label->Colour = TColour::Black;
}
