// Datagrams as the discovery and master-election port receives them: the
// bytes go through a real UDP socket on 127.0.0.1 into the frame check, the
// command id picks the telegram's reader as the server and the client do.
// A telegram read is written again; reading that and writing it once more
// must give the same bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ip_connection.h"
#include "base/qsmii_buf.h"
#include "server/udp/udp_telegrams.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Link {
  CIPConnection receiver{false, 0};
  int sender = -1;
  sockaddr_in to{};
};

Link* port = nullptr;

Bytes Written(CCMD_Base_Params& telegram) {
  CQSMIIBuf buffer;
  buffer.StartCommand(telegram.GetId(), false);
  telegram.Write(buffer);
  const uint8_t* p = buffer.FrameData() + telegram::kHeaderSize;
  return Bytes(p, p + buffer.GetLength());
}

// Reads a body written by Written (command id first) into telegram.
int32_t ReadBack(const Bytes& body, CCMD_Base_Params& telegram) {
  CQSMIIBuf buffer;
  buffer.LoadPayload(body.data(), static_cast<int32_t>(body.size()));
  int32_t code = 0;
  if (buffer.ReadRawInt32(code) != 0) return -1;
  return telegram.Read(buffer);
}

template <class Telegram>
void ReadAndRewrite(CQSMIIBuf& buffer, bool alive_always = false) {
  Telegram first;
  if constexpr (requires { first.ReadAliveAlways; }) first.ReadAliveAlways = alive_always;
  if (first.Read(buffer) != 0) return;
  const Bytes once = Written(first);
  Telegram second;
  if (ReadBack(once, second) != 0) abort();
  if (Written(second) != once) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  port = new Link;
  if (!port->receiver.BindUdp(0)) abort();
  port->sender = socket(AF_INET, SOCK_DGRAM, 0);
  if (port->sender < 0) abort();
  port->to.sin_family = AF_INET;
  port->to.sin_port = htons(static_cast<uint16_t>(port->receiver.GetLocalPort()));
  port->to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A datagram larger than the receive area arrives cut, as on the wire.
  if (size > 4096) return 0;
  if (sendto(port->sender, data, size, 0, reinterpret_cast<const sockaddr*>(&port->to), sizeof port->to) !=
      static_cast<ssize_t>(size))
    return 0;
  // The receive as the server's UDP thread makes it: a datagram without a
  // readable frame is dropped there, a failed receive is logged.
  try {
    if (ReceiveUDPTelegram(port->receiver, 0) != TUDPReceive::Telegram) return 0;
  } catch (const CUDPException&) {
    return 0;
  }
  CQSMIIBuf& buffer = port->receiver.GetReceiveBuffer();
  int32_t code = 0;
  if (buffer.GetLength() < 4 || buffer.ReadRawInt32(code) != 0) return 0;
  switch (static_cast<uint32_t>(code) & telegram::kCommandMask) {
    case CMD_UDP_SERVERALIVE:
      ReadAndRewrite<CCMD_TaviUDPServerAlive>(buffer);
      break;
    case CMD_UDP_GETSERVERINFO:
      ReadAndRewrite<CCMD_TaviUDPGetServerInfo>(buffer);
      break;
    case CMD_UDP_GETCLIENTINFO:
      ReadAndRewrite<CCMD_TaviUDPGetClientInfo>(buffer);
      break;
    case CMD_UDP_SERVERINFO: {
      const int32_t start = buffer.GetLength();
      Bytes body(static_cast<size_t>(start));
      if (start > 0) buffer.PeekBytes(body.data(), start);
      ReadAndRewrite<CCMD_TaviUDPServerInfo>(buffer);
      CQSMIIBuf again;
      again.LoadPayload(body.data(), start);
      ReadAndRewrite<CCMD_TaviUDPServerInfo>(again, true);
      break;
    }
    case CMD_UDP_CLIENTINFO:
      ReadAndRewrite<CCMD_TaviUDPClientInfo>(buffer);
      break;
    case CMD_UDP_DISCONNECTUSER:
      ReadAndRewrite<CCMD_TaviUDPDisconnectUser>(buffer);
      break;
    case CMD_UDP_SETMASTERSERVER:
      ReadAndRewrite<CCMD_TaviUDPSetMasterServer>(buffer);
      break;
    case CMD_UDP_SESSIONGUID:
      ReadAndRewrite<CCMD_TaviUDPSessionGUID>(buffer);
      break;
    default:
      break;
  }
  return 0;
}
