#include "tools/tavitext/io_progress_form.h"

#include <exception>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_table.h"
#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

TIOProgressForm::TIOProgressForm(TIOModule& module)
    : TProgressPresenter("TIOProgressForm", "LabelStep"), m_module(module) {
  TFormState& f = Form();
  f.Caption = TaviTextString(TaviTextText::ProgressCaption);
  f.ClientWidth = 360;
  f.ClientHeight = 96;
  f.Layout = TLayout::Absolute;
  f.Position = TFormPosition::OwnerCenter;
  f.BorderIcons = 0;
  auto& step = f.Add<TLabelState>("LabelStep");
  step.Caption = TaviTextString(TaviTextText::ProgressStepDesign);
  step.Bounds = {12, 10, 336, 18};
  f.Add<TProgressBarState>("ProgressBar").Bounds = {12, 32, 336, 20};
  auto& cancel = f.Add<TButtonState>("ButtonCancel");
  cancel.Caption = TaviTextString(TaviTextText::ProgressCancel);
  cancel.Bounds = {136, 62, 88, 26};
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
  m_module.WholeOrNothing = WholeOrNothing;
  m_module.Progress = this;
  std::string failure;
  try {
    m_lastResult = LoadMode ? m_module.Load() : m_module.Save();
  } catch (const std::exception& error) {
    // The dialog closes whatever happened; the lists stay as far as they came.
    failure = error.what();
    m_lastResult = -1;
  }
  m_module.Progress = nullptr;
  Close(ModalResult::Ok);
  if (!failure.empty()) {
    DialogServices().ShowException(failure);
  } else if (m_lastResult == 1) {
    DialogServices().MessageDialog(
        {TMessageType::None, "", TaviTextString(TaviTextText::TransferCancelled), ButtonOk, 0});
  } else if (m_lastResult != 0) {
    std::string text = FormatText(TaviTextString(TaviTextText::TransferFailed), {std::to_string(m_lastResult)});
    if (!m_module.LastRefusal.empty()) text += "\n" + m_module.LastRefusal;
    DialogServices().MessageDialog({TMessageType::None, "", text, ButtonOk, 0});
  }
}

}  // namespace tavitext
