// TUDPClientThread: the client library's side of the UDP discovery. A thread
// owns a sending and a receiving UDP socket and has one of three roles: a
// server-list thread (one GetServerList call), the information thread (server
// and client information callbacks) or the I/O information thread (answers
// client information requests on port 7705 for its redundant client). At most
// one information or I/O information thread runs per process, in one slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ip_connection.h"
#include "base/socket_list_thread.h"
#include "procapi/exports/tavi_api.h"

class CCMD_Base_Params;
class TTaviRedundandClient;

constexpr int32_t UDP_SERVER_PORT = 7704;
constexpr int32_t UDP_CLIENT_PORT = 7705;
constexpr int32_t UDP_BROADCAST_PAUSE_MS = 20;
constexpr int32_t UDP_RECEIVE_POLL_MS = 100;
constexpr int32_t UDP_FAILED_RECEIVE_PAUSE_MS = 100;
constexpr const char* UDP_BROADCAST_REGISTRY_KEY = "SOFTWARE\\Quandrel\\Halcyra\\UDPBroadcast";

class TUDPClientThread : public CSocketListThread {
public:
    // A server-list thread.
    TUDPClientThread(TaviAPI_ServerListCallback list, void* user_data);
    // The information thread.
    TUDPClientThread(TaviAPI_ServerInfoCallback server, TaviAPI_ClientInfoCallback client, void* user_data);
    // The I/O information thread of a client (holds a reference of it).
    explicit TUDPClientThread(TTaviRedundandClient* client);

    const char* GetTypeName() const override { return "TUDPClientThread"; }
    int32_t ReplyPort() const { return m_replyPort; }
    // Sets the stop flag and wakes the receive.
    void Stop();
    // Sends a telegram to every local network and every "UDPBroadcast" host.
    void Broadcast(CCMD_Base_Params& telegram, int32_t port);

    // The process-wide slot of the information or I/O information thread.
    // Start: false (and the thread released) when the slot is taken.
    static bool StartInSlot(TUDPClientThread* thread);
    static void StopSlot();
    // Runs send with the slot's thread under the slot's lock; nothing when empty.
    template <class Send>
    static void WithSlot(Send&& send)
    {
        std::lock_guard<std::mutex> guard(SlotLock());
        if (Slot() != nullptr)
            send(*Slot());
    }

protected:
    ~TUDPClientThread() override;
    void Execute() override;

private:
    static std::mutex& SlotLock();
    static TUDPClientThread*& Slot();

    void Setup();
    void HandleTelegram();
    void SendTo(CCMD_Base_Params& telegram, uint32_t address, int32_t port, bool broadcast);

    TaviAPI_ServerListCallback m_listCallback = nullptr;
    TaviAPI_ServerInfoCallback m_serverCallback = nullptr;
    TaviAPI_ClientInfoCallback m_clientCallback = nullptr;
    void* m_userData = nullptr;
    TTaviRedundandClient* m_client = nullptr;
    int32_t m_replyPort = UDP_CLIENT_PORT;
    std::unique_ptr<CIPConnection> m_receiver;
    std::unique_ptr<CIPConnection> m_sender;
    std::mutex m_sendLock;
    std::atomic<bool> m_stop{false};
    // The arrays of the last record handed to a callback.
    std::vector<TTaviWaitForClientConnectionInfo> m_clientConnections;
    std::vector<TTaviWaitForServerConnectionInfo> m_serverConnections;
    std::vector<TTaviWaitForServerSpecialClientInfo> m_specialLists[3];
};
