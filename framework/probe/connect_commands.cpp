// connect <host[:port]> <algorithm>: a client connection to a framework server
// (serve's command group), one echo request, one logical channel opened and closed.

#include <iostream>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/text_convert.h"
#include "framework/comm/client_connection.h"
#include "framework/probe/probe.h"

namespace zantor_probe {
namespace {

using Zantor::Buffer;
using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;

constexpr uint8_t kEchoGroup = 1;
constexpr uint32_t kEchoCommand = 1;
constexpr uint8_t kChannelHandler = 12;
constexpr int kAnswerWaitMs = 30000;
// 7 bytes of command id and 26 of text: 33 bytes, one byte over two AES blocks.
constexpr char kEchoText[] = "abcdefghijklmnopqrstuvwxyz";

[[noreturn]] void Fail(const std::string& line) {
  std::cout << line << std::endl;
  throw ExitCode(1);
}

void Echo(ClientConnection& client) {
  Buffer::PtrType request = Zantor::BufferPool::Instance()->Allocate(64);
  Zantor::Client::WriteCommandId(*request, kEchoGroup, kEchoCommand);
  request->Append(kEchoText, sizeof kEchoText - 1);
  ReferencePointer<Zantor::BufferAnswer> answer;
  client.Connection()->SendRequest(answer, request);
  if (!answer || !answer->Wait(kAnswerWaitMs) || answer->State() != Zantor::BufferHolder::kAnswered) {
    Fail("echo failed");
  }
  const Buffer::PtrType reply = answer->GetAnswerBuffer();
  std::cout << "echo " << ToHex(reply->Data(), reply->DataSize()) << std::endl;
}

void Connect(const Args& args) {
  NeedArgs(args, 2);
  const int64_t algorithm = ToInt(args[1]);
  if (algorithm < Zantor::kCryptDefault || algorithm > Zantor::kCryptSalsa20) {
    throw UsageError("algorithm must be 0 to 3");
  }
  ReferencePointer<ClientConnection> client =
      ClientConnection::ConnectToServer(Zantor::AnsiToWide(args[0]), static_cast<Zantor::CryptAlgorithm>(algorithm));
  if (client->GetFailure() == ClientConnection::Failure::kNotConnected) Fail("not connected");
  std::cout << "connected" << std::endl;
  if (client->GetFailure() == ClientConnection::Failure::kKeyExchange) Fail("key exchange failed");
  if (algorithm != Zantor::kCryptNone) {
    std::cout << "key exchange " << client->GetThread()->GetConnectionState()->GetCipherState()->Algorithm()
              << " ok" << std::endl;
  }
  Echo(*client);

  Zantor::ValueList request("probe");
  Zantor::ValueList answer;
  ReferencePointer<ClientConnection> channel = client->OpenLogicalChannel(kChannelHandler, "probe", request, &answer);
  std::cout << "channel opened " << channel->Connection()->GetLogicalChannel() << std::endl;
  Zantor::ValueList close_request;
  Zantor::ValueList close_answer;
  if (!channel->CloseLogicalChannel(close_request, close_answer)) Fail("channel close failed");
  std::cout << "channel closed" << std::endl;
  client->Disconnect();
}

const Command kCommands[] = {
    {"connect", "<host[:port]> <algorithm> (port 13003 by default; algorithm 0-3)", Connect},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace
}  // namespace zantor_probe
