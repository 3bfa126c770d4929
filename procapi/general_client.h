// TTaviGeneralClient: a client's connection to one server of its set. It sends
// messages, queries and control commands on the main channel, reads the
// server's notifications and answers on the back channel with its
// TTaviGeneralBackThread, and hands the notifications to its owner.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "base/critical_section.h"
#include "procapi/async_connection.h"
#include "procapi/client_errors.h"
#include "procapi/custom_medium.h"
#include "procapi/event_buffer_queue.h"
#include "procapi/message_thread.h"

class TTaviGeneralClient;

// Notification types handed to the owner.
constexpr int32_t NOTIFY_SETUP_CHANGED = 0;
constexpr int32_t NOTIFY_CONNECTION_CLOSED = 10;
constexpr int32_t NOTIFY_SERVER_SHUTDOWN = 11;
constexpr int32_t NOTIFY_MESSAGE = 12;

constexpr int32_t HOST_ID_TIMEOUT_SECONDS = 10;

// The message of a type 12 notification; valid during the call only.
struct TTaviMessageRecord {
    const void* buffer;
    int32_t size;
};

// What a general client calls on its owner, from its back thread or from the
// thread that waits in a connect.
class ITaviGeneralClientOwner {
public:
    virtual void ServerNotification(TTaviGeneralClient* server, int32_t type, intptr_t value) = 0;
    virtual bool ConnectProgress(TTaviGeneralClient* server, int32_t phase, int32_t total) = 0;
    virtual void MasterSetByServer(TTaviGeneralClient* server) = 0;
    virtual void AnswerClientInfoRequest(TTaviGeneralClient* server, const std::string& address, int32_t port) = 0;

protected:
    ~ITaviGeneralClientOwner() = default;
};

class TTaviGeneralAsyncConnection : public TAsyncConnection {
public:
    TTaviGeneralAsyncConnection(TTaviGeneralClient& client, const TClientPorts& ports);
    bool Progress(int32_t phase, int32_t phase_count) override;

protected:
    CAsyncClientMessageThread* CreateBackThread() override;

private:
    TTaviGeneralClient& m_client;
};

class TTaviGeneralBackThread : public CAsyncClientMessageThread {
public:
    TTaviGeneralBackThread(CInternetClient* connection, CAsyncCommandList* commands, TTaviGeneralClient& client);
    const char* GetTypeName() const override { return "TTaviGeneralBackThread"; }

protected:
    bool ProcessCommand(CQSMIIBuf& buffer, uint32_t id, bool answer_wanted) override;
    void ProcessAsyncRequest(CQSMIIBuf& buffer, uint32_t id, int64_t request_id, bool answer_wanted) override;
    void OnDisconnect() override;

private:
    TTaviGeneralClient& m_client;
};

class TTaviGeneralClient : public TCustomMedium {
public:
    // ports: those of the client kind (PortsOfKind).
    TTaviGeneralClient(const char* alias, const char* host, const char* user, const char* password,
                       const char* second_user, const char* second_password, ITaviGeneralClientOwner* owner,
                       int32_t kind, const TClientPorts& ports);

    void Disconnect() override;
    int32_t Connect() override;
    bool Connected() override;
    const char* Alias() override { return m_alias.c_str(); }
    const char* Address() override { return m_params.host; }
    const char* UserName() override { return m_params.userName; }
    const char* SecondUserName() override { return m_params.secondUserName; }
    const char* Password() override { return m_params.password; }
    const char* SecondPassword() override { return m_params.secondPassword; }
    bool DeliverAnswer(int64_t request_id, uint8_t* bytes, int32_t count) override;
    bool SyncTime(bool force) override;
    void GetDifferenceToServerTime(int64_t& offset) override;
    void AbortQueries() override;

    // Connects with retries until connected or AbortConnect.
    int32_t AutoConnect();
    void AbortConnect();
    void SendMessage(const uint8_t* bytes, int32_t count);
    void SendToMessage(const char* recipient, const uint8_t* bytes, int32_t count);
    // The answer (new[]), now the caller's; timeout_ms -1 waits without limit.
    uint8_t* SendQuery(const uint8_t* bytes, int32_t count, int32_t timeout_ms, int32_t& answer_count);
    void SendPing();
    void ActivateServerPing(int32_t interval_ms);
    void ReadSetup(int fd);
    void WriteSetup(int fd);

    bool ConnectedOnce() const { return m_connectedOnce.load(); }
    void ClearConnectedOnce() { m_connectedOnce = false; }
    int32_t Kind() const { return m_kind; }
    ITaviGeneralClientOwner* Owner() const { return m_owner; }
    TEventBufferQueue& Requests() { return m_requests; }
    // The server's host text and session GUID (the host address and zeros
    // until the server told them).
    void GetHostId(std::string& host, std::array<uint8_t, 16>& guid);
    // Whether a back thread may still start a close of its own.
    bool Releasing() const { return m_releasing.load(); }

protected:
    ~TTaviGeneralClient() override;
    void Release() override;

private:
    int32_t ConnectWith(bool retry);
    void QueryHostId();
    // Under the client lock with the connected check: runs send.
    template <class Send>
    void Locked(Send&& send);
    void SendBody(class CCMD_TaviMessageBuffer& body, const uint8_t* bytes, int32_t count);

    TTaviGeneralAsyncConnection* m_connection;
    TEventBufferQueue m_requests;
    TConnectionParams m_params;
    std::string m_alias;
    ITaviGeneralClientOwner* m_owner;
    int32_t m_kind;
    CXCriticalSection m_hostIdLock;
    std::string m_hostText;
    std::array<uint8_t, 16> m_sessionGuid{};
    std::atomic<bool> m_connectedOnce{false};
    std::atomic<bool> m_releasing{false};
};
