#include "tools/testclient/message_sender.h"

#include <cstring>
#include <string>

#include "compat/utf8.h"
#include "messages/tavi_message.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/command_macro.h"
#include "tools/testclient/communication_log.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/statistics_page.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr char kPage[] = "TabSheet3";

// Releases the message it holds when it goes.
class TReleaseAtEnd {
 public:
  explicit TReleaseAtEnd(CTaviMessage* message) : m_message(message) {}
  ~TReleaseAtEnd() {
    if (m_message) m_message->Release();
  }
  TReleaseAtEnd(const TReleaseAtEnd&) = delete;
  TReleaseAtEnd& operator=(const TReleaseAtEnd&) = delete;

 private:
  CTaviMessage* m_message;
};

bool IsDirect(int32_t kind) { return kind == TAVI_KIND_ACTION || kind == TAVI_KIND_ACTIVITY; }

}  // namespace

TMessageSender::TMessageSender(TForm_TaviAPITestMain& window) : m_window(window) {
  TFormState& f = window.Form();
  f.Get<TTabSheetState>(kPage).Layout = TLayout::Absolute;
  auto box = [&](const char* name, const char* caption, bool checked, TBounds bounds) -> TCheckBoxState& {
    auto& check = f.Add<TCheckBoxState>(name, kPage);
    check.Caption = caption;
    check.SetChecked(checked);
    check.Bounds = bounds;
    return check;
  };
  box("CB_ShowStateQueries", "Show state queries && answers", true, {8, 72, 260, 17});
  box("CB_ShowDBQueries", "Show database queries && answers", true, {8, 92, 260, 17});
  box("CB_SendTo", "send to", false, {8, 124, 120, 17});
  auto radio = [&](const char* name, const char* caption, TBounds bounds) {
    auto& button = f.Add<TRadioButtonState>(name, kPage);
    button.Caption = caption;
    button.Enabled = false;
    button.Bounds = bounds;
    return &button;
  };
  radio("RB_SendTo_ID", "Client ID", {24, 146, 100, 17})->Checked = true;
  auto& id = f.Add<TSpinEditState>("SE_SendTo", kPage);
  id.Bounds = {130, 144, 90, 0};
  radio("RB_SendTo_Name", "Client name", {24, 172, 100, 17});
  auto& name = f.Add<TEditState>("ED_SendTo", kPage);
  name.Bounds = {130, 170, 200, 0};
  id.Enabled = name.Enabled = false;
  PaintRecipientEdits();

  window.On("CB_SendTo", TEventKind::Click, [this](TFormEvent&) { CB_SendToClick(); });
  for (const char* button : {"RB_SendTo_ID", "RB_SendTo_Name"})
    window.On(button, TEventKind::Click, [this](TFormEvent& event) { RB_SendTo_IDClick(event.Control); });
}

void TMessageSender::PaintRecipientEdits() {
  TFormState& f = m_window.Form();
  for (const char* name : {"SE_SendTo", "ED_SendTo"}) {
    TControlState& edit = *f.FindControl(name);
    edit.Colour = edit.Enabled ? TColour::Window : TColour::ButtonFace;
  }
}

void TMessageSender::CB_SendToClick() {
  TFormState& f = m_window.Form();
  const bool on = f.Get<TCheckBoxState>("CB_SendTo").Checked();
  auto& byId = f.Get<TRadioButtonState>("RB_SendTo_ID");
  auto& byName = f.Get<TRadioButtonState>("RB_SendTo_Name");
  byId.Enabled = byName.Enabled = on;
  f.Get<TSpinEditState>("SE_SendTo").Enabled = on && byId.Checked;
  f.Get<TEditState>("ED_SendTo").Enabled = on && byName.Checked;
  PaintRecipientEdits();
}

void TMessageSender::RB_SendTo_IDClick(std::string_view clicked) {
  TFormState& f = m_window.Form();
  f.Get<TEditState>("ED_SendTo").Enabled = clicked == "RB_SendTo_Name";
  f.Get<TSpinEditState>("SE_SendTo").Enabled = clicked == "RB_SendTo_ID";
  PaintRecipientEdits();
}

bool TMessageSender::Shows(int32_t kind) const {
  const TFormState& f = m_window.Form();
  if (kind == TAVI_KIND_DATABASE_QUERY || kind == TAVI_KIND_DATABASE_ANSWER)
    return f.Get<TCheckBoxState>("CB_ShowDBQueries").Checked();
  if (kind == TAVI_KIND_STATE_QUERY || kind == TAVI_KIND_STATE_ANSWER)
    return f.Get<TCheckBoxState>("CB_ShowStateQueries").Checked();
  return true;
}

void TMessageSender::Refuse(int32_t kind) {
  if (IsDirect(kind))
    m_window.Log().LogLine(kLogError, "Send action!");
  else if (kind == TAVI_KIND_DATABASE_QUERY || kind == TAVI_KIND_STATE_QUERY)
    m_window.Log().LogLine(kLogError, "Send query!");
}

void TMessageSender::SendAndLog(CTaviMessage* message, CTaviMessage*& answer) {
  const TReleaseAtEnd release(message);
  m_window.Statistics().CountMessageSent();
  answer = nullptr;
  if (!message) return;
  const int32_t kind = message->GetKind();
  int32_t error = 0;
  int32_t length = 0;
  // A message whose forms do not fit the buffer is not sent.
  if (!CTaviMessage::WriteText(message, m_buffer.data(), kMessageBufferSize, error, length)) {
    Refuse(kind);
    return;
  }
  const std::string text(m_buffer.data());
  if (Shows(kind)) m_window.Log().LogLine(kLogSend, text);
  m_window.Macro().Record(text);
  if (!CTaviMessage::WriteBinary(message, reinterpret_cast<uint8_t*>(m_buffer.data()), kMessageBufferSize, error,
                                 length)) {
    Refuse(kind);
    return;
  }
  if (IsDirect(kind))
    SendDirect(*message, length);
  else if (kind == TAVI_KIND_DATABASE_QUERY || kind == TAVI_KIND_STATE_QUERY)
    SendQuery(length, answer);
}

void TMessageSender::SendDirect(const CTaviMessage& message, int32_t length) {
  ITestClientApi& api = m_window.Api();
  const int32_t handle = m_window.ClientHandle();
  if (message.GetRecipient() == kRecipientByName) {
    const std::string_view name =
        compat::Utf8Prefix(m_window.Form().Get<TEditState>("ED_SendTo").Text, kRecipientNameLimit);
    std::memcpy(m_recipientName.data(), name.data(), name.size());
    m_recipientName[name.size()] = '\0';
    if (!api.SendToMessage(handle, m_recipientName.data(), m_buffer.data(), length))
      m_window.Log().LogLine(kLogError, "SendTo action!");
  } else if (!api.SendMessage(handle, m_buffer.data(), length)) {
    m_window.Log().LogLine(kLogError, "Send action!");
  }
}

void TMessageSender::SendQuery(int32_t length, CTaviMessage*& answer) {
  ITestClientApi& api = m_window.Api();
  void* block = nullptr;
  int32_t size = 0;
  const bool sent = api.SendQuery(m_window.ClientHandle(), m_buffer.data(), length, &block, &size, -1);
  if (!sent || !block) {
    if (block) api.FreeArray(block);
    m_window.Log().LogLine(kLogError, "Send query!");
    return;
  }
  int32_t error = 0;
  int32_t used = 0;
  answer = CTaviMessage::CreateFromBinary(static_cast<const uint8_t*>(block), size, error, used);
  if (!answer) {
    m_window.Log().LogLine(kLogError, "Query answer!");
  } else {
    const int32_t kind = answer->GetKind();
    const bool logged = (kind == TAVI_KIND_DATABASE_ANSWER || kind == TAVI_KIND_STATE_ANSWER) && Shows(kind);
    if (logged && CTaviMessage::WriteText(answer, m_buffer.data(), kMessageBufferSize, error, used))
      m_window.Log().LogLine(kLogQueryAnswer, m_buffer.data());
  }
  api.FreeArray(block);
}

void TMessageSender::SendCommandText(std::string_view text, CTaviMessage*& answer) {
  answer = nullptr;
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromText(text.data(), static_cast<int32_t>(text.size()), error, used);
  if (!message) {
    m_window.Log().LogLine(kLogError, "Parse error!");
    return;
  }
  const TFormState& f = m_window.Form();
  if (IsDirect(message->GetKind()) && f.Get<TCheckBoxState>("CB_SendTo").Checked()) {
    if (f.Get<TRadioButtonState>("RB_SendTo_ID").Checked)
      message->SetRecipient(static_cast<int64_t>(f.Get<TSpinEditState>("SE_SendTo").Value));
    else if (!f.Get<TEditState>("ED_SendTo").Text.empty())
      message->SetRecipient(kRecipientByName);
  }
  SendAndLog(message, answer);
}

void TMessageSender::SendAction(CTaviMessage* action) {
  CTaviMessage* answer = nullptr;
  SendAndLog(action, answer);
  if (answer) answer->Release();
}

TaviAPI_Namespace::CTaviMessage* TMessageSender::SendResourceQuery(CTaviMessage* query) {
  CTaviMessage* answer = nullptr;
  SendAndLog(query, answer);
  if (answer && answer->GetKind() != TAVI_KIND_STATE_ANSWER) {
    answer->Release();
    answer = nullptr;
  }
  return answer;
}
