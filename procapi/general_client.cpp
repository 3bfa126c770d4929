#include "procapi/general_client.h"

#include "base/command_telegrams.h"
#include "base/debug_out.h"
#include "base/ip_connection.h"
#include "base/qsmii_buf.h"
#include "base/qsmii_komm.h"
#include "base/telegram_frame.h"
#include "procapi/command_buffers.h"
#include "procapi/pending_query.h"
#include "procapi/setup_transfer.h"
#include "server/udp/udp_telegrams.h"

namespace {

constexpr uint32_t kRequestBit = 0x01000000;

}  // namespace

// ---- connection ----

TTaviGeneralAsyncConnection::TTaviGeneralAsyncConnection(TTaviGeneralClient& client, const TClientPorts& ports)
    : TAsyncConnection(ports.mainPort, ports.backPort, ports.interfaceNumber), m_client(client)
{
}

bool TTaviGeneralAsyncConnection::Progress(int32_t phase, int32_t /*phase_count*/)
{
    ITaviGeneralClientOwner* owner = m_client.Owner();
    return owner == nullptr || owner->ConnectProgress(&m_client, phase, CONNECT_PHASE_COUNT);
}

CAsyncClientMessageThread* TTaviGeneralAsyncConnection::CreateBackThread()
{
    return new TTaviGeneralBackThread(TakeBackChannel(), CommandList(), m_client);
}

// ---- back thread ----

TTaviGeneralBackThread::TTaviGeneralBackThread(CInternetClient* connection, CAsyncCommandList* commands,
                                               TTaviGeneralClient& client)
    : CAsyncClientMessageThread(connection, commands), m_client(client)
{
}

namespace {

void Notify(TTaviGeneralClient& client, int32_t type, intptr_t value)
{
    if (ITaviGeneralClientOwner* owner = client.Owner())
        owner->ServerNotification(&client, type, value);
}

// An action or activity handed to the owner as (buffer, size).
void NotifyMessage(TTaviGeneralClient& client, CQSMIIBuf& buffer, CCMD_TaviMessageBuffer& body)
{
    if (body.Read(buffer) != 0)
        return;
    const int32_t count = static_cast<int32_t>(body.Count());
    uint8_t* bytes = body.TakeBytes();
    TTaviMessageRecord record{bytes, count};
    try {
        Notify(client, NOTIFY_MESSAGE, reinterpret_cast<intptr_t>(&record));
    } catch (...) {
    }
    delete[] bytes;
}

}  // namespace

bool TTaviGeneralBackThread::ProcessCommand(CQSMIIBuf& buffer, uint32_t id, bool /*answer_wanted*/)
{
    switch (id) {
        case CMD_SETUPMODIFIED: {
            CCMD_TaviSetupModified body;
            if (body.Read(buffer) == 0 && m_client.Kind() != CLIENT_KIND_SETUP)
                Notify(m_client, NOTIFY_SETUP_CHANGED, 0);
            return true;
        }
        case CMD_SERVER_WANTS_TO_SHUTDOWN: {
            CCMD_TaviServerWantsShutdown body;
            if (body.Read(buffer) == 0) {
                int64_t value = body.m_milliseconds;
                Notify(m_client, NOTIFY_SERVER_SHUTDOWN, reinterpret_cast<intptr_t>(&value));
            }
            return true;
        }
        case CMD_TAVIACTION: {
            CCMD_TaviActionBuffer body;
            NotifyMessage(m_client, buffer, body);
            return true;
        }
        case CMD_TAVIACTIVITY: {
            CCMD_TaviActivityBuffer body;
            NotifyMessage(m_client, buffer, body);
            return true;
        }
        case CMD_TAVISTATEANSWER:
        case CMD_TAVIDBANSWER:
            DeliverAnswerTelegram(buffer, id, m_client.Requests());
            return true;
        case CMD_UDP_SETMASTERSERVER: {
            CCMD_TaviUDPSetMasterServer body;
            if (body.Read(buffer) == 0 && m_client.Owner() != nullptr)
                m_client.Owner()->MasterSetByServer(&m_client);
            return true;
        }
        case CMD_UDP_GETCLIENTINFO: {
            CCMD_TaviUDPGetClientInfo body;
            if (body.Read(buffer) == 0 && m_client.Owner() != nullptr)
                m_client.Owner()->AnswerClientInfoRequest(&m_client, body.Address, body.Port);
            return true;
        }
        default:
            return CAsyncClientMessageThread::ProcessCommand(buffer, id, false);
    }
}

void TTaviGeneralBackThread::ProcessAsyncRequest(CQSMIIBuf& buffer, uint32_t /*id*/, int64_t /*request_id*/,
                                                 bool /*answer_wanted*/)
{
    buffer.Discard();
}

void TTaviGeneralBackThread::OnDisconnect()
{
    // A close that this client started is no lost connection.
    if (IsStopRequested() || m_client.Releasing())
        return;
    DebugOutNotice("CONNECTION TO '%s' AS '%s' CLOSED", m_client.Address(), m_client.UserName());
    m_client.CloseInBackground();
    Notify(m_client, NOTIFY_CONNECTION_CLOSED, 0);
}

// ---- general client ----

TTaviGeneralClient::TTaviGeneralClient(const char* alias, const char* host, const char* user, const char* password,
                                       const char* second_user, const char* second_password,
                                       ITaviGeneralClientOwner* owner, int32_t kind, const TClientPorts& ports)
    : m_alias(alias != nullptr ? alias : ""), m_owner(owner), m_kind(kind)
{
    TConnectionParams::Set(m_params.host, host);
    TConnectionParams::Set(m_params.userName, user);
    TConnectionParams::Set(m_params.password, password);
    TConnectionParams::Set(m_params.secondUserName, second_user);
    TConnectionParams::Set(m_params.secondPassword, second_password);
    m_hostText = m_params.host;
    m_connection = new TTaviGeneralAsyncConnection(*this, ports);
}

TTaviGeneralClient::~TTaviGeneralClient() { delete m_connection; }

void TTaviGeneralClient::Release()
{
    m_releasing = true;
    CAutoCriticalSection guard(ClientLock());
    TCustomMedium::Release();
    delete m_connection;
    m_connection = nullptr;
}

void TTaviGeneralClient::Disconnect()
{
    m_connectedOnce = false;
    if (m_connection != nullptr)
        m_connection->Disconnect();
}

bool TTaviGeneralClient::Connected() { return m_connection != nullptr && m_connection->Connected(); }

int32_t TTaviGeneralClient::ConnectWith(bool retry)
{
    if (m_connection == nullptr)
        return CONNECT_RESULT_OTHER;
    int32_t failure_kind = 0;
    const int32_t outcome = m_connection->Connect(m_params, failure_kind, retry);
    const int32_t result = ConnectResult(outcome, failure_kind);
    if (result == CONNECT_RESULT_OK) {
        m_connectedOnce = true;
        QueryHostId();
    }
    return result;
}

int32_t TTaviGeneralClient::Connect() { return ConnectWith(false); }

int32_t TTaviGeneralClient::AutoConnect()
{
    CAutoCriticalSection guard(ClientLock());
    return ConnectWith(true);
}

void TTaviGeneralClient::AbortConnect()
{
    if (m_connection != nullptr)
        m_connection->AbortConnect();
}

void TTaviGeneralClient::QueryHostId()
{
    uint32_t word = 0;
    try {
        CInternetClient& main = m_connection->MainChannel();
        main.GetSendBuffer().StartCommand(CMD_UDP_GETSESSIONGUID, true);
        bool timed_out = false;
        main.TransactTimeout(HOST_ID_TIMEOUT_SECONDS, timed_out);
        CQSMIIBuf& buffer = main.GetReceiveBuffer();
        if (timed_out || buffer.ReadRawUInt32(word) != 0 || (word & ~kRequestBit) != CMD_UDP_SESSIONGUID) {
            DebugOutNotice("QUERY HOST ID FAILED (%s / %x)", m_params.host, word);
            buffer.Discard();
            return;
        }
        CCMD_TaviUDPSessionGUID answer;
        if (answer.Read(buffer) == 0) {
            CAutoCriticalSection guard(m_hostIdLock);
            m_hostText = answer.HostName;
            std::copy(answer.Guid.begin(), answer.Guid.end(), m_sessionGuid.begin());
        }
        buffer.Discard();
    } catch (...) {
        DebugOutNotice("EXCEPTION ON QUERY HOST ID (%s)", m_params.host);
    }
}

void TTaviGeneralClient::GetHostId(std::string& host, std::array<uint8_t, 16>& guid)
{
    CAutoCriticalSection guard(m_hostIdLock);
    host = m_hostText;
    guid = m_sessionGuid;
}

template <class Send>
void TTaviGeneralClient::Locked(Send&& send)
{
    CAutoCriticalSection guard(ClientLock());
    if (!Connected())
        RaiseMustBeConnected();
    send(m_connection->MainChannel());
}

void TTaviGeneralClient::SendBody(CCMD_TaviMessageBuffer& body, const uint8_t* bytes, int32_t count)
{
    body.Refer(bytes, static_cast<uint32_t>(count));
    if (SendCommand(m_connection->MainChannel(), body) != 0)
        RaiseCommandAborted();
}

namespace {

int32_t MessageKind(const uint8_t* bytes, int32_t count)
{
    if (bytes == nullptr || count < MESSAGE_HEADER_SIZE)
        RaiseCommandAborted();
    return static_cast<int32_t>(telegram::GetLE32(bytes));
}

}  // namespace

void TTaviGeneralClient::SendMessage(const uint8_t* bytes, int32_t count)
{
    Locked([&](CInternetClient&) {
        const int32_t kind = MessageKind(bytes, count);
        CCMD_TaviActionBuffer action;
        CCMD_TaviActivityBuffer activity;
        if (kind == MESSAGE_KIND_ACTION)
            SendBody(action, bytes, count);
        else if (kind == MESSAGE_KIND_ACTIVITY)
            SendBody(activity, bytes, count);
        else
            RaiseCommandAborted();
    });
}

void TTaviGeneralClient::SendToMessage(const char* recipient, const uint8_t* bytes, int32_t count)
{
    Locked([&](CInternetClient&) {
        const int32_t kind = MessageKind(bytes, count);
        CCMD_TaviNamedActionBuffer action;
        CCMD_TaviNamedActivityBuffer activity;
        CCMD_TaviMessageBuffer* body = kind == MESSAGE_KIND_ACTION     ? static_cast<CCMD_TaviMessageBuffer*>(&action)
                                       : kind == MESSAGE_KIND_ACTIVITY ? &activity
                                                                       : nullptr;
        if (body == nullptr)
            RaiseCommandAborted();
        body->ReferName(recipient != nullptr ? recipient : "");
        SendBody(*body, bytes, count);
    });
}

uint8_t* TTaviGeneralClient::SendQuery(const uint8_t* bytes, int32_t count, int32_t timeout_ms, int32_t& answer_count)
{
    if (m_connection == nullptr)
        RaiseMustBeConnected();
    return RunQuery(*this, m_connection->MainChannel(), m_requests, bytes, count, timeout_ms, answer_count);
}

void TTaviGeneralClient::SendPing()
{
    Locked([&](CInternetClient& main) {
        if (CheckAlive(main) != 0)
            throw CIPConnectionException("PING FAILED", 0, CONNECTION_DIRECTION_RECEIVE, nullptr);
    });
}

void TTaviGeneralClient::ActivateServerPing(int32_t interval_ms)
{
    Locked([&](CInternetClient& main) {
        CCMD_TaviActivateServerPing body(static_cast<uint32_t>(interval_ms));
        SendCommand(main, body);
    });
}

void TTaviGeneralClient::ReadSetup(int fd)
{
    Locked([&](CInternetClient& main) {
        CCMD_LoadFile result;
        const int32_t status = LoadFile(result, main, "", fd);
        RaiseCommandError(status, &result, "CMD LoadFile");
    });
}

void TTaviGeneralClient::WriteSetup(int fd)
{
    Locked([&](CInternetClient& main) {
        CCMD_StoreFile result;
        const int32_t status = StoreFile(result, main, "", fd);
        RaiseCommandError(status, &result, "CCMD StoreFile");
    });
}

bool TTaviGeneralClient::DeliverAnswer(int64_t request_id, uint8_t* bytes, int32_t count)
{
    return m_requests.DeliverAnswer(request_id, bytes, count);
}

bool TTaviGeneralClient::SyncTime(bool force)
{
    bool done = false;
    Locked([&](CInternetClient& main) { done = SynchronizeTime(main, TimeSync(), force); });
    return done;
}

void TTaviGeneralClient::GetDifferenceToServerTime(int64_t& offset) { offset = TimeSync().Offset(); }

void TTaviGeneralClient::AbortQueries() { m_requests.TerminateQueue(); }
