#include "procapi/redundant_client.h"

#include <pthread.h>
#include <strings.h>

#include <chrono>
#include <thread>

#include "base/debug_out.h"
#include "base/ip_connection.h"
#include "compat/wait.h"
#include "procapi/client_errors.h"
#include "procapi/client_settings.h"
#include "procapi/connection_watchdog.h"
#include "procapi/export_frame.h"
#include "messages/actions/act_system.h"
#include "server/udp/udp_telegrams.h"

namespace {

// Runs a user callback; its exceptions stay here.
template <class Call>
void GuardedUserCall(const char* what, Call&& call)
{
    try {
        call();
    } catch (...) {
        DebugOutWarning("C++ exception in %s!\n", what);
    }
}

}  // namespace

TTaviRedundandClient::TTaviRedundandClient(const char* alias, const char* address, const char* user,
                                           const char* password, const char* second_user,
                                           const char* second_password, int32_t kind)
    : m_address(address != nullptr ? address : ""), m_user(user != nullptr ? user : ""),
      m_password(password != nullptr ? password : ""), m_secondUser(second_user != nullptr ? second_user : ""),
      m_secondPassword(second_password != nullptr ? second_password : ""), m_alias(alias != nullptr ? alias : ""),
      m_kind(kind)
{
    m_hostName = LocalHostName();
    m_programPath = ProgramPath();
    m_clientId = NewClientId();
    m_defaultQueryTimeout =
        ReadRangedSetting("DefaultQueryTimeout", DEFAULT_QUERY_TIMEOUT_MS, MIN_QUERY_TIMEOUT_MS, MAX_QUERY_TIMEOUT_MS, true);
    m_initialConnectDelay = ReadRangedSetting("InitialConnectDelay", DEFAULT_INITIAL_CONNECT_DELAY_MS, 0,
                                              MAX_INITIAL_CONNECT_DELAY_MS, false);

    const TClientPorts ports = PortsOfKind(kind);
    auto add = [&](const std::string& server) {
        m_servers.push_back(new TTaviGeneralClient(m_alias.c_str(), server.c_str(), m_user.c_str(),
                                                   m_password.c_str(), m_secondUser.c_str(),
                                                   m_secondPassword.c_str(), this, kind, ports));
    };
    const std::vector<std::string> entries = ReadClusterEntries(m_address);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        DebugOutNotice("CLUSTER '%s' ENTRY %d IS '%s'\n", m_address.c_str(), n, entries[i].c_str());
        if (IsLocalHost(entries[i])) {
            DebugOutNotice("CLUSTER '%s' ENTRY %d IS LOCALHOST\n", m_address.c_str(), n);
            add("localhost");
        } else {
            add(entries[i]);
        }
    }
    if (entries.empty()) {
        if (IsLocalHost(m_address)) {
            DebugOutNotice("CONNECTION ENTRY %s IS LOCALHOST\n", m_address.c_str());
            add("localhost");
        } else {
            add(m_address);
        }
    }
    if (m_servers.size() >= 2) {
        DebugOutNotice("START CONNECTION WATHDOG\n");
        m_watchdog = new TTaviConnectionWatchdog(*this);
    }
    // Registered last, so that no other thread meets a half-built client.
    m_handle = HandleList(kind).Register(this);
}

TTaviRedundandClient::~TTaviRedundandClient()
{
    StopWatchdog();
    ReleaseServers();
}

void TTaviRedundandClient::Unregistered()
{
    m_shuttingDown = true;
    if (m_watchdog != nullptr) {
        m_watchdog->Deactivate();
        m_watchdog->TerminateEvent().Set();
    }
}

// Waits for the thread's end: a pass inside a connect is ended by the
// shut-down flag within one progress step, so nothing uses this client later.
void TTaviRedundandClient::StopWatchdog()
{
    if (m_watchdog == nullptr)
        return;
    m_shuttingDown = true;
    DebugOutNotice("TERMINATE CONNECTION WATHDOG\n");
    m_watchdog->Deactivate();
    m_watchdog->Terminate();
    m_watchdog->GetEndedEvent().Wait(compat::kInfinite);
    m_watchdog->Release();
    m_watchdog = nullptr;
}

void TTaviRedundandClient::ReleaseServers()
{
    for (TTaviGeneralClient* server : m_servers) {
        try {
            server->DelRef();
        } catch (...) {
        }
    }
    m_servers.clear();
}

void TTaviRedundandClient::Release()
{
    StopWatchdog();
    m_disconnecting = true;
    m_notificationCallback = nullptr;
    ReleaseServers();
    HandleList(m_kind).Unregister(m_handle);
}

TTaviGeneralClient* TTaviRedundandClient::CurrentServer() const
{
    const int32_t index = m_current.load();
    return index >= 0 && index < ServerCount() ? m_servers[static_cast<size_t>(index)] : nullptr;
}

int32_t TTaviRedundandClient::Connect(TTaviProgressCallback callback, void* user_data)
{
    CAutoCriticalSection guard(m_connectLock);
    if (m_watchdog != nullptr)
        m_watchdog->Deactivate();
    m_progressUserData = user_data;
    m_progressCallback = callback;
    int32_t result = CONNECT_RESULT_OTHER;
    bool failed_before = false;
    for (size_t i = 0; i < m_servers.size(); ++i) {
        TTaviGeneralClient* server = m_servers[i];
        try {
            const int32_t attempt = server->ConnectLocked();
            if (!failed_before)
                result = attempt;
            std::this_thread::sleep_for(std::chrono::milliseconds(CONNECT_ATTEMPT_PAUSE_MS));
            if (attempt == CONNECT_RESULT_OK) {
                result = CONNECT_RESULT_OK;
                SelectCurrentServer();
                break;
            }
            server->DisconnectIfConnected();
            failed_before = true;
        } catch (...) {
        }
    }
    m_progressCallback = nullptr;
    m_progressUserData = nullptr;
    if (result == CONNECT_RESULT_OK && m_watchdog != nullptr)
        m_watchdog->Activate();
    return result;
}

bool TTaviRedundandClient::ConnectProgress(TTaviGeneralClient* server, int32_t phase, int32_t total)
{
    if (m_shuttingDown)
        return false;
    if (server != CurrentServer())
        return true;
    TTaviProgressCallback callback = m_progressCallback.load();
    if (callback == nullptr || m_progressGuard.exchange(true))
        return true;
    bool go_on = true;
    GuardedUserCall("progress callback", [&] { go_on = callback(m_progressUserData.load(), phase, total); });
    m_progressGuard = false;
    return go_on;
}

int32_t TTaviRedundandClient::AutoConnect()
{
    if (m_watchdog == nullptr) {
        const int32_t result = m_servers.front()->AutoConnect();
        if (result == CONNECT_RESULT_OK)
            SelectCurrentServer();
        return result;
    }
    if (strcasecmp(m_servers.front()->Address(), "localhost") != 0) {
        DebugOutNotice("INITIAL CONNECTION DELAY ACTIVE, SLEEPING %d MS\n", m_initialConnectDelay);
        m_watchdog->TerminateEvent().Wait(m_initialConnectDelay);
    }
    if (m_shuttingDown)
        return CONNECT_RESULT_STOPPED;
    m_watchdog->Activate();
    m_watchdog->TerminateEvent().Reset();
    const int woke = compat::WaitAny({m_watchdog->ConnectedEvent(), m_watchdog->TerminateEvent()}, compat::kInfinite);
    return woke == 0 && !m_shuttingDown ? CONNECT_RESULT_OK : CONNECT_RESULT_STOPPED;
}

void TTaviRedundandClient::TerminateAutoConnect()
{
    if (m_watchdog != nullptr)
        m_watchdog->TerminateEvent().Set();
    else
        m_servers.front()->AbortConnect();
}

bool TTaviRedundandClient::IsConnected()
{
    for (TTaviGeneralClient* server : m_servers) {
        try {
            if (server->IsConnected())
                return true;
        } catch (...) {
        }
    }
    return false;
}

void TTaviRedundandClient::Disconnect()
{
    m_disconnecting = true;
    if (m_watchdog != nullptr)
        m_watchdog->Deactivate();
    {
        CAutoCriticalSection guard(m_disconnectLock);
        for (TTaviGeneralClient* server : m_servers) {
            try {
                server->DisconnectIfConnected();
            } catch (...) {
            }
        }
    }
    m_disconnecting = false;
}

void TTaviRedundandClient::SetNotification(TTaviNotificationCallback callback, void* user_data)
{
    CAutoCriticalSection guard(m_connectLock);
    m_notificationCallback = nullptr;
    m_notificationUserData = user_data;
    m_notificationCallback = callback;
}

template <class Send>
void TTaviRedundandClient::SendToAll(Send&& send)
{
    bool sent = false;
    for (size_t i = 0; i < m_servers.size(); ++i) {
        TTaviGeneralClient* server = m_servers[i];
        if (!server->ConnectedOnce())
            continue;
        try {
            send(*server);
            sent = true;
        } catch (...) {
            if (i + 1 == m_servers.size() && !sent) {
                DebugOutNotice("++++++ %d RETHROW EXCEPTION\n", static_cast<int32_t>(pthread_self() & 0x7FFFFFFF));
                throw;
            }
        }
    }
    if (!sent)
        RaiseMustBeConnected();
}

void TTaviRedundandClient::SendMessage(const uint8_t* bytes, int32_t count)
{
    SendToAll([&](TTaviGeneralClient& server) { server.SendMessage(bytes, count); });
}

void TTaviRedundandClient::SendToMessage(const char* recipient, const uint8_t* bytes, int32_t count)
{
    SendToAll([&](TTaviGeneralClient& server) { server.SendToMessage(recipient, bytes, count); });
}

void TTaviRedundandClient::WriteSetup(int fd)
{
    SendToAll([&](TTaviGeneralClient& server) { server.WriteSetup(fd); });
}

void TTaviRedundandClient::SendPing()
{
    SendToAll([&](TTaviGeneralClient& server) { server.SendPing(); });
}

void TTaviRedundandClient::ActivateServerPing(int32_t interval_ms)
{
    m_pingInterval = interval_ms;
    SendToAll([&](TTaviGeneralClient& server) { server.ActivateServerPing(interval_ms); });
}

uint8_t* TTaviRedundandClient::SendQuery(const uint8_t* bytes, int32_t count, int32_t timeout_ms,
                                          int32_t& answer_count)
{
    if (timeout_ms == -1)
        timeout_ms = m_defaultQueryTimeout == 0 ? -1 : m_defaultQueryTimeout;
    return CurrentServer()->SendQuery(bytes, count, timeout_ms, answer_count);
}

void TTaviRedundandClient::ReadSetup(int fd) { CurrentServer()->ReadSetup(fd); }

void TTaviRedundandClient::SyncTime(bool force) { CurrentServer()->SyncTime(force); }

void TTaviRedundandClient::GetDifferenceToServerTime(int64_t& offset)
{
    CurrentServer()->GetDifferenceToServerTime(offset);
}

void TTaviRedundandClient::GetDateTime(TQsmNativeDateTime& utc, TQsmNativeDateTime& local)
{
    TTaviGeneralClient* server = CurrentServer();
    {
        CAutoCriticalSection guard(server->ClientLock());
        if (!server->Connected())
            RaiseMustBeConnected();
    }
    server->GetDateTime(utc, local);
}

void TTaviRedundandClient::AbortAllQueries()
{
    for (TTaviGeneralClient* server : m_servers) {
        try {
            server->AbortQueries();
        } catch (...) {
        }
    }
}

void TTaviRedundandClient::ChangeCurrent(int32_t index)
{
    TTaviGeneralClient* old_server = CurrentServer();
    const char* old_address = old_server != nullptr ? old_server->Address() : "";
    const char* new_address = m_servers[static_cast<size_t>(index)]->Address();
    DebugOutNotice("CONNECTION MASTER CHANGED: '%s' -> '%s'\n", old_address, new_address);
    if (m_watchdog != nullptr)
        m_watchdog->Queue().Push(new TaviAPI_Namespace::CActRedConnectionMasterChanged(
            new_address, old_address, m_user.c_str(), m_hostName.c_str()));
    m_current = index;
}

bool TTaviRedundandClient::SelectCurrentServer()
{
    if (m_disconnecting)
        return false;
    CAutoCriticalSection guard(m_selectionLock);
    const int32_t count = ServerCount();
    const int32_t current = m_current.load();
    if (m_servers[static_cast<size_t>(current)]->ConnectedOnce())
        return true;
    for (int32_t step = 1; step < count; ++step) {
        const int32_t index = (current + step) % count;
        if (m_servers[static_cast<size_t>(index)]->ConnectedOnce()) {
            ChangeCurrent(index);
            break;
        }
    }
    return CurrentServer()->ConnectedOnce();
}

void TTaviRedundandClient::MasterSetByServer(TTaviGeneralClient* server)
{
    CAutoCriticalSection guard(m_selectionLock);
    for (int32_t index = 0; index < ServerCount(); ++index) {
        if (m_servers[static_cast<size_t>(index)] != server)
            continue;
        if (index != m_current.load() && server->ConnectedOnce())
            ChangeCurrent(index);
        return;
    }
}

int32_t TTaviRedundandClient::ConnectedCount()
{
    CAutoCriticalSection guard(m_selectionLock);
    int32_t count = 0;
    for (TTaviGeneralClient* server : m_servers)
        count += server->ConnectedOnce() ? 1 : 0;
    return count;
}

void TTaviRedundandClient::PassOn(int32_t type, intptr_t value)
{
    TTaviNotificationCallback callback = m_notificationCallback.load();
    if (callback == nullptr || m_notificationGuard.exchange(true))
        return;
    GuardedUserCall("user callback", [&] { callback(m_notificationUserData.load(), type, value); });
    m_notificationGuard = false;
}

void TTaviRedundandClient::ServerNotification(TTaviGeneralClient* server, int32_t type, intptr_t value)
{
    switch (type) {
        case NOTIFY_SETUP_CHANGED:
        case NOTIFY_MESSAGE:
            if (server == CurrentServer())
                PassOn(type, value);
            break;
        case NOTIFY_CONNECTION_CLOSED:
            ConnectionLost(server);
            break;
        case NOTIFY_SERVER_SHUTDOWN:
            if (ConnectedCount() < 2)
                PassOn(type, value);
            break;
        default:
            break;
    }
}

void TTaviRedundandClient::ConnectionLost(TTaviGeneralClient* server)
{
    if (m_disconnecting) {
        server->ClearConnectedOnce();
        return;
    }
    CAutoCriticalSection guard(m_disconnectLock);
    server->ClearConnectedOnce();
    if (!SelectCurrentServer() && !m_disconnecting) {
        DebugOutNotice("LAST CONNECTION CLOSED, NOTIFY DISCONNECT MESSAGE\n");
        if (m_watchdog != nullptr)
            m_watchdog->Deactivate();
        PassOn(NOTIFY_CONNECTION_CLOSED, 0);
    }
}

void TTaviRedundandClient::SendClientInfo(const std::string& address, int32_t port)
{
    CCMD_TaviUDPClientInfo info;
    info.ComputerName = m_hostName;
    info.InstanceId = m_clientId;
    info.ProgramName = m_programPath;
    info.Alias = m_alias;
    info.ServerAddress = m_address;
    info.UserName = m_user;
    const int32_t current = m_current.load();
    for (size_t i = 0; i < m_servers.size(); ++i) {
        CCMD_TaviUDPClientConnectionInfo entry;
        m_servers[i]->GetHostId(entry.ServerName, entry.SessionGuid);
        entry.Current = static_cast<int32_t>(i) == current ? 1 : 0;
        entry.Connected = m_servers[i]->ConnectedOnce() ? 1 : 0;
        info.Connections.Entries.push_back(entry);
    }
    CIPConnection sender(false, 0);
    CQSMIIBuf& out = sender.GetSendBuffer();
    out.StartCommand(info.GetId(), false);
    info.Write(out);
    sender.UdpSend(address.c_str(), port);
}

void TTaviRedundandClient::AnswerClientInfoRequest(TTaviGeneralClient* server, const std::string& address,
                                                   int32_t port)
{
    if (server != CurrentServer())
        return;
    try {
        SendClientInfo(address, port);
    } catch (...) {
        DebugOutNotice("CANNOT SEND CLIENT INFO TO %s:%d\n", address.c_str(), port);
    }
}

void TTaviRedundandClient::AnswerClientInfoByUdp(const std::string& address, int32_t port)
{
    try {
        if (ConnectedCount() == 0)
            SendClientInfo(address, port);
    } catch (...) {
    }
}
