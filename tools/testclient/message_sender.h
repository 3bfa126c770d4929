// TMessageSender: the one way the test client sends a message. Every message
// is counted, logged in its text form (queries and answers as the page
// "Global options" lets them), recorded into the command macro while it
// records, and handed to the client library in its binary form by its kind:
// actions and activities as messages (by name to a recipient of -1), queries
// with their answer, other kinds not at all. The sender also keeps the
// recipient options ("send to") and the two query boxes of that page.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

class TForm_TaviAPITestMain;
namespace TaviAPI_Namespace {
class CTaviMessage;
}

class TMessageSender {
 public:
  using CTaviMessage = TaviAPI_Namespace::CTaviMessage;

  static constexpr int32_t kMessageBufferSize = 4096;
  static constexpr size_t kRecipientNameLimit = 999;  // bytes of ED_SendTo sent as the name
  static constexpr int64_t kRecipientByName = -1;

  // Adds the recipient options and the query boxes to the page "Global
  // options" and binds their clicks.
  explicit TMessageSender(TForm_TaviAPITestMain& window);

  // Sends the message and releases it; answer receives the decoded answer of
  // a query (the caller's to release), else null.
  void SendAndLog(CTaviMessage* message, CTaviMessage*& answer);
  // Parses the text ("Parse error!" when it is no message), applies the
  // recipient options to actions and activities and sends it.
  void SendCommandText(std::string_view text, CTaviMessage*& answer);
  // Sends an action and releases any answer.
  void SendAction(CTaviMessage* action);
  // Sends a state query; answers its state answer (the caller's to release)
  // or null.
  CTaviMessage* SendResourceQuery(CTaviMessage* query);

  void CB_SendToClick();
  // The click of either radio button.
  void RB_SendTo_IDClick(std::string_view clicked);

 private:
  // Whether the page's boxes let a message of the kind be logged.
  bool Shows(int32_t kind) const;
  void SendDirect(const CTaviMessage& message, int32_t length);
  void SendQuery(int32_t length, CTaviMessage*& answer);
  void Refuse(int32_t kind);
  void PaintRecipientEdits();

  TForm_TaviAPITestMain& m_window;
  std::array<char, kMessageBufferSize> m_buffer{};
  std::array<char, kRecipientNameLimit + 1> m_recipientName{};
};
