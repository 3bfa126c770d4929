#include "tools/tavitext/io_progress_form.h"

#include <algorithm>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_table.h"
#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

TIOProgressForm::TIOProgressForm(TIOModule& module) : TFormPresenter("TIOProgressForm"), m_module(module) {
  TFormState& f = Form();
  f.Caption = TaviTextString(TaviTextText::ProgressCaption);
  f.ClientWidth = 360;
  f.Position = TFormPosition::OwnerCenter;
  f.BorderIcons = 0;
  f.Add<TLabelState>("LabelStep").Caption = TaviTextString(TaviTextText::ProgressStepDesign);
  f.Add<TProgressBarState>("ProgressBar");
  auto& cancel = f.Add<TButtonState>("ButtonCancel");
  cancel.Caption = TaviTextString(TaviTextText::ProgressCancel);
  f.CancelButton = "ButtonCancel";
  auto& timer = f.Add<TTimerState>("Timer");
  timer.Interval = 1;
  timer.Enabled = false;

  On("ButtonCancel", TEventKind::Click, [this](TFormEvent&) { Cancelled = true; });
  On("Timer", TEventKind::Timer, [this](TFormEvent&) { TimerTick(); });
}

void TIOProgressForm::FormShow() {
  Form().Get<TLabelState>("LabelStep").Caption.clear();
  Cancelled = false;
  Form().Get<TProgressBarState>("ProgressBar").Position = 1;
  Form().Get<TTimerState>("Timer").Enabled = true;
}

void TIOProgressForm::TimerTick() {
  Form().Get<TTimerState>("Timer").Enabled = false;
  m_module.FileName = FileName;
  m_module.UseRegistry = UseRegistry;
  m_module.Progress = this;
  try {
    m_lastResult = LoadMode ? m_module.Load() : m_module.Save();
  } catch (...) {
    m_module.Progress = nullptr;
    Close(ModalResult::Cancel);
    throw;
  }
  m_module.Progress = nullptr;
  if (m_lastResult == 1) {
    DialogServices().MessageDialog(
        {TMessageType::None, "", TaviTextString(TaviTextText::TransferCancelled), ButtonOk, 0});
  } else if (m_lastResult != 0) {
    const std::string text =
        FormatText(TaviTextString(TaviTextText::TransferFailed), {std::to_string(m_lastResult)});
    DialogServices().MessageDialog({TMessageType::None, "", text, ButtonOk, 0});
  }
  Close(ModalResult::Ok);
}

void TIOProgressForm::SetRange(int minimum, int maximum, int position) {
  auto& bar = Form().Get<TProgressBarState>("ProgressBar");
  bar.Min = minimum;
  bar.Max = maximum;
  bar.Position = position;
}

bool TIOProgressForm::Advance(int amount) {
  auto& bar = Form().Get<TProgressBarState>("ProgressBar");
  bar.Position = std::min(bar.Max, bar.Position + amount);
  Refresh();
  DialogServices().ProcessMessages();
  return !Cancelled;
}

void TIOProgressForm::ShowStep(const std::string& text) {
  Form().Get<TLabelState>("LabelStep").Caption = text;
  Refresh();
}

}  // namespace tavitext
