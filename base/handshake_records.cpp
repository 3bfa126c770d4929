#include "base/handshake_records.h"

#include "base/debug_out.h"
#include "base/ip_connection.h"
#include "base/qsmii_buf.h"
#include "base/telegram_frame.h"

using namespace telegram;

namespace {

// Runs the readers of a record one after the other until one fails; the
// status goes through CheckConsumed.
template <class... Steps>
int32_t ReadRecord(CQSMIIBuf& buffer, Steps&&... steps)
{
    int32_t status = 0;
    ((status = status == 0 ? steps() : status), ...);
    return buffer.CheckConsumed(status);
}

void ReplyWith(CTCPInterface& connection, void (*fields)(CQSMIIBuf&, const void*), const void* context)
{
    CQSMIIBuf& buffer = connection.GetSendBuffer();
    buffer.StartCommand(kReplySuccess, false);
    if (fields != nullptr)
        fields(buffer, context);
    connection.Send();
}

}  // namespace

int32_t CCMD_Base_Result::Read(CTCPInterface& connection)
{
    CQSMIIBuf& buffer = connection.GetReceiveBuffer();
    uint32_t word = 0;
    if (buffer.ReadRawUInt32(word) != 0)
        return buffer.CheckConsumed(kStatusMissing);
    if (word == kReplySuccess)
        return ReadFields(buffer);
    if (word == kReplyError) {
        const int32_t status = ReadRecord(
            buffer, [&] { return buffer.ReadInt32(m_firstValue); }, [&] { return buffer.ReadInt32(m_errorCode); },
            [&] { return buffer.ReadString(m_message); });
        return status == 0 ? RESULT_ERROR_REPLY : status;
    }
    const int32_t status = buffer.CheckConsumed(0);
    return status == 0 ? static_cast<int32_t>(word == 0 ? kStatusMissing : word) : status;
}

int32_t CCMD_ConnectReq_Result::ReadFields(CQSMIIBuf& buffer)
{
    return ReadRecord(buffer, [&] { return buffer.ReadStaticString(m_challenge); });
}

int32_t CCMD_Connect_Result::ReadFields(CQSMIIBuf& buffer)
{
    return ReadRecord(buffer, [&] { return buffer.ReadInt32(m_sessionNumber); });
}

int32_t CCMD_Connect2_Result::ReadFields(CQSMIIBuf& buffer) { return buffer.CheckConsumed(0); }

int32_t CCMD_Inquiry_Result::ReadFields(CQSMIIBuf& buffer)
{
    int32_t status = 0;
    CStaticString* texts[] = {&m_makerName, &m_productName, &m_text3, &m_text4};
    for (CStaticString* text : texts) {
        if (status == 0)
            status = buffer.ReadStaticString(*text);
    }
    for (int32_t& value : m_values) {
        if (status == 0)
            status = buffer.ReadInt32(value);
    }
    return buffer.CheckConsumed(status);
}

void CCMD_Inquiry_Result::Write(CQSMIIBuf& buffer) const
{
    buffer.WriteStaticString(m_makerName);
    buffer.WriteStaticString(m_productName);
    buffer.WriteStaticString(m_text3);
    buffer.WriteStaticString(m_text4);
    for (int32_t value : m_values)
        buffer.WriteInt32(value);
}

int32_t CCMD_SyncTime_Result::ReadFields(CQSMIIBuf& buffer)
{
    return ReadRecord(buffer, [&] { return buffer.ReadTimeStamp(m_time); });
}

void CCMD_ConnectReq_Params::Write(CQSMIIBuf& buffer) const
{
    buffer.WriteStaticString(m_userName);
    buffer.WriteInt32(m_interfaceVersion);
    buffer.WriteInt32(m_clientValue);
}

void CCMD_Connect_Params::Write(CQSMIIBuf& buffer) const { buffer.WriteStaticString(m_response); }

void CCMD_MultiConnectReq_Params::Write(CQSMIIBuf& buffer) const
{
    buffer.WriteInt32(m_userCount);
    buffer.WriteStaticString(m_userName1);
    buffer.WriteStaticString(m_userName2);
    buffer.WriteInt32(m_interfaceVersion);
    buffer.WriteInt32(m_clientValue);
}

void CCMD_MultiConnect_Params::Write(CQSMIIBuf& buffer) const
{
    buffer.WriteStaticString(m_response1);
    buffer.WriteStaticString(m_response2);
}

void CCMD_BackChannelLogin_Params::Write(CQSMIIBuf& buffer) const
{
    buffer.WriteStaticString(m_sessionDigest);
    buffer.WriteInt32(m_sessionNumber);
}

int32_t ReadConnectReqParams(CQSMIIBuf& buffer, CCMD_ConnectReq_Params& params)
{
    return ReadRecord(
        buffer, [&] { return buffer.ReadStaticString(params.m_userName); },
        [&] { return buffer.ReadInt32(params.m_interfaceVersion); },
        [&] { return buffer.ReadInt32(params.m_clientValue); });
}

int32_t ReadConnectParams(CQSMIIBuf& buffer, CCMD_Connect_Params& params)
{
    return ReadRecord(buffer, [&] { return buffer.ReadStaticString(params.m_response); });
}

int32_t ReadMultiConnectReqParams(CQSMIIBuf& buffer, CCMD_MultiConnectReq_Params& params)
{
    return ReadRecord(
        buffer, [&] { return buffer.ReadInt32(params.m_userCount); },
        [&] { return buffer.ReadStaticString(params.m_userName1); },
        [&] { return buffer.ReadStaticString(params.m_userName2); },
        [&] { return buffer.ReadInt32(params.m_interfaceVersion); },
        [&] { return buffer.ReadInt32(params.m_clientValue); });
}

int32_t ReadMultiConnectParams(CQSMIIBuf& buffer, CCMD_MultiConnect_Params& params)
{
    return ReadRecord(
        buffer, [&] { return buffer.ReadStaticString(params.m_response1); },
        [&] { return buffer.ReadStaticString(params.m_response2); });
}

int32_t ReadBackChannelLogin(CQSMIIBuf& buffer, CCMD_BackChannelLogin_Params& params)
{
    return ReadRecord(
        buffer, [&] { return buffer.ReadStaticString(params.m_sessionDigest); },
        [&] { return buffer.ReadInt32(params.m_sessionNumber); });
}

int32_t ReadSyncStart(CQSMIIBuf& buffer, int32_t& rounds)
{
    int32_t status = buffer.ReadInt32(rounds);
    if (status == 0 && (rounds < SYNC_MIN_ROUNDS || rounds > SYNC_MAX_ROUNDS)) {
        DebugOutNotice("RESYNCHRONISATION ERROR\n");
        status = kStatusMissing;
    }
    return buffer.CheckConsumed(status);
}

void WriteErrorReply(CQSMIIBuf& buffer, int32_t first_value, int32_t error_code, const char* message)
{
    buffer.WriteInt32(first_value);
    buffer.WriteInt32(error_code);
    buffer.WriteText(message);
}

void SendErrorReply(CTCPInterface& connection, int32_t first_value, int32_t error_code, const char* message)
{
    CQSMIIBuf& buffer = connection.GetSendBuffer();
    buffer.StartCommand(kReplyError, true);
    WriteErrorReply(buffer, first_value, error_code, message);
    connection.Send();
}

bool ReplyCommandFailed(CTCPInterface& connection, bool request)
{
    if (!request)
        return false;
    CQSMIIBuf& buffer = connection.GetSendBuffer();
    buffer.Clear();
    buffer.WriteRawInt32(static_cast<int32_t>(kReplyCommandFailed));
    connection.Send();
    return true;
}

void ReplyConnectReq(CTCPInterface& connection, const char* challenge)
{
    ReplyWith(
        connection, [](CQSMIIBuf& b, const void* c) { b.WriteText(static_cast<const char*>(c)); }, challenge);
}

void ReplyConnect(CTCPInterface& connection, int32_t session_number)
{
    ReplyWith(
        connection, [](CQSMIIBuf& b, const void* c) { b.WriteInt32(*static_cast<const int32_t*>(c)); },
        &session_number);
}

void ReplyMultiConnectReq(CTCPInterface& connection, const char* challenge)
{
    ReplyConnectReq(connection, challenge);
}

void ReplyMultiConnect(CTCPInterface& connection, int32_t session_number)
{
    ReplyConnect(connection, session_number);
}

void ReplyBackChannelLogin(CTCPInterface& connection) { ReplyWith(connection, nullptr, nullptr); }

void ReplyInquiry(CTCPInterface& connection, const CCMD_Inquiry_Result& inquiry)
{
    ReplyWith(
        connection,
        [](CQSMIIBuf& b, const void* c) { static_cast<const CCMD_Inquiry_Result*>(c)->Write(b); }, &inquiry);
}

void ReplyDisconnect(CTCPInterface& connection) { ReplyWith(connection, nullptr, nullptr); }

int32_t LoginFailureReason(int32_t login_result)
{
    switch (login_result) {
        case LOGIN_OK:
            return 0;
        case LOGIN_PROTOCOL_ERROR:
            return 6;
        case LOGIN_INTERFACE_VERSION:
            return 7;
        case LOGIN_UNKNOWN_USER:
            return 1;
        case LOGIN_SECOND_USER_MISSING:
            return 3;
        case LOGIN_PASSWORD_CORRUPT:
            return 8;
        case LOGIN_WRONG_PASSWORD:
            return 2;
        case LOGIN_WRONG_SECOND_USER:
            return 4;
        case LOGIN_MISSING_RIGHTS:
            return 9;
        case LOGIN_ALREADY_LOGGED_IN:
            return 10;
        default:
            return 20;
    }
}
