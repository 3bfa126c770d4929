// Listen threads: one per TCP port of the server (user, device and setup port
// and their three back-channel "message" ports). Each accepts clients one by
// one and hands every accepted socket to its owner, which starts the session
// or back-channel thread for it. The owner also keeps the table of the six
// listen states.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/socket.h"
#include "base/socket_list_thread.h"
#include "compat/event.h"

// Ports of the owner's table, in the table's order.
constexpr int32_t WAIT_PORT_USER = 0;
constexpr int32_t WAIT_PORT_DEVICE = 1;
constexpr int32_t WAIT_PORT_SETUP = 2;
constexpr int32_t WAIT_PORT_USER_MESSAGE = 3;
constexpr int32_t WAIT_PORT_DEVICE_MESSAGE = 4;
constexpr int32_t WAIT_PORT_SETUP_MESSAGE = 5;
constexpr int32_t WAIT_PORT_COUNT = 6;

// Listen states.
constexpr int32_t WAIT_STATE_NONE = 0;
constexpr int32_t WAIT_STATE_LISTENING = 2;  // also sets the entry's event
constexpr int32_t WAIT_STATE_WAITING = 3;
constexpr int32_t WAIT_STATE_STOPPED = 4;
constexpr int32_t WAIT_STATE_ACCEPTED = 5;
constexpr int32_t WAIT_STATE_FAILED = 6;

// Pause after an accept that failed for want of resources (descriptors, memory).
constexpr int32_t LISTEN_RESOURCE_RETRY_MS = 1000;
// Pause between attempts of a listen thread with the retry flag.
constexpr int32_t LISTEN_RETRY_MS = 5000;

struct TWaitThreadState {
    std::atomic<int32_t> state{WAIT_STATE_NONE};
    compat::Event event{compat::EventReset::kManual};
};

// What a listen thread needs of its owner (the server's wait-thread object).
class CWaitThreadOwner {
public:
    virtual ~CWaitThreadOwner() = default;
    // The state entry of a port (WAIT_PORT_*); an owner may keep the table elsewhere.
    virtual TWaitThreadState& GetWaitThreadState(int32_t port_kind) { return m_states[port_kind]; }
    // Creates and starts the session (or back-channel) thread of the port for an
    // accepted socket; the new thread takes the socket over. An owner that cannot
    // take it closes the socket.
    virtual void CreateSessionThread(int32_t port_kind, const TAcceptedSocket& accepted) = 0;

private:
    TWaitThreadState m_states[WAIT_PORT_COUNT];
};

class CGeneralWaitThread : public CSocketListThread {
public:
    // Built stopped; StartThread starts it (the display name is set here).
    CGeneralWaitThread(bool keep_extra_reference, int32_t port, CWaitThreadOwner* owner, int32_t port_kind,
                       bool retry);

    virtual const char* GetPortName() const = 0;
    virtual void CreateSessionThread(const TAcceptedSocket& accepted);

    int32_t GetPort() const { return m_port; }
    int32_t GetPortKind() const { return m_portKind; }
    bool GetRetry() const { return m_retry; }
    CWaitThreadOwner* GetOwner() const { return m_owner; }
    // The port the thread listens on as the system reports it (useful with
    // port 0); 0 until it listens.
    int32_t GetListeningPort() const { return m_listeningPort.load(); }
    // Accepts that failed while the listening socket stayed good.
    int32_t GetAcceptFailures() const { return m_acceptFailures.load(); }

protected:
    void Execute() override;
    // Also closes the listening socket, so that a blocked accept returns.
    void OnTerminate() override;

private:
    void SetState(int32_t state);
    // Waits on the stop event; true when the thread was asked to stop.
    bool Pause(int32_t milliseconds);

    bool m_retry;
    int32_t m_port;
    int32_t m_portKind;
    CWaitThreadOwner* m_owner;
    std::atomic<int32_t> m_listeningPort{0};
    std::atomic<int32_t> m_acceptFailures{0};
};

#define HALCYRA_WAIT_THREAD(ClassName, PortName, Kind, Retry)                                  \
    class ClassName : public CGeneralWaitThread {                                             \
    public:                                                                                   \
        ClassName(bool keep_extra_reference, int32_t port, CWaitThreadOwner* owner)           \
            : CGeneralWaitThread(keep_extra_reference, port, owner, Kind, Retry)              \
        {                                                                                     \
        }                                                                                     \
        const char* GetTypeName() const override { return #ClassName; }                       \
        const char* GetPortName() const override { return PortName; }                         \
    };

HALCYRA_WAIT_THREAD(CUserPortWaitThread, "UserPort", WAIT_PORT_USER, false)
HALCYRA_WAIT_THREAD(CDevicePortWaitThread, "DevicePort", WAIT_PORT_DEVICE, false)
HALCYRA_WAIT_THREAD(CSetupPortWaitThread, "SetupPort", WAIT_PORT_SETUP, false)
HALCYRA_WAIT_THREAD(CUserPortMessageWaitThread, "UserMessagePort", WAIT_PORT_USER_MESSAGE, true)
HALCYRA_WAIT_THREAD(CDevicePortMessageWaitThread, "DeviceMessagePort", WAIT_PORT_DEVICE_MESSAGE, true)
HALCYRA_WAIT_THREAD(CSetupPortMessageWaitThread, "SetupMessagePort", WAIT_PORT_SETUP_MESSAGE, true)

#undef HALCYRA_WAIT_THREAD

// The display name of a listen thread of a port kind ("SVR: USERPORT", ...).
const char* WaitThreadDisplayName(int32_t port_kind);

// Builds the listen thread of a port kind and starts it; with
// keep_extra_reference the caller holds a reference (Release it after the
// thread has stopped). Null for an unknown kind or a failed start.
CGeneralWaitThread* StartWaitThread(int32_t port_kind, int32_t port, CWaitThreadOwner* owner,
                                    bool keep_extra_reference);
