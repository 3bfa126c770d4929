/*
 * Sends discovery telegrams over UDP and turns the answers into callback calls. Setup gives the
 * thread one socket to receive and one to send; Execute first broadcasts a request if a
 * server-list callback is set, then polls, receives and hands each telegram to HandleTelegram,
 * which chooses the work by command. Broadcast can also run on a caller's thread through WithSlot,
 * so m_sendLock guards the sending socket, and Execute destroys that socket under the same lock.
 * The slot functions keep one running thread reachable for the process under a separate lock.
 */
#include "procapi/udp_client_thread.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/debug_out.h"
#include "base/local_host_list.h"
#include "base/telegram_frame.h"
#include "compat/registry.h"
#include "procapi/redundant_client.h"
#include "server/udp/udp_telegrams.h"

namespace {

void Pause(int32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void CopyGuid(const TUDPGuid& guid, uint8_t (&target)[16]) { std::copy(guid.begin(), guid.end(), target); }

}  // namespace

TUDPClientThread::TUDPClientThread(TaviAPI_ServerListCallback list, void* user_data)
    : CSocketListThread(true), m_listCallback(list), m_userData(user_data)
{
    Setup();
}

TUDPClientThread::TUDPClientThread(TaviAPI_ServerInfoCallback server, TaviAPI_ClientInfoCallback client,
                                   void* user_data)
    : CSocketListThread(true), m_serverCallback(server), m_clientCallback(client), m_userData(user_data)
{
    Setup();
}

TUDPClientThread::TUDPClientThread(TTaviRedundandClient* client) : CSocketListThread(true), m_client(client)
{
    // The reference keeps the client alive as long as this thread object exists; the destructor
    // gives it back.
    m_client->AddRef();
    Setup();
}

TUDPClientThread::~TUDPClientThread()
{
    if (m_client != nullptr)
        m_client->DelRef();
}

// The callbacks choose the port, so the constructors must set them before this runs. A thread with
// a callback binds to any free port and remembers it as its reply port; a thread without one
// listens on the fixed UDP_CLIENT_PORT.
void TUDPClientThread::Setup()
{
    m_receiver = std::make_unique<CIPConnection>(false, GetNumber());
    m_sender = std::make_unique<CIPConnection>(false, GetNumber());
    if (m_listCallback != nullptr || m_serverCallback != nullptr || m_clientCallback != nullptr) {
        if (m_receiver->BindUdpAny())
            m_replyPort = m_receiver->GetLocalPort();
    } else {
        m_replyPort = UDP_CLIENT_PORT;
        m_receiver->BindUdp(UDP_CLIENT_PORT);
    }
}

void TUDPClientThread::Stop()
{
    // Set before Terminate, so that Execute finds the flag as soon as it wakes.
    m_stop = true;
    Terminate();
}

// ---- sending ----

void TUDPClientThread::SendTo(CCMD_Base_Params& telegram, uint32_t address, int32_t port, bool broadcast)
{
    // The telegram is built in the sending socket's own buffer, so m_sendLock must be held from
    // here until the send is done.
    CQSMIIBuf& out = m_sender->GetSendBuffer();
    out.StartCommand(telegram.GetId(), false);
    telegram.Write(out);
    if (broadcast) {
        m_sender->BroadcastSend(address, port);
    } else {
        char text[SOCKET_ADDRESS_TEXT_SIZE];
        FormatIPv4(address, text);
        m_sender->UdpSend(text, port);
    }
}

// Serves the local networks first, then the hosts named in the registry. The lock is held
// throughout, pauses included, so two calls never mix their telegrams and the end of Execute waits
// for a running call.
void TUDPClientThread::Broadcast(CCMD_Base_Params& telegram, int32_t port)
{
    std::lock_guard<std::mutex> guard(m_sendLock);
    // Execute has already destroyed the sender if the thread has ended; nothing is sent then.
    if (!m_sender)
        return;
    try {
        CLocalHostList list;
        list.Refresh();
        LocalHostListHandle handle = list.Open();
        CBasicString text;
        for (bool more = list.GetFirst(handle, text); more; more = list.GetNext(handle, text)) {
            const CLocalHostListEntry* entry = list.Current(handle);
            if (entry == nullptr)
                continue;
            // Caught per network, so that one failing network does not keep the telegram from the
            // others.
            try {
                SendTo(telegram, ntohl(entry->broadcast), port, true);
            } catch (const EException&) {
                DebugOutError("EXCEPTION BROADCAST CLIENT/SERVER TO %s\n", text.Text());
            }
            Pause(UDP_BROADCAST_PAUSE_MS);
        }
        list.Close(handle);
        compat::RegistryKey key;
        // Without the key there are no extra hosts, and the call ends after the local networks.
        if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, UDP_BROADCAST_REGISTRY_KEY, &key) !=
            compat::RegistryStatus::kOk)
            return;
        for (int n = 1;; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "Entry%d", n);
            compat::RegistryType type;
            if (key.QueryType(name, &type) != compat::RegistryStatus::kOk)
                break;
            std::string host;
            uint32_t address = 0;
            if (key.ReadString(name, &host) != compat::RegistryStatus::kOk || !ResolveHostName(host.c_str(), address) ||
                address == 0 || address == 0xFFFFFFFFu)
                continue;
            try {
                SendTo(telegram, address, port, false);
            } catch (const EException&) {
            }
            Pause(UDP_BROADCAST_PAUSE_MS);
        }
    } catch (...) {
        DebugOutError("EXCEPTION BROADCAST SERVER/SERVER\n");
    }
}

// ---- receiving ----

void TUDPClientThread::Execute()
{
    // Only the server-list role asks by itself. Its callback takes a name and a version, so the
    // version flag is set and the lists flag stays 0.
    if (m_listCallback != nullptr) {
        CCMD_TaviUDPGetServerInfo request;
        request.ReplyPort = m_replyPort;
        request.VersionFlag = 1;
        request.ListsFlag = 0;
        request.NotifyClients = 0;
        Broadcast(request, UDP_SERVER_PORT);
    }
    while (!IsStopRequested() && !m_stop) {
        // The wait is cut into steps of UDP_RECEIVE_POLL_MS, so the stop flags are looked at even
        // when no telegram arrives.
        const int32_t ready = m_receiver->WaitReadable(UDP_RECEIVE_POLL_MS);
        if (ready == 0)
            continue;
        try {
            // A failed wait is thrown as an exception to share the path of a failed receive: log,
            // pause, try again.
            if (ready < 0)
                throw CUDPException("UDP RECV FAILURE", m_receiver->GetLastError(), CONNECTION_DIRECTION_RECEIVE,
                                    m_replyPort, m_receiver.get());
            m_receiver->UdpReceive(m_replyPort);
        } catch (const EException&) {
            // An error during a stop ends the loop without a log line.
            if (IsStopRequested() || m_stop)
                break;
            DebugOutError("UDP EXCEPTION...\n");
            // A socket that keeps failing (its port taken) must not spin.
            GetStopEvent().Wait(UDP_FAILED_RECEIVE_PAUSE_MS);
            continue;
        }
        // A telegram received while stopping is dropped before it can reach a callback.
        if (m_stop)
            break;
        // Whatever one telegram throws is logged here, so a bad telegram does not end the thread.
        try {
            HandleTelegram();
        } catch (const CUDPException&) {
            DebugOut("CUDPException:DO WHILE EXCEPTION IN UDP WAIT THREAD\n");
        } catch (const CIPConnectionException&) {
            DebugOut("CIPConnectionException:DO WHILE EXCEPTION IN UDP WAIT THREAD\n");
        } catch (...) {
            DebugOut("DO WHILE EXCEPTION IN UDP WAIT THREAD\n");
        }
    }
    // Only this thread works with the receiver once it runs, so it needs no lock. The sender may
    // be in use by a Broadcast, which the lock waits for.
    m_receiver.reset();
    std::lock_guard<std::mutex> guard(m_sendLock);
    m_sender.reset();
}

void TUDPClientThread::HandleTelegram()
{
    CQSMIIBuf& buffer = m_receiver->GetReceiveBuffer();
    const std::string from = m_receiver->GetPeerAddressText();
    const int32_t length = buffer.GetLength();
    uint32_t word = 0;
    // The first four bytes hold the command word. Reading it also moves the buffer to the
    // telegram's fields, where the Read calls below begin.
    if (length < 4 || buffer.ReadRawUInt32(word) != 0) {
        DebugOutWarning("WRONG UDP PACKET FROM %s (%d)\n", from.c_str(), length);
        return;
    }
    switch (word & telegram::kCommandMask) {
        case CMD_UDP_GETCLIENTINFO: {
            // Only a thread made for a redundant client can answer this request.
            if (m_client == nullptr)
                return;
            CCMD_TaviUDPGetClientInfo request;
            if (request.Read(buffer) != 0)
                return;
            try {
                m_client->AnswerClientInfoByUdp(from, request.Port);
            } catch (...) {
                DebugOutError("EXCEPTION IN GET CLIENT INFO CALLBACK\n");
            }
            return;
        }
        case CMD_UDP_SERVERINFO: {
            CCMD_TaviUDPServerInfo info;
            // Redundancy entries come with or without an alive flag. The first attempt expects the
            // flag in each entry; if that does not fit the data, the telegram is read a second
            // time.
            info.ReadAliveAlways = true;
            if (info.Read(buffer) != 0) {
                // Entries without the alive flag: alive.
                buffer.Rewind();
                // Rewind goes back to the command word, which must be passed again before Read.
                // The fresh record drops what the first attempt had filled in and returns
                // ReadAliveAlways to its default.
                buffer.ReadRawUInt32(word);
                info = CCMD_TaviUDPServerInfo();
                if (info.Read(buffer) != 0)
                    return;
                if (!info.WithAliveFlag())
                    for (auto& entry : info.RedundancyServers.Entries)
                        entry.Alive = 1;
            }
            try {
                if (m_listCallback != nullptr)
                    m_listCallback(m_userData, info.HostName.c_str(), info.VersionMajor, info.VersionMinor);
                // The record only points to its texts and arrays. The texts live in info until
                // this case returns and the arrays in members until the next such telegram, so a
                // callback has to copy what it wants to keep.
                if (m_serverCallback != nullptr) {
                    TTaviWaitForServerInfo record{};
                    record.ServerName = info.HostName.c_str();
                    CopyGuid(info.Guid, record.SessionId);
                    record.Master = info.Master;
                    record.Extended = info.VersionFlag;
                    record.Lists = info.ListsFlag;
                    // Parts that the telegram does not carry stay zero or null from the record's
                    // initialization.
                    if (info.VersionFlag != 0) {
                        record.VersionA = info.VersionMajor;
                        record.VersionB = info.VersionMinor;
                        record.StartTime[0] = info.StartTime.Time;
                        record.StartTime[1] = info.StartTime.Date;
                    }
                    if (info.ListsFlag != 0) {
                        const CCMD_TaviUDPList<CCMD_TaviUDPServerSpecialClientInfo>* lists[3] = {
                            &info.IOClients, &info.PlavikServers, &info.MrvServers};
                        // The index ties the lists to the record's fields below: 0 for the I/O
                        // clients, 1 for the platform servers, 2 for the recording servers.
                        for (int l = 0; l < 3; ++l) {
                            m_specialLists[l].clear();
                            for (const auto& entry : lists[l]->Entries)
                                m_specialLists[l].push_back({entry.Name.c_str(), entry.State});
                        }
                        m_serverConnections.clear();
                        for (const auto& entry : info.RedundancyServers.Entries) {
                            TTaviWaitForServerConnectionInfo item{};
                            item.ServerName = entry.Name.c_str();
                            CopyGuid(entry.Guid, item.SessionId);
                            item.Master = entry.Master;
                            item.Alive = entry.Alive;
                            m_serverConnections.push_back(item);
                        }
                        // The pointers are taken only after all entries are added, because a
                        // growing vector moves its elements.
                        record.IOClientCount = static_cast<int32_t>(m_specialLists[0].size());
                        record.IOClients = m_specialLists[0].data();
                        record.PlatformServerCount = static_cast<int32_t>(m_specialLists[1].size());
                        record.PlatformServers = m_specialLists[1].data();
                        record.RecordingServerCount = static_cast<int32_t>(m_specialLists[2].size());
                        record.RecordingServers = m_specialLists[2].data();
                        record.ConnectionCount = static_cast<int32_t>(m_serverConnections.size());
                        record.Connections = m_serverConnections.data();
                    }
                    m_serverCallback(m_userData, &record);
                }
            } catch (...) {
                DebugOutError("EXCEPTION IN CLIENT SERVER CALLBACK\n");
            }
            return;
        }
        case CMD_UDP_CLIENTINFO: {
            CCMD_TaviUDPClientInfo info;
            if (info.Read(buffer) != 0 || m_clientCallback == nullptr)
                return;
            try {
                // Emptied first, so that connections from an earlier telegram do not show up
                // again. The array's address goes into the record only once the loop has filled
                // it.
                m_clientConnections.clear();
                for (const auto& entry : info.Connections.Entries) {
                    TTaviWaitForClientConnectionInfo item{};
                    item.ServerName = entry.ServerName.c_str();
                    CopyGuid(entry.SessionGuid, item.SessionId);
                    item.Master = entry.Current;
                    item.Connected = entry.Connected;
                    m_clientConnections.push_back(item);
                }
                TTaviWaitForClientInfo record{};
                record.ComputerName = info.ComputerName.c_str();
                CopyGuid(info.InstanceId, record.InstanceId);
                record.ProgramName = info.ProgramName.c_str();
                record.Alias = info.Alias.c_str();
                record.ServerAddress = info.ServerAddress.c_str();
                record.UserName = info.UserName.c_str();
                record.ConnectionCount = static_cast<int32_t>(m_clientConnections.size());
                record.Connections = m_clientConnections.data();
                m_clientCallback(m_userData, &record);
            } catch (...) {
                DebugOutError("EXCEPTION IN CLIENT CLIENT CALLBACK\n");
            }
            return;
        }
        default:
            DebugOut("UNKNOWN UDP COMMAND %p\n", reinterpret_cast<void*>(static_cast<uintptr_t>(word)));
            return;
    }
}

// ---- the process-wide slot ----

std::mutex& TUDPClientThread::SlotLock()
{
    // Created on the first call, so it is ready even for callers that run during static
    // initialization.
    static std::mutex lock;
    return lock;
}

TUDPClientThread*& TUDPClientThread::Slot()
{
    static TUDPClientThread* slot = nullptr;
    return slot;
}

// Takes over the caller's reference in either case: the slot keeps it on success, and on failure
// it is released here, so the caller must not use the thread after false. The lock covers both the
// check and the start, so of two simultaneous callers only one can fill an empty slot.
bool TUDPClientThread::StartInSlot(TUDPClientThread* thread)
{
    std::lock_guard<std::mutex> guard(SlotLock());
    if (Slot() != nullptr || !thread->StartThread(false, true)) {
        thread->Release();
        return false;
    }
    Slot() = thread;
    return true;
}

// Holds the lock until the slot is empty, so WithSlot cannot pass on a thread that is being
// released. Stop comes before Release because the pointer may not be used once the reference is
// gone. An empty slot makes the call do nothing.
void TUDPClientThread::StopSlot()
{
    std::lock_guard<std::mutex> guard(SlotLock());
    if (Slot() == nullptr)
        return;
    Slot()->Stop();
    Slot()->Release();
    Slot() = nullptr;
}
