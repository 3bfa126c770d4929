// TTaviRedundandClient: the object behind a client handle. It stands for one
// logical server, which may be a set of servers (a cluster from the registry):
// one TTaviGeneralClient per server, the current server for queries, time and
// setup reads, sends to every connected server, and the filter in front of the
// client's notification callback.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/critical_section.h"
#include "base/time_stamp.h"
#include "procapi/custom_medium.h"
#include "procapi/general_client.h"

class TTaviConnectionWatchdog;

// Callbacks of the client program.
using TTaviProgressCallback = bool (*)(void* user_data, int32_t phase, int32_t total);
using TTaviNotificationCallback = void (*)(void* user_data, int32_t type, intptr_t value);

constexpr int32_t CONNECT_ATTEMPT_PAUSE_MS = 200;

class TTaviRedundandClient : public TSmartClass, public ITaviGeneralClientOwner {
public:
    // Registers itself in the family's handle list (kind = family).
    TTaviRedundandClient(const char* alias, const char* address, const char* user, const char* password,
                         const char* second_user, const char* second_password, int32_t kind);

    int32_t Handle() const { return m_handle; }
    int32_t Kind() const { return m_kind; }

    int32_t Connect(TTaviProgressCallback callback, void* user_data);
    int32_t AutoConnect();
    void TerminateAutoConnect();
    bool IsConnected();
    void Disconnect();
    void SetNotification(TTaviNotificationCallback callback, void* user_data);

    void SendMessage(const uint8_t* bytes, int32_t count);
    void SendToMessage(const char* recipient, const uint8_t* bytes, int32_t count);
    void WriteSetup(int fd);
    void SendPing();
    void ActivateServerPing(int32_t interval_ms);

    uint8_t* SendQuery(const uint8_t* bytes, int32_t count, int32_t timeout_ms, int32_t& answer_count);
    void ReadSetup(int fd);
    void SyncTime(bool force);
    void GetDifferenceToServerTime(int64_t& offset);
    void GetDateTime(TQsmNativeDateTime& utc, TQsmNativeDateTime& local);
    void AbortAllQueries();

    const char* AliasName() const { return m_alias.c_str(); }
    const char* Address() const { return m_address.c_str(); }
    const char* UserName() const { return m_user.c_str(); }
    const char* SecondUserName() const { return m_secondUser.c_str(); }
    const char* Password() const { return m_password.c_str(); }
    const char* SecondPassword() const { return m_secondPassword.c_str(); }

    // Called by the servers.
    void ServerNotification(TTaviGeneralClient* server, int32_t type, intptr_t value) override;
    bool ConnectProgress(TTaviGeneralClient* server, int32_t phase, int32_t total) override;
    void MasterSetByServer(TTaviGeneralClient* server) override;
    void AnswerClientInfoRequest(TTaviGeneralClient* server, const std::string& address, int32_t port) override;
    // A UDP request for this client's information: answered only while no
    // server is connected.
    void AnswerClientInfoByUdp(const std::string& address, int32_t port);

    bool SelectCurrentServer();
    int32_t ConnectedCount();
    int32_t ServerCount() const { return static_cast<int32_t>(m_servers.size()); }
    int32_t CurrentIndex() const { return m_current.load(); }
    int32_t DefaultQueryTimeout() const { return m_defaultQueryTimeout; }
    int32_t InitialConnectDelay() const { return m_initialConnectDelay; }
    TTaviGeneralClient* Server(int32_t index) const { return m_servers[static_cast<size_t>(index)]; }
    const std::string& HostName() const { return m_hostName; }
    int32_t PingInterval() const { return m_pingInterval.load(); }
    TTaviConnectionWatchdog* Watchdog() const { return m_watchdog; }

    // The handle is gone: a waiting AutoConnect and running connects end.
    void Unregistered() override;

protected:
    ~TTaviRedundandClient() override;
    void Release() override;

private:
    TTaviGeneralClient* CurrentServer() const;
    // Runs send on every connected server; fails only when none took it.
    template <class Send>
    void SendToAll(Send&& send);
    void ChangeCurrent(int32_t index);
    void StopWatchdog();
    void ConnectionLost(TTaviGeneralClient* server);
    void PassOn(int32_t type, intptr_t value);
    void SendClientInfo(const std::string& address, int32_t port);
    void ReleaseServers();

    int32_t m_handle = 0;
    std::string m_address;
    std::string m_user;
    std::string m_password;
    std::string m_secondUser;
    std::string m_secondPassword;
    std::string m_alias;
    int32_t m_kind;
    std::string m_hostName;
    std::string m_programPath;
    std::array<uint8_t, 16> m_clientId{};
    std::vector<TTaviGeneralClient*> m_servers;
    std::atomic<int32_t> m_pingInterval{0};
    std::atomic<int32_t> m_current{0};
    int32_t m_defaultQueryTimeout;
    int32_t m_initialConnectDelay;
    CXCriticalSection m_connectLock;
    CXCriticalSection m_disconnectLock;
    CXCriticalSection m_selectionLock;
    std::atomic<bool> m_progressGuard{false};
    std::atomic<bool> m_notificationGuard{false};
    std::atomic<bool> m_disconnecting{false};
    std::atomic<bool> m_shuttingDown{false};
    TTaviConnectionWatchdog* m_watchdog = nullptr;
    std::atomic<TTaviProgressCallback> m_progressCallback{nullptr};
    std::atomic<void*> m_progressUserData{nullptr};
    std::atomic<TTaviNotificationCallback> m_notificationCallback{nullptr};
    std::atomic<void*> m_notificationUserData{nullptr};
};
