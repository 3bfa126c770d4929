// The UDP discovery exports.
#include <chrono>
#include <thread>

#include "procapi/export_frame.h"
#include "procapi/exports/tavi_api.h"
#include "procapi/redundant_client.h"
#include "procapi/udp_client_thread.h"
#include "server/udp/udp_telegrams.h"

namespace {

constexpr int32_t kMinServerListWaitMs = 100;
constexpr int32_t kMaxServerListWaitMs = 10000;

const char* Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

extern "C" {

bool TaviAPI_GetServerList(TaviAPI_ServerListCallback callback, void* user_data, int32_t wait)
{
    return RunExport([&] {
        auto* thread = new TUDPClientThread(callback, user_data);
        const bool started = thread->StartThread(false, true);
        const int32_t ms = wait < kMinServerListWaitMs ? kMinServerListWaitMs
                           : wait > kMaxServerListWaitMs ? kMaxServerListWaitMs
                                                         : wait;
        if (started)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        thread->Stop();
        thread->Release();
    });
}

bool TaviAPI_StartWaitForInfoThread(TaviAPI_ServerInfoCallback server_callback,
                                    TaviAPI_ClientInfoCallback client_callback, void* user_data)
{
    return RunExport([&] {
        bool taken = false;
        TUDPClientThread::WithSlot([&](TUDPClientThread&) { taken = true; });
        if (!taken)
            TUDPClientThread::StartInSlot(new TUDPClientThread(server_callback, client_callback, user_data));
    });
}

bool TaviAPI_StopWaitForInfoThread(void)
{
    return RunExport([] { TUDPClientThread::StopSlot(); });
}

bool TaviAPI_SendGetInfoString(int32_t version_wanted, int32_t lists_wanted, int32_t clients_wanted)
{
    return RunExport([&] {
        TUDPClientThread::WithSlot([&](TUDPClientThread& thread) {
            CCMD_TaviUDPGetServerInfo servers;
            servers.ReplyPort = thread.ReplyPort();
            servers.VersionFlag = version_wanted;
            servers.ListsFlag = lists_wanted;
            servers.NotifyClients = clients_wanted;
            thread.Broadcast(servers, UDP_SERVER_PORT);
            CCMD_TaviUDPGetClientInfo clients;
            clients.Port = thread.ReplyPort();
            thread.Broadcast(clients, UDP_CLIENT_PORT);
        });
    });
}

bool TaviAPI_SetMasterServer(const char* master, const char* user, const char* digest, const char* unused,
                             bool disconnect_io_clients)
{
    return RunExport([&] {
        TUDPClientThread::WithSlot([&](TUDPClientThread& thread) {
            CCMD_TaviUDPSetMasterServer telegram;
            telegram.MasterName = Text(master);
            telegram.UserName = Text(user);
            telegram.Digest = Text(digest);
            telegram.Unused = Text(unused);
            telegram.DisconnectIOClients = disconnect_io_clients ? 1 : 0;
            thread.Broadcast(telegram, UDP_SERVER_PORT);
        });
    });
}

bool TaviAPI_DisconnectUser(const char* user, const char* admin, const char* admin_digest, const char* text)
{
    return RunExport([&] {
        TUDPClientThread::WithSlot([&](TUDPClientThread& thread) {
            CCMD_TaviUDPDisconnectUser telegram;
            telegram.UserName = Text(user);
            telegram.AdminName = Text(admin);
            telegram.AdminDigest = Text(admin_digest);
            telegram.Text = Text(text);
            thread.Broadcast(telegram, UDP_SERVER_PORT);
        });
    });
}

bool TaviAPI_StartTaviIOUDPThread(int32_t device_handle)
{
    return RunExport([&] {
        CHandleRef<TTaviRedundandClient> client(CLIENT_FAMILY_DEVICE, device_handle);
        bool taken = false;
        TUDPClientThread::WithSlot([&](TUDPClientThread&) { taken = true; });
        if (!taken)
            TUDPClientThread::StartInSlot(new TUDPClientThread(&*client));
    });
}

bool TaviAPI_StopTaviIOUDPThread(void)
{
    return RunExport([] { TUDPClientThread::StopSlot(); });
}

}  // extern "C"
