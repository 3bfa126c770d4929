#include "procapi/connection_watchdog.h"

#include <vector>

#include "base/debug_out.h"
#include "compat/timer.h"
#include "compat/wait.h"
#include "messages/actions/act_system.h"
#include "procapi/redundant_client.h"

namespace {

std::atomic<uint32_t> g_periodMs{WATCHDOG_PERIOD_MS};

}  // namespace

void TTaviConnectionWatchdog::SetPeriodMs(uint32_t period_ms) { g_periodMs = period_ms; }

// ---- queue ----

void TTaviConnectionWatchdog::TMessageQueue::Push(CAction* action)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_actions.push_back(action);
    if (m_actions.size() == 1)
        m_notEmpty.Set();
}

CAction* TTaviConnectionWatchdog::TMessageQueue::Pop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CAction* action = nullptr;
    if (!m_actions.empty()) {
        action = m_actions.front();
        m_actions.pop_front();
    }
    if (m_actions.empty())
        m_notEmpty.Reset();
    return action;
}

void TTaviConnectionWatchdog::TMessageQueue::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (CAction* action : m_actions)
        action->Release();
    m_actions.clear();
    m_notEmpty.Reset();
}

// ---- thread ----

TTaviConnectionWatchdog::TTaviConnectionWatchdog(TTaviRedundandClient& client) : CThread(true), m_client(client)
{
    StartThread(false, true);
}

void TTaviConnectionWatchdog::Post(CAction* action)
{
    if (action == nullptr)
        return;
    uint8_t area[WATCHDOG_ACTION_ROOM];
    int32_t error = 0;
    int32_t used = 0;
    if (TaviAPI_Namespace::CTaviMessage::WriteBinary(action, area, sizeof area, error, used)) {
        try {
            m_client.SendMessage(area, used);
        } catch (...) {
        }
    }
    action->Release();
}

void TTaviConnectionWatchdog::Execute()
{
    compat::Timer timer;
    timer.Start(g_periodMs.load(), g_periodMs.load());
    bool first = true;
    for (;;) {
        std::vector<compat::Waitable> waits{GetStopEvent(), timer, m_queue.NotEmptyEvent()};
        const bool with_activation = first || !m_active.IsSet() || m_activationPending;
        if (with_activation)
            waits.emplace_back(m_active);
        first = false;
        const int woke = compat::WaitAny(waits, compat::kInfinite);
        if (woke == 0 || IsStopRequested())
            break;
        if (m_queue.NotEmptyEvent().IsSet())
            Post(m_queue.Pop());
        const bool timer_fired = timer.TryConsume() > 0 || woke == 1;
        if (with_activation || timer_fired)
            CheckPass();
        if (GetStopEvent().Wait(WATCHDOG_STEP_PAUSE_MS))
            break;
    }
    timer.Cancel();
}

void TTaviConnectionWatchdog::CheckPass()
{
    if (!Active())
        return;
    m_activationPending = false;
    const char* user = m_client.UserName();
    const std::string host = m_client.HostName();
    int32_t connected = 0;
    for (int32_t i = 0; i < m_client.ServerCount(); ++i) {
        TTaviGeneralClient* server = m_client.Server(i);
        try {
            if (!server->IsConnected() && Active()) {
                DebugOutNotice("CONNECTING TO '%s' AS '%s'...\n", server->Address(), user);
                const int32_t result = server->ConnectLocked();
                if (result == CONNECT_RESULT_OK) {
                    server->ActivateServerPing(m_client.PingInterval());
                    m_client.SelectCurrentServer();
                    Post(new TaviAPI_Namespace::CActRedRedundantUserLogin(user, host.c_str(), server->Address()));
                    DebugOutNotice("RECONNECTED TO '%s' AS '%s'\n", server->Address(), user);
                } else {
                    DebugOutNotice("CONNECT TO '%s' AS '%s' FAILED WITH RESULT %d\n", server->Address(), user, result);
                    server->DisconnectIfConnected();
                }
            }
            if (Active()) {
                if (server->ConnectedOnce()) {
                    ++connected;
                } else {
                    DebugOutNotice("CONNECTION TO '%s' AS '%s' FAILED\n", server->Address(), user);
                    Post(new TaviAPI_Namespace::CActRedRedundantLoginFailed(user, host.c_str(), server->Address()));
                }
            }
        } catch (...) {
        }
    }
    if (connected > 0)
        m_connected.Set();
    else
        m_connected.Reset();
}
