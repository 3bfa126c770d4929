#include "tools/testclient/command_macro.h"

#include <algorithm>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "messages/tavi_message.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"

namespace {

constexpr char kPage[] = "TabSheet3";
constexpr int kDefaultDelay = 100;

}  // namespace

TCommandMacro::TCommandMacro(TForm_TaviAPITestMain& window) : m_window(window) {
  TFormState& f = window.Form();
  f.Get<TTabSheetState>(kPage).Layout = TLayout::Absolute;
  auto& label = f.Add<TLabelState>("Label_CmdDelay", kPage);
  label.Caption = "Cmd delay [ms]";
  label.FocusControl = "Spin_CmdDelay";
  label.Bounds = {8, 12, 96, 13};
  auto& delay = f.Add<TSpinEditState>("Spin_CmdDelay", kPage);
  delay.MinValue = kMacroDelayMin;
  delay.MaxValue = kMacroDelayMax;
  delay.SetValue(kDefaultDelay);
  delay.Hint = "Delay between single macro steps.";
  delay.Bounds = {110, 8, 70, 0};
  auto& cycle = f.Add<TCheckBoxState>("CB_MacroCycle", kPage);
  cycle.Caption = "Cycle macro";
  cycle.Hint = "Execute macro cyclically";
  cycle.Bounds = {8, 40, 150, 17};

  window.On("Btn_RecMacro", TEventKind::Click, [this](TFormEvent&) { Btn_RecMacroClick(); });
  window.On("Btn_RunMacro", TEventKind::Click, [this](TFormEvent&) { Btn_RunMacroClick(); });
  window.On("Timer_MacroStep", TEventKind::Timer, [this](TFormEvent&) { Timer_MacroStepTimer(); });
  window.On("Spin_CmdDelay", TEventKind::Change, [this](TFormEvent&) { Spin_CmdDelayChange(); });
}

size_t TCommandMacro::LineCount() const {
  const std::vector<std::string>* lines = m_window.CommandMacro();
  return lines ? lines->size() : 0;
}

void TCommandMacro::AddMacroLine(std::string text) {
  std::vector<std::string>* lines = m_window.CommandMacro();
  if (!lines) return;
  lines->push_back(std::move(text));
  m_window.Form().Get<TLabelState>("Lab_MacroSize").Caption = std::to_string(lines->size());
}

void TCommandMacro::ClearMacroList() {
  if (std::vector<std::string>* lines = m_window.CommandMacro()) lines->clear();
  m_window.Form().Get<TLabelState>("Lab_MacroSize").Caption = "0";
}

void TCommandMacro::Record(std::string_view text) {
  if (m_window.Recording && LineCount() < kMacroLineLimit) AddMacroLine(std::string(text));
}

void TCommandMacro::Btn_RecMacroClick() {
  if (m_window.MacroRunning) return;
  TFormState& f = m_window.Form();
  auto& button = f.Get<TButtonState>("Btn_RecMacro");
  if (m_window.Recording) {
    m_window.Recording = false;
    button.Caption = "Rec";
    f.Get<TButtonState>("Btn_RunMacro").Enabled = true;
    f.Get<TShapeState>("Shape_RecMacro").Brush = TColour::Black;
    return;
  }
  if (LineCount() > 0) {
    TMessageRequest question;
    question.Type = TMessageType::Warning;
    question.Caption = "Warning";
    question.Text = "Current macro will be deleted! Continue?";
    question.Buttons = ButtonYes | ButtonNo;
    if (DialogServices().MessageDialog(question) == ModalResult::No) return;
  }
  ClearMacroList();
  m_window.Recording = true;
  button.Caption = "Stop";
  f.Get<TButtonState>("Btn_RunMacro").Enabled = false;
  f.Get<TShapeState>("Shape_RecMacro").Brush = TColour::Lime;
  m_window.MacroChanged = true;
}

void TCommandMacro::Btn_RunMacroClick() {
  if (m_window.Recording) return;
  if (m_window.MacroRunning)
    StopCommandMacro();
  else
    StartCommandMacro();
}

int TCommandMacro::Delay() const {
  return std::clamp(m_window.Form().Get<TSpinEditState>("Spin_CmdDelay").Value, kMacroDelayMin, kMacroDelayMax);
}

void TCommandMacro::StartCommandMacro() {
  if (LineCount() == 0) return;
  TFormState& f = m_window.Form();
  m_window.MacroRunning = true;
  f.Get<TButtonState>("Btn_RunMacro").Caption = "Stop";
  f.Get<TButtonState>("Btn_RecMacro").Enabled = false;
  f.Get<TShapeState>("Shape_RunMacro").Brush = TColour::Lime;
  m_window.MacroStep = 0;
  auto& timer = f.Get<TTimerState>("Timer_MacroStep");
  timer.Interval = Delay();
  timer.Enabled = true;
}

void TCommandMacro::StopCommandMacro() {
  TFormState& f = m_window.Form();
  f.Get<TTimerState>("Timer_MacroStep").Enabled = false;
  m_window.MacroRunning = false;
  f.Get<TButtonState>("Btn_RunMacro").Caption = "Run";
  f.Get<TButtonState>("Btn_RecMacro").Enabled = true;
  f.Get<TShapeState>("Shape_RunMacro").Brush = TColour::Black;
  m_window.MacroStep = 0;
}

void TCommandMacro::RunMacroStep(int32_t index) {
  const std::vector<std::string>* lines = m_window.CommandMacro();
  if (!lines || index < 0 || static_cast<size_t>(index) >= lines->size()) return;
  const std::string line = (*lines)[static_cast<size_t>(index)];
  TaviAPI_Namespace::CTaviMessage* answer = nullptr;
  m_window.Sender().SendCommandText(line, answer);
  if (answer) answer->Release();
}

void TCommandMacro::Timer_MacroStepTimer() {
  RunMacroStep(m_window.MacroStep);
  ++m_window.MacroStep;
  const bool atEnd = static_cast<size_t>(m_window.MacroStep) >= LineCount();
  if (atEnd && m_window.Form().Get<TCheckBoxState>("CB_MacroCycle").Checked()) m_window.MacroStep = 0;
  auto& lamp = m_window.Form().Get<TShapeState>("Shape_RunMacro");
  lamp.Brush = lamp.Brush == TColour::Lime ? TColour::Black : TColour::Lime;
  if (static_cast<size_t>(m_window.MacroStep) >= LineCount()) StopCommandMacro();
}

void TCommandMacro::Spin_CmdDelayChange() { m_window.Form().Get<TTimerState>("Timer_MacroStep").Interval = Delay(); }
