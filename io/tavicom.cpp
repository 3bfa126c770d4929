#include "io/tavicom.h"

#include "base/debug_out.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kColorStartStop = 3;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The message's text form, empty when it does not fit or cannot be written.
std::string TextForm(CTaviMessage* message, int32_t room) {
  std::string text(static_cast<size_t>(room), '\0');
  int32_t error = 0;
  int32_t used = 0;
  if (!CTaviMessage::WriteText(message, text.data(), room, error, used) || used < 0 || used > room) return {};
  text.resize(static_cast<size_t>(used));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace

TInterfaceThread* CTaviCom::Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client) {
  return CSerialDriver::Create<CTaviCom, CTaviComInterface>(setup, client, "interface setup is no TaviCom interface");
}

CTaviCom::CTaviCom(CTaviComInterface& setup, CTaviIOClientLink* client)
    : CSerialDriver(setup.Port(), 0, client, setup.GetUserID()),
      m_queryTimeout(setup.TimeoutInterval == 0 ? -1 : setup.TimeoutInterval) {
  DebugOutColor(kColorStartStop, "TaviCom interface at port[%s] started.\n", PortName().c_str());
}

CTaviCom::~CTaviCom() {
  DebugOutColor(kColorStartStop, "TaviCom interface at port[%s] terminated.\n", PortName().c_str());
}

void CTaviCom::SendLine(const std::string& text) {
  const std::string line = text + "\r\n";
  SendData(line.data(), static_cast<int32_t>(line.size()));
}

void CTaviCom::HandleServerMessage(CTaviMessage* message) {
  const std::string text = TextForm(message, kLineSize - 2);
  if (text.empty()) return;
  SendLine(text);
}

std::string CTaviCom::AnswerLine(const char* line, int32_t length) {
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromText(line, length, error, used);
  if (message == nullptr) return "!UnknownCommand()";
  message->SetSender(InterfaceId());
  const int32_t kind = message->GetKind();
  // Handed over is "!CommandOk()", whatever the server does with it; a send that
  // fails at once (not connected, refused) is no line passed on.
  if (kind == TAVI_KIND_ACTION || kind == TAVI_KIND_ACTIVITY)
    return SendToServer(message) ? "!CommandOk()" : "!Terminated()";
  if (kind != TAVI_KIND_DATABASE_QUERY && kind != TAVI_KIND_STATE_QUERY) {
    message->Release();
    return "!UnknownCommand()";
  }
  const int32_t expected = kind == TAVI_KIND_DATABASE_QUERY ? TAVI_KIND_DATABASE_ANSWER : TAVI_KIND_STATE_ANSWER;
  CTaviMessage* answer = Client()->SendQuery(message, m_queryTimeout);
  std::string text;
  if (answer != nullptr && answer->GetKind() == expected) text = TextForm(answer, kLineSize);
  if (answer != nullptr) answer->Release();
  return text.empty() ? "!Terminated()" : text;
}

int32_t CTaviCom::HandleReceivedData(char* bytes, int32_t count) {
  int32_t at = 0;
  while (true) {
    while (at < count && IsLineEnd(bytes[at])) ++at;
    if (at >= count) return count;
    int32_t end = at;
    while (end < count && !IsLineEnd(bytes[end])) ++end;
    if (end >= count) return at;
    const int32_t length = end - at > kLineSize ? kLineSize : end - at;
    SendLine(AnswerLine(bytes + at, length));
    at = end;
  }
}
