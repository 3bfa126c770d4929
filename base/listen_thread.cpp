#include "base/listen_thread.h"

#include <unistd.h>

#include "base/debug_out.h"
#include "compat/socket_errors.h"

namespace {

constexpr const char* kDisplayNames[WAIT_PORT_COUNT] = {
    "SVR: USERPORT",    "SVR: DEVICEPORT",    "SVR: SETUPPORT",
    "SVR: USERMESSAGE", "SVR: DEVICEMESSAGE", "SVR: SETUPMESSAGE",
};

// Accept failures after which the listening socket is still good.
bool IsTransientAcceptError(int32_t error)
{
    switch (error) {
        case compat::kWsaEMFile:        // EMFILE, ENFILE
        case compat::kWsaENoBufs:       // ENOBUFS, ENOMEM
        case compat::kWsaEConnAborted:  // the client gave up before accept
        case compat::kWsaEConnReset:
        case 10050:                     // ENETDOWN
        case 10051:                     // ENETUNREACH
        case 10060:                     // ETIMEDOUT
        case 10065:                     // EHOSTUNREACH
        case 10042:                     // ENOPROTOOPT
        case 10045:                     // EOPNOTSUPP
            return true;
        default:
            return false;
    }
}

}  // namespace

const char* WaitThreadDisplayName(int32_t port_kind)
{
    return port_kind >= 0 && port_kind < WAIT_PORT_COUNT ? kDisplayNames[port_kind] : "UNKNOWN";
}

CGeneralWaitThread::CGeneralWaitThread(bool keep_extra_reference, int32_t port, CWaitThreadOwner* owner,
                                       int32_t port_kind, bool retry)
    : CSocketListThread(keep_extra_reference), m_retry(retry), m_port(port), m_portKind(port_kind), m_owner(owner)
{
    DisplayName() = WaitThreadDisplayName(port_kind);
}

void CGeneralWaitThread::CreateSessionThread(const TAcceptedSocket& accepted)
{
    if (m_owner != nullptr) {
        m_owner->CreateSessionThread(m_portKind, accepted);
    } else if (accepted.socket >= 0) {
        close(accepted.socket);
    }
}

void CGeneralWaitThread::SetState(int32_t state)
{
    if (m_owner != nullptr)
        m_owner->GetWaitThreadState(m_portKind).state.store(state);
}

bool CGeneralWaitThread::Pause(int32_t milliseconds)
{
    GetStopEvent().Wait(milliseconds);
    return IsStopRequested();
}

void CGeneralWaitThread::OnTerminate()
{
    CSocketListThread::OnTerminate();
    CSocket::KillSocketsOfOwner(GetNumber());
}

void CGeneralWaitThread::Execute()
{
    CSocket socket(false, GetNumber());
    const char* name = GetPortName();
    try {
        DebugOutTrace("Waiting for new %-18s client on port: %d...\n", name, m_port);
        // Listening before the state says so; a failure is met again in ListenAccept.
        if (socket.Listen(m_port))
            m_listeningPort.store(socket.GetLocalPort());
        SetState(WAIT_STATE_LISTENING);
        if (m_owner != nullptr)
            m_owner->GetWaitThreadState(m_portKind).event.Set();
        for (;;) {
            // A thread that could not listen at first reports its port once it can.
            if (m_listeningPort.load() == 0 && socket.Listen(m_port))
                m_listeningPort.store(socket.GetLocalPort());
            SetState(WAIT_STATE_WAITING);
            const bool accepted = !IsStopRequested() && socket.ListenAccept(m_port, -1);
            if (!accepted && !IsStopRequested() && !SocketThreadsShuttingDown() && !socket.IsKilled()) {
                // An accept that failed on a still good listening socket (out of
                // descriptors, a client that gave up) is no reason to stop serving.
                const int32_t error = socket.GetLastError();
                if (socket.GetListenFailure() == LISTEN_FAILED_ACCEPT && IsTransientAcceptError(error)) {
                    m_acceptFailures.fetch_add(1);
                    DebugOutWarning("%s - accept failed: %s\n", name, compat::WinsockErrorName(error));
                    const bool lacking = error == compat::kWsaEMFile || error == compat::kWsaENoBufs;
                    if (Pause(lacking ? LISTEN_RESOURCE_RETRY_MS : 0))
                        break;
                    continue;
                }
                if (m_retry) {
                    DebugOutWarning("Listen socket error on %s\n", name);
                    if (Pause(LISTEN_RETRY_MS))
                        break;
                    continue;
                }
            }
            if (SocketThreadsShuttingDown()) {
                while (!IsStopRequested())
                    GetStopEvent().Wait(20);
                break;
            }
            if (accepted) {
                SetState(WAIT_STATE_ACCEPTED);
                DebugOutNotice("%s - client accepted: IP: %s\n", name, socket.GetPeerAddressText());
                TAcceptedSocket record;
                socket.TakeAccepted(record);
                CreateSessionThread(record);
                if (IsStopRequested())
                    break;
                continue;
            }
            if (!IsStopRequested())
                DebugOutNotice("TCP/IP failure %s - client\n", name);
            break;
        }
        if (IsStopRequested())
            SetState(WAIT_STATE_STOPPED);
    } catch (...) {
        if (IsStopRequested()) {
            DebugOutTrace("Server wait beendet\n");
            SetState(WAIT_STATE_STOPPED);
        } else {
            DebugOutError("Exception in server thread\n");
            SetState(WAIT_STATE_FAILED);
        }
    }
}

CGeneralWaitThread* StartWaitThread(int32_t port_kind, int32_t port, CWaitThreadOwner* owner,
                                    bool keep_extra_reference)
{
    CGeneralWaitThread* thread = nullptr;
    switch (port_kind) {
        case WAIT_PORT_USER:
            thread = new CUserPortWaitThread(keep_extra_reference, port, owner);
            break;
        case WAIT_PORT_DEVICE:
            thread = new CDevicePortWaitThread(keep_extra_reference, port, owner);
            break;
        case WAIT_PORT_SETUP:
            thread = new CSetupPortWaitThread(keep_extra_reference, port, owner);
            break;
        case WAIT_PORT_USER_MESSAGE:
            thread = new CUserPortMessageWaitThread(keep_extra_reference, port, owner);
            break;
        case WAIT_PORT_DEVICE_MESSAGE:
            thread = new CDevicePortMessageWaitThread(keep_extra_reference, port, owner);
            break;
        case WAIT_PORT_SETUP_MESSAGE:
            thread = new CSetupPortMessageWaitThread(keep_extra_reference, port, owner);
            break;
        default:
            return nullptr;
    }
    if (!thread->StartThread(false, true)) {
        thread->Release();
        if (keep_extra_reference)
            thread->Release();
        return nullptr;
    }
    return thread;
}
