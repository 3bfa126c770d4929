// What the tests of sending, the log, the command line and the macro share: a
// window over the recording client double with a handle, its log lines
// without their time stamps, and the model's own text and binary forms.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "messages/tavi_message.h"
#include "test_client_support.h"
#include "tools/testclient/command_line.h"
#include "tools/testclient/command_macro.h"
#include "tools/testclient/communication_log.h"
#include "tools/testclient/message_sender.h"

namespace testclient_test {

using TaviAPI_Namespace::CTaviMessage;
using Texts = std::vector<std::string>;

inline constexpr int32_t kHandle = 3;
inline constexpr size_t kStampLength = 24;  // "yyyy-mm-dd hh:nn:ss.zzz "

// The message of a text form, with one reference for the caller.
inline CTaviMessage* Parse(const std::string& text) {
  int32_t error = 0, used = 0;
  return CTaviMessage::CreateFromText(text.data(), static_cast<int32_t>(text.size()), error, used);
}

// The text form the message model writes for a text.
inline std::string TextForm(const std::string& text) {
  CTaviMessage* message = Parse(text);
  if (!message) return "(no message)";
  std::vector<char> area(text.size() + 4096);
  int32_t error = 0, used = 0;
  const bool ok = CTaviMessage::WriteText(message, area.data(), static_cast<int32_t>(area.size()), error, used);
  message->Release();
  return ok ? std::string(area.data()) : "(no text form)";
}

// The binary form of a text form, with the recipient set when given.
inline std::vector<uint8_t> BinaryForm(const std::string& text, int64_t recipient = 0) {
  CTaviMessage* message = Parse(text);
  if (!message) return {};
  message->SetRecipient(recipient);
  std::vector<uint8_t> area(text.size() + 4096);
  int32_t error = 0, used = 0;
  const bool ok = CTaviMessage::WriteBinary(message, area.data(), static_cast<int32_t>(area.size()), error, used);
  message->Release();
  if (!ok) return {};
  area.resize(static_cast<size_t>(used));
  return area;
}

inline int32_t KindOf(const std::vector<uint8_t>& bytes) {
  int32_t kind = 0;
  if (bytes.size() >= 4) std::memcpy(&kind, bytes.data(), 4);
  return kind;
}

inline int64_t RecipientOf(const std::vector<uint8_t>& bytes) {
  int64_t recipient = 0;
  if (bytes.size() >= 20) std::memcpy(&recipient, bytes.data() + 12, 8);
  return recipient;
}

class SendingTest : public TestClientTest {
 protected:
  void SetUp() override {
    window_ = Window();
    window_->SetClientHandle(kHandle);
  }
  TFormState& Form() { return window_->Form(); }
  // The log's lines without their time stamps.
  Texts Lines() {
    Texts lines;
    const std::string& text = Form().Get<TMemoState>("Memo_Log").Text;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      lines.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : "(short) " + line);
      at = end + 1;
    }
    return lines;
  }
  void Command(const std::string& text) { Form().Get<TComboBoxState>("CB_CommandList").Text = text; }
  // Enter in the command box.
  void Enter() {
    int key = 13, character = 13;
    window_->Key("CB_CommandList", key, character);
  }
  std::string MessagesSent() { return Form().Get<TLabelState>("Lab_MessagesSent").Caption; }
  TMessageSender& Sender() { return window_->Sender(); }

  std::unique_ptr<TForm_TaviAPITestMain> window_;
};

inline std::string Send(const std::string& text) { return "Send         >> " + text; }
inline std::string Error(const std::string& text) { return "Error        >> " + text; }
inline std::string Answer(const std::string& text) { return "QueryAnswer  >> " + text; }

}  // namespace testclient_test
