#include "dialogs/common/scripted_dialog_services.h"

#include "dialogs/common/form_presenter.h"

namespace {

const char* KindName(bool save) { return save ? "save dialog" : "open dialog"; }

}  // namespace

TScriptedDialogServices::TScriptedDialogServices() : m_former(SetDialogServices(this)) {}

TScriptedDialogServices::~TScriptedDialogServices() { SetDialogServices(m_former); }

void TScriptedDialogServices::ExpectMessage(std::string caption, std::string text, int result) {
  m_expected.push_back({TKind::Message, std::move(caption), std::move(text), result, {}, {}});
}

void TScriptedDialogServices::ExpectOpenFile(std::string path, int filterIndex) {
  m_expected.push_back({TKind::OpenFile, {}, std::move(path), filterIndex, {}, {}});
}

void TScriptedDialogServices::ExpectSaveFile(std::string path, int filterIndex) {
  m_expected.push_back({TKind::SaveFile, {}, std::move(path), filterIndex, {}, {}});
}

void TScriptedDialogServices::ExpectPrintDialog(int copies) {
  m_expected.push_back({TKind::Print, {}, {}, copies, {}, {}});
}

void TScriptedDialogServices::ExpectInput(std::string caption, std::string prompt,
                                          std::optional<std::string> answer) {
  TExpected expected{TKind::Input, std::move(caption), std::move(prompt), 0, {}, {}};
  expected.Answer = std::move(answer);
  m_expected.push_back(std::move(expected));
}

void TScriptedDialogServices::ExpectModal(std::string formName, std::function<void(TFormPresenter&)> script) {
  m_expected.push_back({TKind::Modal, std::move(formName), {}, 0, std::move(script), {}});
}

void TScriptedDialogServices::ExpectModal(std::string formName, int result) {
  m_expected.push_back({TKind::Modal, std::move(formName), {}, result, {}, {}});
}

void TScriptedDialogServices::Unexpected(const std::string& what) {
  m_problems.push_back(what);
  throw TUnexpectedDialog(what);
}

TScriptedDialogServices::TExpected TScriptedDialogServices::Take(TKind kind, const std::string& caption,
                                                                 const std::string& text, const std::string& what) {
  if (m_expected.empty()) Unexpected("unexpected " + what);
  TExpected next = std::move(m_expected.front());
  m_expected.pop_front();
  bool matches = next.Kind == kind;
  if (kind == TKind::Message || kind == TKind::Input) matches = matches && next.Caption == caption && next.Text == text;
  if (kind == TKind::Modal) matches = matches && next.Caption == caption;
  if (!matches) {
    const std::string wanted = next.Kind == TKind::Message    ? "message \"" + next.Caption + "\": \"" + next.Text + "\""
                               : next.Kind == TKind::Modal    ? "form " + next.Caption
                               : next.Kind == TKind::OpenFile ? std::string("open dialog")
                               : next.Kind == TKind::Print    ? std::string("print dialog")
                               : next.Kind == TKind::Input    ? "input box \"" + next.Caption + "\": \"" + next.Text + "\""
                                                              : std::string("save dialog");
    Unexpected("expected " + wanted + ", got " + what);
  }
  return next;
}

int TScriptedDialogServices::MessageDialog(const TMessageRequest& request) {
  TMessageRecord record{request.Type, request.Caption, request.Text, request.Buttons, request.DefaultResult, 0};
  m_messages.push_back(record);
  TExpected expected = Take(TKind::Message, request.Caption, request.Text,
                            "message \"" + request.Caption + "\": \"" + request.Text + "\"");
  if (!(request.Buttons & ResultButton(expected.Result)))
    m_problems.push_back("the answer " + std::to_string(expected.Result) + " to \"" + request.Text +
                         "\" is none of its buttons (" + ButtonNames(request.Buttons) + ")");
  m_messages.back().Result = expected.Result;
  return expected.Result;
}

void TScriptedDialogServices::ShowException(const std::string& text) {
  MessageDialog({TMessageType::Error, ApplicationTitle, text, ButtonOk, 0});
}

void TScriptedDialogServices::SetClipboardText(const std::string& text) {
  Clipboard = text;
  m_clipboardTexts.push_back(text);
}

bool TScriptedDialogServices::OpenDocument(const std::string& fileOrUrl) {
  m_openedDocuments.push_back(fileOrUrl);
  return OpenDocumentResult;
}

bool TScriptedDialogServices::FileDialog(bool save, TFileDialogRequest& request) {
  m_fileDialogs.push_back({save, request, false});
  TExpected expected = Take(save ? TKind::SaveFile : TKind::OpenFile, {}, {},
                            std::string(KindName(save)) + (request.Title.empty() ? "" : " \"" + request.Title + "\""));
  if (expected.Text.empty()) return false;
  request.FileName = expected.Text;
  request.FilterIndex = expected.Result;
  m_fileDialogs.back().Chosen = true;
  return true;
}

bool TScriptedDialogServices::OpenFileDialog(TFileDialogRequest& request) { return FileDialog(false, request); }

std::unique_ptr<IPrintCanvas> TScriptedDialogServices::BeginPrintJob(const std::string& title) {
  m_printJobs.push_back(title);
  return PrintCanvas ? PrintCanvas() : nullptr;
}

bool TScriptedDialogServices::PrintDialog(TPrintDialogRequest& request) {
  m_printDialogs.push_back(request.Copies);
  TExpected expected = Take(TKind::Print, {}, {}, "print dialog");
  if (expected.Result <= 0) return false;
  request.Copies = expected.Result;
  return true;
}

bool TScriptedDialogServices::InputQuery(const std::string& caption, const std::string& prompt, std::string& text) {
  m_inputTexts.push_back(text);
  TExpected expected = Take(TKind::Input, caption, prompt, "input box \"" + caption + "\": \"" + prompt + "\"");
  if (!expected.Answer) return false;
  text = *expected.Answer;
  return true;
}

bool TScriptedDialogServices::SaveFileDialog(TFileDialogRequest& request) { return FileDialog(true, request); }

void TScriptedDialogServices::ShowForm(TFormPresenter& form) {
  m_shownForms.push_back(form.Name());
  form.BeginShow(false);
}

int TScriptedDialogServices::ShowModal(TFormPresenter& form) {
  m_modalForms.push_back(form.Name());
  TExpected expected = Take(TKind::Modal, form.Name(), {}, "form " + form.Name());
  if (!expected.Script) return expected.Result;
  form.BeginShow(true);
  if (form.IsShowing()) expected.Script(form);
  if (form.IsShowing()) {
    m_problems.push_back("form " + form.Name() + " is still open after its script");
    form.EndShow();
    return ModalResult::None;
  }
  return form.ModalResult();
}

void TScriptedDialogServices::SetBusyCursor(bool busy) {
  m_busyDepth += busy ? 1 : -1;
  m_cursorChanges.push_back(busy);
}

int TScriptedDialogServices::StartTimer(int intervalMs, std::function<void()> tick) {
  const int id = m_nextTimer++;
  m_timers[id] = {intervalMs, std::move(tick)};
  return id;
}

int TScriptedDialogServices::TimerInterval(int id) const {
  auto it = m_timers.find(id);
  return it == m_timers.end() ? 0 : it->second.Interval;
}

std::vector<int> TScriptedDialogServices::RunningTimers() const {
  std::vector<int> ids;
  for (const auto& [id, timer] : m_timers) ids.push_back(id);
  return ids;
}

bool TScriptedDialogServices::FireTimer(int id) {
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return false;
  auto tick = it->second.Tick;  // the tick may stop its own timer
  if (tick) tick();
  return true;
}

std::string TScriptedDialogServices::Problems() const {
  std::string text;
  for (const auto& p : m_problems) text += p + "\n";
  for (const auto& e : m_expected) {
    switch (e.Kind) {
      case TKind::Message: text += "message \"" + e.Caption + "\": \"" + e.Text + "\" never came\n"; break;
      case TKind::OpenFile: text += "open dialog never came\n"; break;
      case TKind::SaveFile: text += "save dialog never came\n"; break;
      case TKind::Modal: text += "form " + e.Caption + " was never shown\n"; break;
      case TKind::Print: text += "print dialog never came\n"; break;
      case TKind::Input: text += "input box \"" + e.Caption + "\" never came\n"; break;
    }
  }
  if (m_busyDepth != 0) text += "busy cursor left " + std::string(m_busyDepth > 0 ? "on" : "off balance") + "\n";
  return text;
}
