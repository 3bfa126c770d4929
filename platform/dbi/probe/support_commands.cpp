// Commands of the library's support routines: the buffer exchange over a connection.
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/ip_address.h"
#include "framework/base/reference.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/raw_transfer.h"
#include "framework/comm/tcp_socket.h"
#include "framework/probe/probe.h"
#include "platform/dbi/support/connection_close_guard.h"
#include "platform/dbi/support/stream_buffer.h"

namespace zantor_probe {

namespace {

// stream-exchange PORT HEX [-crypt] [-closed]: connects to 127.0.0.1:PORT and
// sends HEX with WriteThenReadStreamBuffer; prints the answer in hexadecimal
// or "null". -crypt first answers the peer's key exchange message (both as
// plain records; this end responds with key set 0 in the peer's algorithm)
// and then enciphers; -closed closes the stream through its guard first.
void StreamExchange(const Args& args) {
  NeedArgs(args, 2);
  bool crypt = false;
  bool closed = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "-crypt") {
      crypt = true;
    } else if (args[i] == "-closed") {
      closed = true;
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  auto* socket = new Zantor::TCPAsyncSocket;
  Zantor::ReferencePointer<TAcceptedConnection> connection(new TAcceptedConnection(socket));
  const auto port = int32_t(ToInt(args[0]));
  if (!socket->Connect(Zantor::IPAddress(Zantor::IPAddress::MakeEndpointText(u"127.0.0.1", port)))) {
    std::cout << "connect failed\n";
    throw ExitCode(1);
  }
  socket->SetConnected();
  Zantor::ReferencePointer<Zantor::CommunicationCryptHelper> cipher;
  if (crypt) {
    // The accepting end's part: the peer's message first, then the reply.
    cipher = new Zantor::CommunicationCryptHelper;
    Zantor::Buffer::PtrType reply;
    Zantor::Buffer::PtrType message = Zantor::ReadBufferFromStream(socket);
    if (!cipher->HandleKeyExchangePacket(reply, message, 0) || !Zantor::WriteBufferToStream(socket, reply.Get())) {
      std::cout << "key exchange failed\n";
      throw ExitCode(1);
    }
  }
  if (closed) {
    ConnectionCloseGuard guard(connection.Get());
  }
  const std::vector<uint8_t> bytes = FromHex(args[1]);
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(uint32_t(bytes.size()));
  buffer->Append(bytes.data(), uint32_t(bytes.size()));
  Zantor::Buffer::PtrType answer = WriteThenReadStreamBuffer(socket, buffer.Get(), cipher.Get());
  std::cout << (answer ? ToHex(answer->Data(), answer->DataSize()) : std::string("null")) << "\n";
}

const Command kCommands[] = {
    {"stream-exchange", "<port> <hex> [-crypt] [-closed]", StreamExchange},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
