// CIPConnection: a socket with its telegram buffer, reached by the telegram
// users through the interface CTCPInterface. Failed TCP operations clear the
// buffer, disconnect and throw CIPConnectionException; failed UDP operations
// throw CUDPException and leave the socket as it is.
#pragma once

#include <cstdint>

#include "base/exception.h"
#include "base/qsmii_buf.h"
#include "base/socket.h"

class CFrameReader;
class CIPConnection;

constexpr int32_t CONNECTION_DIRECTION_SEND = 0;
constexpr int32_t CONNECTION_DIRECTION_RECEIVE = 1;

// A failed operation of a connection. Message: the operation's text, " : " and
// the error number's name; Code() is the error number.
class CConnectionFailure : public EException {
public:
    CConnectionFailure(const char* operation, int32_t error, int32_t direction, CIPConnection* connection);
    int32_t Error() const { return Code(); }
    int32_t Direction() const { return m_direction; }
    CIPConnection* Connection() const { return m_connection; }

private:
    int32_t m_direction;
    CIPConnection* m_connection;
};

// TCP: the connection is already disconnected when it is thrown.
class CIPConnectionException : public CConnectionFailure {
public:
    using CConnectionFailure::CConnectionFailure;
};

class CUDPException : public CConnectionFailure {
public:
    CUDPException(const char* operation, int32_t error, int32_t direction, int32_t port, CIPConnection* connection)
        : CConnectionFailure(operation, error, direction, connection), m_port(port)
    {
    }
    int32_t Port() const { return m_port; }

private:
    int32_t m_port;
};

// Results of WaitForCommand.
constexpr int32_t WAIT_COMMAND_OK = 0;
constexpr int32_t WAIT_COMMAND_FAILED = 3;
constexpr int32_t WAIT_COMMAND_TIMEOUT = 4;
constexpr int32_t WAIT_COMMAND_DISCONNECTED = 5;

class CTCPInterface {
public:
    virtual ~CTCPInterface() = default;
    // timed_out is set when nothing arrived within the time limit (seconds).
    virtual void ReceiveTimeout(int32_t seconds, bool& timed_out) = 0;
    virtual void Receive() = 0;
    virtual void Send() = 0;
    virtual void Transact() = 0;
    virtual void TransactTimeout(int32_t seconds, bool& timed_out) = 0;
    virtual void SendBuffer(CQSMIIBuf& buffer, bool reset_after) = 0;
    virtual void ReceiveInto(CQSMIIBuf& buffer) = 0;
    virtual void ReceiveIntoTimeout(CQSMIIBuf& buffer, int32_t seconds, bool& timed_out) = 0;
    virtual void SendRaw(uint8_t* data, int32_t length) = 0;
    virtual void Abort() = 0;
    virtual CQSMIIBuf& GetReceiveBuffer() = 0;
    virtual CQSMIIBuf& GetSendBuffer() = 0;
    // 0 with a command for the owner; 4 time-out; 5 the peer disconnected.
    virtual int32_t WaitForCommand(uint32_t& id, bool& request, int32_t timeout_seconds) = 0;
    virtual const char* GetPeerAddressText() = 0;
};

class CIPConnection : public CSocket, public CTCPInterface {
public:
    CIPConnection(bool keep_alive, int32_t owner_id);
    ~CIPConnection() override;

    void OnKilled() override {}

    CQSMIIBuf& GetReceiveBuffer() override { return m_buffer; }
    CQSMIIBuf& GetSendBuffer() override { return m_buffer; }
    // Does nothing here; the command connection serves commands.
    int32_t WaitForCommand(uint32_t& id, bool& request, int32_t timeout_seconds) override;
    void Receive() override;
    void ReceiveTimeout(int32_t seconds, bool& timed_out) override;
    void ReceiveInto(CQSMIIBuf& buffer) override;
    void ReceiveIntoTimeout(CQSMIIBuf& buffer, int32_t seconds, bool& timed_out) override;
    void Transact() override;
    void TransactTimeout(int32_t seconds, bool& timed_out) override;
    // Sends the own buffer, which is reset afterwards.
    void Send() override;
    void SendBuffer(CQSMIIBuf& buffer, bool reset_after) override;
    void SendRaw(uint8_t* data, int32_t length) override;
    // Telegram images built elsewhere (AppendCommand), sent in as few calls as
    // the socket takes; a failure throws like Send.
    void SendFrames(const uint8_t* data, int32_t length);
    // SendFrames without blocking: the bytes the socket took (0 when it had no
    // room); a failure throws like SendFrames.
    int32_t TrySendFrames(const uint8_t* data, int32_t length);
    // TrySendFrames for pieces gathered in one call.
    int64_t TrySendGather(const struct iovec* pieces, int32_t count);
    // ReceiveTimeout for an owner that waits for the socket to become readable
    // itself: reads what has arrived into frames without blocking; true with
    // the next telegram in the buffer, false while its bytes are not all there.
    // A refused frame, the peer's close and a socket error throw as
    // ReceiveTimeout does.
    bool TryReceive(CFrameReader& frames);
    // What ReceiveTimeout does when its time runs out with what frames holds:
    // returns with an empty buffer when no byte of a telegram has come, else
    // throws.
    void ReceiveTimedOut(CFrameReader& frames);
    void Abort() override;
    const char* GetPeerAddressText() override { return CSocket::GetPeerAddressText(); }

    // UDP: the own buffer's telegram to a host (dotted or name) and port, as a
    // broadcast to an address (host order), and one datagram received on a port.
    void UdpSend(const char* host, int32_t port);
    void BroadcastSend(uint32_t address, int32_t port);
    void UdpReceive(int32_t port);

private:
    void ReceiveWith(CQSMIIBuf& buffer, int32_t seconds, bool& timed_out);
    void SendWith(CQSMIIBuf& buffer, bool reset_after);
    [[noreturn]] void Failed(CQSMIIBuf& buffer, const char* operation, int32_t direction, int32_t error);

    CQSMIIBuf m_buffer;
};
