// Commands of the remote command frame: the frame bytes of a command and one
// command sent on a fresh client connection.
#include <iostream>
#include <string>

#include "compat/event.h"
#include "framework/base/command_id.h"
#include "framework/base/text_convert.h"
#include "framework/comm/client_connection.h"
#include "framework/comm/crypt_helper.h"
#include "framework/probe/probe.h"
#include "platform/dbi/server/command_request.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;
using Zantor::Client::CommandRequest;

constexpr int kPeerCloseWaitMs = 30000;

std::string SpacedHex(const uint8_t* bytes, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += (i ? " " : "") + ToHex(bytes + i, 1);
  return out;
}

void Frame(const Args& args) {
  NeedArgs(args, 2);
  const ReferencePointer<ClientConnection> none;
  CommandRequest request(none, static_cast<uint8_t>(ToUInt(args[0])), static_cast<uint32_t>(ToUInt(args[1])));
  std::cout << SpacedHex(request.Request().Data(), request.Request().DataSize()) << "\n";
}

// Prints the answer after its status byte in hex (with --int32 an int32 read
// first), or "error", class, code and message TAB-separated.
void RemoteCommand(const Args& args) {
  NeedArgs(args, 5);
  bool second = false;
  bool one_way = false;
  bool zip = false;
  bool read_int32 = false;
  for (size_t i = 5; i < args.size(); ++i) {
    if (args[i] == "--second") {
      second = true;
    } else if (args[i] == "--oneway") {
      one_way = true;
    } else if (args[i] == "--zip") {
      zip = true;
    } else if (args[i] == "--int32") {
      read_int32 = true;
    } else {
      throw UsageError("unknown option: " + args[i]);
    }
  }
  const int64_t algorithm = ToInt(args[1]);
  if (algorithm < Zantor::kCryptDefault || algorithm > Zantor::kCryptSalsa20) {
    throw UsageError("algorithm must be 0 to 3");
  }
  ReferencePointer<ClientConnection> client =
      ClientConnection::ConnectToServer(Zantor::AnsiToWide(args[0]), static_cast<Zantor::CryptAlgorithm>(algorithm));
  if (client->GetFailure() != ClientConnection::Failure::kNone) {
    std::cout << "not connected\n";
    throw ExitCode(1);
  }
  if (zip) client->Connection()->ActivateCompression();
  CommandRequest request(client, static_cast<uint8_t>(ToUInt(args[2])), static_cast<uint32_t>(ToUInt(args[3])));
  const std::vector<uint8_t> payload = FromHex(args[4]);
  request.Request().Append(payload.data(), payload.size());
  try {
    if (one_way) {
      request.SendOneWay(second);
      std::cout << "sent" << std::endl;
      // The peer closes once it has the packet.
      client->ShouldTerminateEvent()->Wait(kPeerCloseWaitMs);
    } else {
      Zantor::Buffer::PtrType answer = request.Send(second);
      if (read_int32) std::cout << answer->ReadRawInt32() << "\n";
      std::cout << ToHex(answer->Data() + answer->ReadOffset(), answer->Remaining()) << "\n";
    }
  } catch (const Zantor::ZantorException& e) {
    std::cout << "error\t" << e.ClassValue() << '\t' << e.ErrorCode() << '\t' << e.Message() << "\n";
  }
  client->Disconnect();
}

const Command kCommands[] = {
    {"frame", "<group> <command>", Frame},
    {"command", "<host[:port]> <algorithm> <group> <command> <hex payload> [--second] [--oneway] [--zip] [--int32]",
     RemoteCommand},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
