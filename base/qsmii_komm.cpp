#include "base/qsmii_komm.h"

#include "base/debug_out.h"
#include "base/telegram_frame.h"
#include "base/time_stamp.h"

using namespace telegram;

CQSMIIKomm::~CQSMIIKomm()
{
    try {
        Unregister();
    } catch (...) {
    }
}

int32_t CQSMIIKomm::WaitForCommand(uint32_t& id, bool& request, int32_t timeout_seconds)
{
    CQSMIIBuf& buffer = GetReceiveBuffer();
    for (;;) {
        bool timed_out = false;
        ReceiveTimeout(timeout_seconds, timed_out);
        if (timed_out)
            return WAIT_COMMAND_TIMEOUT;

        uint32_t word = 0;
        if (buffer.ReadRawUInt32(word) != 0) {
            buffer.CheckConsumed(0);  // a telegram without a command word is dropped
            continue;
        }
        request = (word & kRequestFlag) != 0;
        id = word & kCommandMask;

        switch (id) {
            case CMD_SYNC_START: {
                int32_t rounds = 0;
                if (m_syncDepth >= SYNC_MAX_NESTING) {
                    buffer.Discard();
                    DebugOutNotice("RESYNCHRONISATION ERROR\n");
                    SendErrorReply(*this, 0, 0, "SYNC PARAM ERROR");
                    continue;
                }
                if (ReadSyncStart(buffer, rounds) != 0) {
                    SendErrorReply(*this, 0, 0, "SYNC PARAM ERROR");
                    continue;
                }
                if (RunSynchronisation(rounds) == WAIT_COMMAND_DISCONNECTED)
                    return WAIT_COMMAND_DISCONNECTED;
                continue;
            }
            case CMD_INQUIRY: {
                buffer.Clear();
                CCMD_Inquiry_Result inquiry;
                for (int32_t i = 9; i < INQUIRY_VALUE_COUNT; ++i)
                    inquiry.m_values[i] = 0;
                FillInquiry(inquiry);
                ReplyInquiry(*this, inquiry);
                continue;
            }
            case CMD_DISCONNECT:
                buffer.Clear();
                try {
                    ReplyDisconnect(*this);
                } catch (...) {
                }
                TcpDisconnect();
                return WAIT_COMMAND_DISCONNECTED;
            case CMD_ALIVE_CHECK:
                buffer.Clear();
                buffer.WriteInt32(0);
                Send();
                continue;
            default:
                return WAIT_COMMAND_OK;
        }
    }
}

int32_t CQSMIIKomm::RunSynchronisation(int32_t rounds)
{
    struct Depth {
        int32_t& depth;
        explicit Depth(int32_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } nested(m_syncDepth);
    CQSMIIBuf& buffer = GetReceiveBuffer();
    for (int32_t i = 0; i < rounds; ++i) {
        uint32_t id = 0;
        bool request = false;
        const int32_t result = WaitForCommand(id, request, HANDSHAKE_REPLY_TIMEOUT_SECONDS);
        if (result != WAIT_COMMAND_OK)
            return result;
        if (id != CMD_SYNC_ROUND || !request) {
            buffer.Discard();
            return WAIT_COMMAND_FAILED;
        }
        if (buffer.CheckConsumed(0) != 0)
            return WAIT_COMMAND_FAILED;
        const TQsmNativeDateTime now = GetCurrentTimeStampUtc();
        CQSMIIBuf& reply = GetSendBuffer();
        reply.StartCommand(kReplySuccess, false);
        reply.WriteTimeStamp(now);
        Send();
    }
    return WAIT_COMMAND_OK;
}

int32_t SendDisconnect(CTCPInterface& connection)
{
    int32_t result = WAIT_COMMAND_FAILED;
    try {
        connection.GetSendBuffer().StartCommand(CMD_DISCONNECT, true);
        connection.Send();
        bool timed_out = false;
        connection.ReceiveTimeout(HANDSHAKE_REPLY_TIMEOUT_SECONDS, timed_out);
        if (timed_out) {
            result = WAIT_COMMAND_TIMEOUT;
        } else {
            result = DisconnectAnswer(connection.GetReceiveBuffer());
        }
    } catch (...) {
        result = WAIT_COMMAND_FAILED;
    }
    try {
        connection.Abort();
    } catch (...) {
    }
    return result;
}

int32_t CheckAlive(CTCPInterface& connection)
{
    connection.GetSendBuffer().StartCommand(CMD_ALIVE_CHECK, true);
    connection.Send();
    bool timed_out = false;
    connection.ReceiveTimeout(HANDSHAKE_REPLY_TIMEOUT_SECONDS, timed_out);
    return CheckAliveAnswer(connection.GetReceiveBuffer());
}

int32_t CheckAliveAnswer(CQSMIIBuf& buffer)
{
    int32_t value = -1;
    const int32_t status = buffer.ReadInt32(value);
    return buffer.CheckConsumed(status != 0 || value != 0 ? 1 : 0) == 0 ? 0 : 1;
}

int32_t DisconnectAnswer(CQSMIIBuf& buffer)
{
    int32_t word = 0;
    return buffer.ReadRawInt32(word) == 0 ? word : WAIT_COMMAND_FAILED;
}
