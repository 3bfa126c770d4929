#include "base/ip_connection.h"

#include <string>

#include "base/debug_out.h"
#include "base/frame_reader.h"
#include "base/telegram_frame.h"
#include "compat/socket_errors.h"

using namespace telegram;

namespace {

std::string ExceptionText(const char* operation, int32_t error)
{
    return std::string(operation) + " : " + compat::WinsockErrorName(error);
}

}  // namespace

CConnectionFailure::CConnectionFailure(const char* operation, int32_t error, int32_t direction,
                                       CIPConnection* connection)
    : EException(ExceptionText(operation, error).c_str(), error), m_direction(direction), m_connection(connection)
{
}

CIPConnection::CIPConnection(bool keep_alive, int32_t owner_id) : CSocket(keep_alive, owner_id) {}

CIPConnection::~CIPConnection()
{
    try {
        Unregister();
    } catch (...) {
    }
}

int32_t CIPConnection::WaitForCommand(uint32_t& /*id*/, bool& /*request*/, int32_t /*timeout_seconds*/) { return 0; }

void CIPConnection::Failed(CQSMIIBuf& buffer, const char* operation, int32_t direction, int32_t error)
{
    buffer.Discard();
    TcpDisconnect();
    throw CIPConnectionException(operation, error, direction, this);
}

// Any other exception out of the buffer (a refused frame code, a failed
// growth) also ends the connection: the stream can no longer be trusted.
void CIPConnection::ReceiveWith(CQSMIIBuf& buffer, int32_t seconds, bool& timed_out)
{
    int32_t result;
    try {
        result = buffer.ReceiveTcp(*this, seconds, timed_out);
    } catch (...) {
        buffer.Discard();
        TcpDisconnect();
        throw;
    }
    if (result != 0)
        Failed(buffer, "WSOCK RECEIVE DATA FAILED", CONNECTION_DIRECTION_RECEIVE, result);
}

void CIPConnection::SendWith(CQSMIIBuf& buffer, bool reset_after)
{
    const int32_t result = buffer.SendTcp(*this, reset_after);
    if (result != 0)
        Failed(buffer, "WSOCK SEND DATA FAILED", CONNECTION_DIRECTION_SEND, result);
}

void CIPConnection::Receive()
{
    bool timed_out = false;
    ReceiveWith(m_buffer, -1, timed_out);
}

void CIPConnection::ReceiveTimeout(int32_t seconds, bool& timed_out) { ReceiveWith(m_buffer, seconds, timed_out); }

void CIPConnection::ReceiveInto(CQSMIIBuf& buffer)
{
    bool timed_out = false;
    ReceiveWith(buffer, -1, timed_out);
}

void CIPConnection::ReceiveIntoTimeout(CQSMIIBuf& buffer, int32_t seconds, bool& timed_out)
{
    ReceiveWith(buffer, seconds, timed_out);
}

void CIPConnection::Transact()
{
    Send();
    Receive();
}

void CIPConnection::TransactTimeout(int32_t seconds, bool& timed_out)
{
    Send();
    ReceiveTimeout(seconds, timed_out);
}

void CIPConnection::Send() { SendWith(m_buffer, true); }

void CIPConnection::SendBuffer(CQSMIIBuf& buffer, bool reset_after) { SendWith(buffer, reset_after); }

void CIPConnection::SendRaw(uint8_t* data, int32_t length)
{
    const int32_t result = CTCPBuffer::SendRaw(*this, data, length);
    if (result != 0)
        Failed(m_buffer, "WSOCK SEND DATA FAILED", CONNECTION_DIRECTION_SEND, result);
}

void CIPConnection::SendFrames(const uint8_t* data, int32_t length)
{
    const int32_t result = CTCPBuffer::SendFrames(*this, data, length);
    if (result != 0)
        Failed(m_buffer, "WSOCK SEND DATA FAILED", CONNECTION_DIRECTION_SEND, result);
}

int32_t CIPConnection::TrySendFrames(const uint8_t* data, int32_t length)
{
    if (!IsConnected())
        Failed(m_buffer, "WSOCK SEND DATA FAILED", CONNECTION_DIRECTION_SEND, kErrorNotConnected);
    const int32_t sent = TrySendStream(data, length);
    if (sent < 0)
        Failed(m_buffer, "WSOCK SEND DATA FAILED", CONNECTION_DIRECTION_SEND, kSocketError);
    return sent;
}

int64_t CIPConnection::TrySendGather(const iovec* pieces, int32_t count)
{
    if (!IsConnected())
        Failed(m_buffer, "WSOCK SEND DATA FAILED", CONNECTION_DIRECTION_SEND, kErrorNotConnected);
    const int64_t sent = CSocket::TrySendGather(pieces, count);
    if (sent < 0)
        Failed(m_buffer, "WSOCK SEND DATA FAILED", CONNECTION_DIRECTION_SEND, kSocketError);
    return sent;
}

bool CIPConnection::TryReceive(CFrameReader& frames)
{
    if (!IsConnected())
        Failed(m_buffer, "WSOCK RECEIVE DATA FAILED", CONNECTION_DIRECTION_RECEIVE, kErrorNotConnected);
    // Past the header the blocking receive reports the system's error number.
    const bool in_body = frames.Held() >= static_cast<size_t>(kHeaderSize);
    bool closed = false;
    if (frames.ReadFrom(*this, closed) < 0)
        Failed(m_buffer, "WSOCK RECEIVE DATA FAILED", CONNECTION_DIRECTION_RECEIVE,
               in_body ? compat::LastSocketError() : kSocketError);
    int32_t result;
    try {
        result = frames.Next(m_buffer);
    } catch (...) {
        m_buffer.Discard();
        TcpDisconnect();
        throw;
    }
    if (result == 0)
        return true;
    if (result == kFrameIncomplete && !closed)
        return false;
    if (result == kFrameIncomplete) {
        DebugOut(frames.Held() >= static_cast<size_t>(kHeaderSize) ? "CONNECTION CLOSED DURING RECV #2...\n"
                                                                    : "CONNECTION CLOSED DURING RECIVE...\n");
        result = kErrorClosed;
    }
    Failed(m_buffer, "WSOCK RECEIVE DATA FAILED", CONNECTION_DIRECTION_RECEIVE, result);
}

void CIPConnection::ReceiveTimedOut(CFrameReader& frames)
{
    if (frames.HasPartial())
        Failed(m_buffer, "WSOCK RECEIVE DATA FAILED", CONNECTION_DIRECTION_RECEIVE, kErrorTimedOut);
    m_buffer.Reset();
}

void CIPConnection::Abort()
{
    m_buffer.Discard();
    TcpDisconnect();
}

void CIPConnection::UdpSend(const char* host, int32_t port)
{
    const int32_t result = m_buffer.SendUdpTo(*this, host, port);
    if (result != 0)
        throw CUDPException("UDP SEND FAILURE", result, CONNECTION_DIRECTION_SEND, port, this);
}

void CIPConnection::BroadcastSend(uint32_t address, int32_t port)
{
    const int32_t result = m_buffer.SendBroadcast(*this, address, port);
    if (result != 0)
        throw CUDPException("BROADCAST SEND FAILURE", result, CONNECTION_DIRECTION_SEND, port, this);
}

void CIPConnection::UdpReceive(int32_t port)
{
    const int32_t result = m_buffer.ReceiveUdp(*this, port);
    if (result != 0)
        throw CUDPException("UDP RECV FAILURE", result, CONNECTION_DIRECTION_RECEIVE, port, this);
}
