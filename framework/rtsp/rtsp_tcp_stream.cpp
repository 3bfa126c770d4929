// The receive loop of RTP interleaved in the RTSP connection, and the
// keep-alive with the picture time-out that both receive loops use.
#include <poll.h>

#include <climits>
#include <cstring>
#include <string>

#include "framework/comm/socket_utils.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

constexpr int64_t kTicksPerMs = 10000;

// Socket states of the receive loops.
constexpr int32_t kStateTimeout = 0;
constexpr int32_t kStateRead = 1;
constexpr int32_t kStateClosed = 4;
constexpr int32_t kStateStop = 8;
constexpr int32_t kStateKeepAlive = 32;

}  // namespace

void RtspClient::LimitInterleavedBacklog() {
  if (!tcpReceiveBuffer || tcpReceiveBuffer->DataSize() <= kMaxInterleavedBacklog) return;
  Buffer& data = *tcpReceiveBuffer;
  // The demultiplexer keeps the bytes from the end of the last complete frame:
  // bytes without a frame start, then at most one incomplete frame at the
  // first "$". Only the bytes before it go.
  const void* dollar = std::memchr(data.Data(), '$', data.DataSize());
  const uint32_t dropped =
      dollar ? static_cast<uint32_t>(static_cast<const uint8_t*>(dollar) - data.Data()) : data.DataSize();
  if (dropped == 0) return;
  data.DiscardFront(dropped);
  droppedInterleavedBytes += dropped;
  rtspLog.WriteLine("Bytes without interleaved frame dropped: " + std::to_string(dropped) +
                        ". Dropped/Total: " + std::to_string(droppedInterleavedBytes),
                    false);
}

void RtspClient::DemuxReceivedFrames(Buffer::PtrType& reply) {
  DemuxInterleavedFrames(reply);
  if (reply && reply->DataSize() > 0 && settings.sendRtcp) {
    try {
      rtspConnection->SendAll(reply->Data(), reply->DataSize());
    } catch (const ZantorException&) {
    }
  }
  LimitInterleavedBacklog();
}

int32_t RtspClient::ReceiveTCPStream() {
  Buffer::PtrType reply;
  // Frames that came in the read of the PLAY answer go first.
  if (tcpReceiveBuffer && tcpReceiveBuffer->DataSize() > 0 && rtspConnection != nullptr) DemuxReceivedFrames(reply);
  while (streaming && tcpReceiveBuffer && rtspConnection != nullptr) {
    const int socket = rtspConnection->Handle();
    const int index = compat::WaitAny(
        {StopEvent(), keepAliveTimer.WaitItem(), compat::Waitable::Fd(socket, POLLIN | POLLRDHUP)}, receiveTimeoutMs);
    int32_t state;
    if (index == compat::kWaitTimeout) {
      state = kStateTimeout;
    } else if (index == 0) {
      state = kStateStop;
    } else if (index == 1) {
      state = kStateKeepAlive;
    } else {
      try {
        state = EnumNetworkEvents(socket);
      } catch (const ZantorException&) {
        // The connection is gone: as if the peer had closed it.
        state = kStateClosed;
      }
    }
    lastSocketState = state;

    if (state == kStateKeepAlive) OnKeepAliveTimer();
    if (state == kStateStop || state == kStateTimeout) {
      Teardown();
      streaming = false;
      if (state == kStateStop) {
        rtspLog.WriteLine("ReceiveTCPStream: Server stopped stream", false);
      } else {
        rtspLog.WriteLine("ReceiveTCPStream: Timeout", false);
        lastStep = RtspStep::ConnectionIssue;
      }
    }
    if (state & kStateRead) {
      const int32_t pending = rtspConnection->BytesAvailable();
      if (pending > 0) {
        try {
          const uint32_t offset = tcpReceiveBuffer->Reserve(static_cast<uint32_t>(pending));
          rtspConnection->Receive(tcpReceiveBuffer->Data() + offset, static_cast<uint32_t>(pending));
        } catch (const ZantorException&) {
          streaming = false;
          break;
        }
        DemuxReceivedFrames(reply);
      }
    }
    if ((state & kStateClosed) && rtspConnection->BytesAvailable() <= 0) streaming = false;
  }
  return lastSocketState;
}

void RtspClient::StartKeepAliveTimer() {
  keepAliveTimer.CancelTimer();
  if (getParameterAnnounced || setParameterAnnounced || settings.forcePreferedRTSPKeepAlive) {
    keepAliveTimer.InternalSetTimer(static_cast<uint32_t>(keepAliveIntervalMs), true);
    if (receiveTimeoutMs >= keepAliveIntervalMs) {
      receiveTimeoutMs = static_cast<int32_t>(int64_t{2} * keepAliveIntervalMs / 3);
    }
  } else {
    rtspLog.WriteLine("No GET or SET found. Due to ForcePreferedRTSPKeepAlive = false, no RTSPKeepAlive will be send",
                      false);
  }
  rtspLog.WriteLine("Timeout found at Setup: " + std::to_string(sessionTimeout) + ", RTSPKeepAliveInterval: " +
                        std::to_string(keepAliveIntervalMs) + ", Used PictureTimeOut: " +
                        std::to_string(receiveTimeoutMs),
                    false);
}

void RtspClient::OnKeepAliveTimer() {
  SendRtspText(BuildKeepAliveRequest());
  rtspLog.WriteLine("Send " + keepAliveMethod + ". Next in " + std::to_string(keepAliveIntervalMs) + " milliseconds",
                    true);
  if (receiveTimeoutMs < 0) return;
  if (MillisecondsSinceLastPicture() > receiveTimeoutMs && streamType != 7) {
    rtspLog.WriteLine(
        "Connection will be closed. No more pictures were received by client. Reconnect will be initiated.", false);
    streaming = false;
    Teardown();
    lastStep = RtspStep::ConnectionIssue;
  }
}

int32_t RtspClient::MillisecondsSinceLastPicture() {
  if (StartCount() == 0) return 0;
  const int64_t ticks = clock_() - lastPictureTime;
  const int64_t ms = (ticks + kTicksPerMs / 2) / kTicksPerMs;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

}  // namespace Zantor
