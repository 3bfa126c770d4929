#include "tools/testclient/command_line.h"

#include <string>

#include "messages/tavi_message.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/message_sender.h"

namespace {

constexpr int kEnterKey = 13;

}  // namespace

TCommandLine::TCommandLine(TForm_TaviAPITestMain& window) : m_window(window) {
  window.On("Btn_SendCmd1", TEventKind::Click, [this](TFormEvent&) { Btn_SendCmd1Click(); });
  window.On("CB_CommandList", TEventKind::KeyDown, [this](TFormEvent& event) { CB_CommandListKeyDown(event.Key); });
  window.On("CB_CommandList", TEventKind::Exit, [this](TFormEvent&) { CB_CommandListExit(); });
}

void TCommandLine::SendText() {
  const std::string text = m_window.Form().Get<TComboBoxState>("CB_CommandList").Text;
  TaviAPI_Namespace::CTaviMessage*& answer = m_window.LastQueryAnswer;
  m_window.Sender().SendCommandText(text, answer);
  if (answer) answer->Release();
  answer = nullptr;
}

void TCommandLine::Btn_SendCmd1Click() { SendText(); }

void TCommandLine::CB_CommandListKeyDown(int key) {
  if (key != kEnterKey) return;
  SendText();
  UpdateHistory();
}

void TCommandLine::CB_CommandListExit() { UpdateHistory(); }

void TCommandLine::UpdateHistory() {
  auto& commands = m_window.Form().Get<TComboBoxState>("CB_CommandList");
  const bool same = !commands.Items.empty() && commands.Items.front().Text == commands.Text;
  if (!same && !commands.Text.empty()) commands.Items.insert(commands.Items.begin(), TComboItem{commands.Text});
  commands.Select(0);
}
