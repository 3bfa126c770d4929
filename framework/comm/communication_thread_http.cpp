// The HTTP side of a communication thread: requests that arrive on a packet
// port once its first bytes were "GET".

#include <chrono>
#include <cstring>
#include <thread>

#include "framework/base/buffer_pool.h"
#include "framework/base/debug_out_settings.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/http_response.h"
#include "framework/comm/ntlm.h"
#include "framework/comm/socket_utils.h"

namespace Zantor {

namespace {

constexpr uint32_t kHeadEnd = 0x0A0D0A0D;  // "\r\n\r\n", lowest byte first

void MarkHttp(Buffer& buffer) {
  buffer.SetContentId(kHttpRequestId);
  buffer.Communication().packet_type = PacketType::HttpRequest;
  buffer.Communication().logical_channel = 0;
}

}  // namespace

void CommunicationThread::HttpLoop() {
  CommunicationThreadPrivateData& d = *data_;
  d.http = true;
  d.control_packet.Release();  // a packet acknowledgement has no place on HTTP
  SetNoDelay(d.socket->Handle(), true);
  ServeHttpRequests();  // the first bytes may hold a whole request already
  PacketLoop();
}

void CommunicationThread::ReadHttp() {
  CommunicationThreadPrivateData& d = *data_;
  const int32_t available = d.socket->BytesAvailable();
  if (available > static_cast<int32_t>(kHttpReadLimit)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kHttpOverflowPauseMs));
    d.socket->Close();
    throw SocketException(kSocketReceive, "Illegal request - buffer overflow - disconnecting");
  }
  if (available <= 0) return;
  Buffer& pending = *d.http_request;
  const uint32_t offset = pending.Reserve(static_cast<uint32_t>(available));
  const int32_t received = d.socket->ReceiveSome(pending.Data() + offset, static_cast<uint32_t>(available));
  pending.SetSize(offset + static_cast<uint32_t>(received));
  ServeHttpRequests();
}

void CommunicationThread::ServeHttpRequests() {
  CommunicationThreadPrivateData& d = *data_;
  Buffer& pending = *d.http_request;
  while (!d.held && pending.DataSize() >= 4) {
    const uint32_t at = pending.Find(kHeadEnd, 4, 0);
    if (at == BufferData::kNotFound) {
      // A head without end would grow the buffer without limit.
      if (pending.DataSize() > kHttpMaxRequestHead) {
        throw SocketException(kSocketReceive, "Illegal request - request head too long - disconnecting", 0);
      }
      return;
    }
    const uint32_t length = at + 4;
    Buffer::PtrType request = d.pool->Allocate(length);
    request->Append(pending.Data(), length);
    pending.DiscardFront(length);
    MarkHttp(*request);
    ServeHttpRequest(request);
  }
}

void CommunicationThread::ServeHttpRequest(Buffer::PtrType request) {
  CommunicationThreadPrivateData& d = *data_;
  ReferencePointer<NTLM> ntlm;
  try {
    ntlm = d.state->GetNtlm();
  } catch (const std::exception&) {
    OutputDebugText("Unable to get SecurityStatus\r\n");
    QueueHttpAnswer(request, kAccessDeniedPage);
    return;
  }
  try {
    if (ntlm->State() < NTLM::kAuthenticated) {
      Buffer::PtrType reply = d.pool->Allocate(512);
      const bool authenticated =
          ntlm->Authenticate(*reply, reinterpret_cast<const char*>(request->Data()), request->DataSize());
      if (!authenticated) {
        MarkHttp(*reply);
        d.channels->MainChannel()->SendOwn(reply);
        return;
      }
    }
  } catch (const std::exception&) {
    QueueHttpAnswer(request, kAccessDeniedPage);
    return;
  }
  if (!ntlm->IsAdministrator()) {
    QueueHttpAnswer(request, kAccessDeniedHtmlPage);
    return;
  }
  Dispatch(request, -1);
  ++d.received_packets;
}

void CommunicationThread::QueueHttpAnswer(Buffer::PtrType& buffer, const char* body) {
  buffer->Clear();
  MarkHttp(*buffer);
  WriteHttpResponse(*buffer, body, std::strlen(body), nullptr, 0, "text/html", 401, "Unauthorized", nullptr);
  data_->channels->MainChannel()->SendOwn(buffer);
}

}  // namespace Zantor
