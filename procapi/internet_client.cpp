#include "procapi/internet_client.h"

#include <string>

#include "base/debug_out.h"
#include "base/handshake_records.h"
#include "base/md5.h"
#include "base/qsmii_buf.h"
#include "base/telegram_frame.h"
#include "base/time_stamp.h"

using namespace telegram;

namespace {

constexpr int32_t kOneUserResponseLimit = 64;
constexpr int32_t kRetryQuickSteps = 2;
constexpr int32_t kRetryQuickPauseMs = 10;
constexpr int32_t kRetryStepMs = 1000;

// The answer to a connect request or multi-connect request: the challenge,
// read whatever its length.
class TChallengeResult : public CCMD_Base_Result {
public:
    CBasicString m_challenge;

protected:
    int32_t ReadFields(CQSMIIBuf& buffer) override { return buffer.CheckConsumed(buffer.ReadString(m_challenge)); }
};

std::string DigestText(const char* text, size_t length)
{
    TMD5Result digest;
    return MD5Text(digest, text, length);
}

// MD5hex(MD5hex(password) + challenge), the joined text cut to limit (-1: whole).
std::string LoginResponse(const CStaticString& password, const CBasicString& challenge, int32_t limit)
{
    std::string joined = DigestText(password.Text(), static_cast<size_t>(password.Length()));
    joined.append(challenge.c_str(), static_cast<size_t>(challenge.Length()));
    if (limit >= 0 && joined.size() > static_cast<size_t>(limit))
        joined.resize(static_cast<size_t>(limit));
    return DigestText(joined.data(), joined.size());
}

}  // namespace

int32_t FailureKindOfErrorType(int32_t error_type)
{
    switch (error_type) {
        case 1:
            return FAILURE_TYPE_1;
        case 2:
            return FAILURE_CLIENT_OLDER;
        case 3:
            return FAILURE_SERVER_OLDER;
        case 4:
            return FAILURE_SECOND_USER;
        case 10:
            return FAILURE_WRONG_PASSWORD;
        case 13:
            return FAILURE_TYPE_13;
        default:
            return FAILURE_NO_ANSWER;
    }
}

CInternetClient::CInternetClient() : CQSMIIKomm(true, 0) {}

CInternetClient::~CInternetClient()
{
    try {
        Unregister();
        TcpDisconnect();
    } catch (...) {
    }
}

bool CInternetClient::OpenTcp(const char* host, int32_t port)
{
    try {
        if (TcpConnect(host, port) == 0)
            return true;
    } catch (const EException& error) {
        DebugOutError("ACCESS ERROR: %s", error.Message());
    }
    m_failureKind = FAILURE_NO_TCP;
    return false;
}

bool CInternetClient::Exchange()
{
    bool timed_out = false;
    TransactTimeout(LOGIN_TIMEOUT_SECONDS, timed_out);
    if (!timed_out)
        return true;
    m_failureKind = FAILURE_NO_ANSWER;
    TcpDisconnect();
    return false;
}

void CInternetClient::StoreFailure(int32_t read_status, const CCMD_Custom_Result& result)
{
    m_failureKind = read_status == RESULT_ERROR_REPLY ? FailureKindOfErrorType(result.m_errorCode) : FAILURE_NO_ANSWER;
    TcpDisconnect();
}

void CInternetClient::LogExchangeFailure(const EException& error, bool is_connection_failure, int32_t direction)
{
    if (is_connection_failure) {
        DebugOutError(direction == CONNECTION_DIRECTION_RECEIVE ? "FEHLER beim Empfangen: " : "FEHLER beim Senden: ");
        DebugOutError("WSERROR: %s", error.Message());
        m_failureKind = FAILURE_NO_TCP;
    } else {
        DebugOutError("ACCESS ERROR: %s", error.Message());
        m_failureKind = FAILURE_NO_ANSWER;
    }
    TcpDisconnect();
}

bool CInternetClient::Login(const char* host, int32_t port, const TLoginSteps& steps)
{
    m_backChannel = false;
    m_failureKind = FAILURE_NONE;
    if (!OpenTcp(host, port))
        return false;
    try {
        CQSMIIBuf& buffer = GetSendBuffer();
        steps.writeRequest(buffer);
        if (!Exchange())
            return false;
        TChallengeResult challenge;
        int32_t status = challenge.Read(*this);
        if (status != 0) {
            DebugOutError(steps.requestFailure, challenge.m_message.c_str());
            StoreFailure(status, challenge);
            return false;
        }
        const std::string key_source = steps.writeConnect(buffer, challenge.m_challenge);
        if (!Exchange())
            return false;
        CCMD_Connect_Result result;
        status = result.Read(*this);
        if (status != 0) {
            DebugOutError("CONNECT_REQ ERROR: %s", result.m_message.c_str());
            StoreFailure(status, result);
            return false;
        }
        m_channelId = result.m_sessionNumber;
        m_backChannelKey = DigestText(key_source.data(), key_source.size()).c_str();
        return true;
    } catch (const CIPConnectionException& error) {
        LogExchangeFailure(error, true, error.Direction());
    } catch (const EException& error) {
        LogExchangeFailure(error, false, 0);
    }
    return false;
}

bool CInternetClient::ConnectAndLogin(const char* host, int32_t port, const CStaticString& user,
                                      const CStaticString& password, int32_t interface_number, int32_t second_value)
{
    TLoginSteps steps;
    steps.requestFailure = "CONNECT_REQ ERROR: %s";
    steps.writeRequest = [&](CQSMIIBuf& buffer) {
        CCMD_ConnectReq_Params request;
        request.m_userName = user;
        request.m_interfaceVersion = interface_number;
        request.m_clientValue = second_value;
        buffer.StartCommand(CMD_CONNECT_REQ, true);
        request.Write(buffer);
    };
    steps.writeConnect = [&](CQSMIIBuf& buffer, const CBasicString& challenge) {
        const std::string response = LoginResponse(password, challenge, kOneUserResponseLimit);
        CCMD_Connect_Params connect;
        connect.m_response = response.c_str();
        buffer.StartCommand(CMD_CONNECT, true);
        connect.Write(buffer);
        return response;
    };
    return Login(host, port, steps);
}

bool CInternetClient::ConnectAndLoginTwoUsers(const char* host, int32_t port, const CStaticString& user,
                                              const CStaticString& password, const CStaticString& second_user,
                                              const CStaticString& second_password, int32_t interface_number,
                                              int32_t second_value)
{
    TLoginSteps steps;
    steps.requestFailure = "%s";
    steps.writeRequest = [&](CQSMIIBuf& buffer) {
        CCMD_MultiConnectReq_Params request;
        request.m_userName1 = user;
        request.m_userName2 = second_user;
        request.m_interfaceVersion = interface_number;
        request.m_clientValue = second_value;
        buffer.StartCommand(CMD_MULTI_CONNECT_REQ, true);
        request.Write(buffer);
    };
    steps.writeConnect = [&](CQSMIIBuf& buffer, const CBasicString& challenge) {
        const std::string first = LoginResponse(password, challenge, -1);
        const std::string second = LoginResponse(second_password, challenge, -1);
        CCMD_MultiConnect_Params connect;
        connect.m_response1 = first.c_str();
        connect.m_response2 = second.c_str();
        buffer.StartCommand(CMD_MULTI_CONNECT, true);
        connect.Write(buffer);
        return first;
    };
    return Login(host, port, steps);
}

bool CInternetClient::ConnectWithRetry(const char* host, int32_t port, const CStaticString& user,
                                       const CStaticString& password, int32_t interface_number,
                                       int32_t second_value, bool retry_always)
{
    {
        CAutoCriticalSection guard(m_lock);
        m_retryEvent = std::make_unique<compat::Event>(compat::EventReset::kManual);
        m_abort = false;
    }
    const auto aborted = [this] {
        CAutoCriticalSection guard(m_lock);
        return m_abort;
    };
    // Waits up to ms on the retry event; true when it was set (an abort).
    const auto wait = [this](int32_t ms) {
        if (!m_retryEvent->Wait(ms))
            return false;
        CAutoCriticalSection guard(m_lock);
        m_abort = true;
        return true;
    };
    bool connected = false;
    int32_t retry = 0;
    while (!aborted()) {
        if (ConnectAndLogin(host, port, user, password, interface_number, second_value)) {
            connected = true;
            break;
        }
        const int32_t kind = m_failureKind;
        if (!(kind == FAILURE_NO_TCP || kind == FAILURE_TYPE_1 || retry_always) || aborted())
            break;
        ++retry;
        DebugOutNotice("CONNECT TO SERVER FAILED: -> ");
        DebugOutNotice("RETRY CONNECTION TO %s #%d", host, retry);
        try {
            if (retry <= kRetryQuickSteps) {
                wait(kRetryQuickPauseMs);
            } else {
                const int32_t pause = m_retryPause < kRetryStepMs ? kRetryStepMs : m_retryPause;
                for (int32_t left = pause; left > 0; left -= kRetryStepMs) {
                    const int32_t seconds = left / 1000;
                    DebugOutNotice("SLEEPING %02d MINUTE(S) %02d SECOND(S) ... UNTIL NEXT CONNECTION ATTEMPT\r",
                                   seconds / 60, seconds % 60);
                    if (wait(left < kRetryStepMs ? left : kRetryStepMs))
                        break;
                }
            }
        } catch (...) {
            CAutoCriticalSection guard(m_lock);
            m_abort = true;
        }
        TcpDisconnect();
    }
    {
        CAutoCriticalSection guard(m_lock);
        m_retryEvent.reset();
    }
    return connected;
}

void CInternetClient::AbortRetry()
{
    CAutoCriticalSection guard(m_lock);
    m_abort = true;
    if (m_retryEvent)
        m_retryEvent->Set();
}

bool CInternetClient::ConnectBackChannel(const char* host, int32_t back_port, const CInternetClient& main_channel)
{
    if (main_channel.m_channelId == 0) {
        DebugOutError("BACKCHANNEL CONNECTION FAILED");
        DebugOutError("### WRONG MAINCHANNEL-THREAD ID ###");
        return false;
    }
    m_backChannel = true;
    m_failureKind = FAILURE_NONE;
    if (!OpenTcp(host, back_port))
        return false;
    try {
        CQSMIIBuf& buffer = GetSendBuffer();
        CCMD_BackChannelLogin_Params login;
        login.m_sessionDigest = main_channel.m_backChannelKey;
        login.m_sessionNumber = main_channel.m_channelId;
        buffer.StartCommand(CMD_BACKCHANNEL_LOGIN, true);
        login.Write(buffer);
        if (!Exchange()) {
            DebugOutError(" LOGIN BACKCHANNEL FAILED: [%s]", "no answer");
            return false;
        }
        CCMD_Connect2_Result result;
        const int32_t status = result.Read(*this);
        if (status != 0) {
            DebugOutError(" LOGIN BACKCHANNEL FAILED: [%s]", result.m_message.c_str());
            StoreFailure(status, result);
            return false;
        }
        return true;
    } catch (const CIPConnectionException& error) {
        LogExchangeFailure(error, true, error.Direction());
    } catch (const EException& error) {
        LogExchangeFailure(error, false, 0);
    }
    return false;
}

bool CInternetClient::Disconnect()
{
    try {
        if (m_backChannel || !IsConnected()) {
            CIPConnection::Abort();
            return !m_backChannel;
        }
        DebugOutNotice("Disconnect");
        return SendDisconnect(*this) == 0;
    } catch (...) {
        try {
            CIPConnection::Abort();
        } catch (...) {
        }
        return false;
    }
}

void CInternetClient::FillInquiry(CCMD_Inquiry_Result& inquiry)
{
    inquiry.m_makerName = "Quandrel GmbH";
    inquiry.m_productName = "Quasmere II";
    inquiry.m_text3 = "";
    inquiry.m_text4 = "";
    const int32_t values[INQUIRY_VALUE_COUNT] = {0, 6, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < INQUIRY_VALUE_COUNT; ++i)
        inquiry.m_values[i] = values[i];
}

void CInternetClient::AnswerTimeSamples(CQSMIIBuf& buffer)
{
    int32_t count = 0;
    const int32_t status = buffer.ReadInt32(count);
    bool good = status == 0 && count >= SYNC_MIN_ROUNDS && count <= SYNC_MAX_ROUNDS;
    if (status == 0 && !good)
        DebugOutError("RESYNCHRONISATION ERROR");
    if (buffer.CheckConsumed(0) != 0)
        good = false;
    if (!good) {
        SendErrorReply(*this, 0, 0, "SYNC PARAM ERROR");
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        bool timed_out = false;
        ReceiveIntoTimeout(buffer, HANDSHAKE_REPLY_TIMEOUT_SECONDS, timed_out);
        if (timed_out)
            return;
        uint32_t word = 0;
        if (buffer.ReadRawUInt32(word) != 0 || word != (CMD_SYNC_ROUND | kRequestFlag)) {
            buffer.Discard();
            return;
        }
        if (buffer.CheckConsumed(0) != 0)
            return;
        CQSMIIBuf& reply = GetSendBuffer();
        reply.StartCommand(kReplySuccess, false);
        reply.WriteTimeStamp(GetCurrentTimeStampUtc());
        Send();
    }
}

int32_t CInternetClient::ReceiveNext(CQSMIIBuf& buffer, int32_t timeout_seconds, uint32_t& id, bool& answer_wanted)
{
    for (;;) {
        bool timed_out = false;
        ReceiveIntoTimeout(buffer, timeout_seconds, timed_out);
        if (timed_out)
            return RECEIVE_TIMEOUT;
        uint32_t word = 0;
        if (buffer.ReadRawUInt32(word) != 0) {
            buffer.CheckConsumed(0);
            continue;
        }
        const bool flag = (word & kRequestFlag) != 0;
        const uint32_t command = word & kCommandMask;
        switch (command) {
            case CMD_SYNC_START:
                AnswerTimeSamples(buffer);
                continue;
            case CMD_INQUIRY: {
                buffer.Discard();
                CCMD_Inquiry_Result inquiry;
                FillInquiry(inquiry);
                ReplyInquiry(*this, inquiry);
                continue;
            }
            case CMD_DISCONNECT:
                buffer.Discard();
                try {
                    ReplyDisconnect(*this);
                } catch (...) {
                }
                TcpDisconnect();
                return RECEIVE_DISCONNECTED;
            case CMD_ALIVE_CHECK: {
                buffer.Discard();
                CQSMIIBuf& reply = GetSendBuffer();
                reply.Clear();
                reply.WriteInt32(0);
                Send();
                continue;
            }
            default:
                id = command;
                answer_wanted = flag;
                return 0;
        }
    }
}
