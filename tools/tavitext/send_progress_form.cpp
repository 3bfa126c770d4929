/*
 * Carries one send request from the dialog's opening to its closing. Run copies the request into
 * the form and shows it modally, FormShow sizes the progress and starts the timer, and the timer's
 * handler drives the send module with this form as its progress display. The handler closes the
 * form itself, which lets Run return.
 */
#include "tools/tavitext/send_progress_form.h"

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_table.h"
#include "tools/tavitext/send_module.h"
#include "tools/tavitext/tavitext_text.h"
#include "tools/tavitext/text_table_document.h"

namespace tavitext {

TSendProgressForm::TSendProgressForm(TTextTableDocument& document, TSendModule& module)
    : TProgressPresenter("TSendProgressForm", "StatLabel"), m_document(document), m_module(module) {
  TFormState& f = Form();
  f.Caption = TaviTextString(TaviTextText::SendProgressCaption);
  f.ClientWidth = 360;
  f.ClientHeight = 96;
  f.Layout = TLayout::Absolute;
  f.Position = TFormPosition::OwnerCenter;
  f.BorderIcons = 0;
  f.Add<TLabelState>("StatLabel").Bounds = {12, 10, 336, 18};
  f.Add<TProgressBarState>("ProgressBar").Bounds = {12, 32, 336, 20};
  auto& cancel = f.Add<TButtonState>("CancelButton");
  cancel.Caption = "&Cancel";
  cancel.Bounds = {136, 62, 88, 26};
  f.CancelButton = "CancelButton";
  auto& timer = f.Add<TTimerState>("StartTimer");
  timer.Interval = 1;
  // Off until FormShow has counted the work; a run started earlier would use an old total and
  // progress step.
  timer.Enabled = false;
  // Only raises the flag; the run itself ends from within the module, when a step next reports
  // progress.
  On("CancelButton", TEventKind::Click, [this](TFormEvent&) { Cancelled = true; });
  On("StartTimer", TEventKind::Timer, [this](TFormEvent&) { StartTimerTimer(); });
}

void TSendProgressForm::Run(const TSendRequest& request) {
  InputTexts = request.Tables[SendInputTexts];
  AlarmTexts = request.Tables[SendAlarmTexts];
  OutputTexts = request.Tables[SendOutputTexts];
  MacroTexts = request.Tables[SendMacroTexts];
  Groups = request.Tables[SendGroups];
  Positions = request.Tables[SendPositions];
  SpecialTexts = request.Tables[SendSpecialTexts];
  SetClock = request.SetClock;
  ClockDate = request.ClockDate;
  ClockTime = request.ClockTime;
  PortName = request.PortName;
  SpeedIndex = request.SpeedIndex;
  HandshakeDisabled = request.HandshakeDisabled;
  Connection = request.Connection;
  InterfaceName = request.InterfaceName;
  // Blocks for the whole run, so the request's server connection must live at least until this
  // returns.
  DialogServices().ShowModal(*this);
}

void TSendProgressForm::FormShow() {
  Form().Get<TLabelState>("StatLabel").Caption.clear();
  int total = 0;
  const bool texts[] = {InputTexts, AlarmTexts, OutputTexts, MacroTexts};
  for (int kind = 0; kind < 4; ++kind)
    if (texts[kind]) total += m_document.List(kind).Count();
  // One box stands for both group lists, here as in the step table below.
  if (Groups) total += m_document.List(TableInputGroup).Count() + m_document.List(TableOutputGroup).Count();
  if (Positions) total += kPositionKinds;
  if (SpecialTexts) total += 4;
  if (SetClock) total += 1;
  // With nothing to count, the total becomes 1 so that the bar keeps a valid range.
  m_total = total == 0 ? 1 : total;
  // Long runs report in blocks: 200 input texts, the 4 special texts and the clock make 205, so
  // the step is 205 / 30 = 6. Below 50 each entry is reported.
  m_module.ProgressStep = m_total >= 50 ? m_total / 30 : 1;
  Cancelled = false;
  SetRange(1, m_total, 1);
  Form().Get<TTimerState>("StartTimer").Enabled = true;
}

void TSendProgressForm::Message(const std::string& text) {
  DialogServices().MessageDialog({TMessageType::None, "", text, ButtonOk, 0});
}

void TSendProgressForm::StartTimerTimer() {
  // Switched off first, so that the timer cannot start a second run while this one is busy.
  Form().Get<TTimerState>("StartTimer").Enabled = false;
  // Speed, handshake and server values have to be in the module before Open, which reads them all.
  m_module.SetSpeed(SpeedIndex);
  m_module.SetHandshake(HandshakeDisabled);
  m_module.Connection = Connection;
  m_module.InterfaceName = InterfaceName;
  m_module.Progress = this;
  // The port closes and the dialog goes whatever ends the run.
  struct TEnd {
    TSendProgressForm& Form;
    ~TEnd() {
      Form.m_module.Close();
      Form.m_module.Progress = nullptr;
      Form.Close(ModalResult::Ok);
    }
  } end{*this};
  int result = m_module.Open(PortName);
  m_lastResult = result;
  if (result != 0) {
    Message(FormatText(TaviTextString(TaviTextText::PortOpenFailed), {std::to_string(result)}));
    return;
  }
  // The clock goes first; if its line fails, result is no longer 0 and none of the table steps
  // below runs.
  if (SetClock) result = m_module.SendDateTime(ClockDate, ClockTime);
  const struct {
    bool Chosen;
    int (TSendModule::*Step)();
  } kSteps[] = {{InputTexts, &TSendModule::SendInputTexts},   {AlarmTexts, &TSendModule::SendAlarmTexts},
                {OutputTexts, &TSendModule::SendOutputTexts}, {MacroTexts, &TSendModule::SendMacroTexts},
                {Groups, &TSendModule::SendInputGroups},      {Groups, &TSendModule::SendOutputGroups},
                {Positions, &TSendModule::SendPositions},     {SpecialTexts, &TSendModule::SendSpecialTexts}};
  // A cancel is 1 and so stops the remaining steps just as an error does.
  for (const auto& step : kSteps)
    if (result == 0 && step.Chosen) result = (m_module.*step.Step)();
  m_lastResult = result;
  if (result == kSendCancelled)
    Message(TaviTextString(TaviTextText::TransferCancelled));
  else if (result != 0)
    Message(FormatText(TaviTextString(TaviTextText::TransferFailed), {std::to_string(result)}));
}

}  // namespace tavitext
