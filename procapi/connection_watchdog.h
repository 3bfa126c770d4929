// TTaviConnectionWatchdog: the worker of a redundant client with two or more
// servers. While active it reconnects every server of the set that is not
// connected, on activation and then every period; it reports reconnects and
// failed servers as actions to the connected servers, sends the queued
// master-change actions, and keeps the event that tells AutoConnect whether a
// server is connected.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "base/thread.h"
#include "compat/event.h"

class TTaviRedundandClient;
namespace TaviAPI_Namespace {
class CAction;
}
using TaviAPI_Namespace::CAction;

constexpr uint32_t WATCHDOG_PERIOD_MS = 30000;
constexpr int32_t WATCHDOG_STEP_PAUSE_MS = 100;
constexpr int32_t WATCHDOG_ACTION_ROOM = 1024;

class TTaviConnectionWatchdog : public CThread {
public:
    // First in, first out; holds one reference of each queued action.
    class TMessageQueue {
    public:
        TMessageQueue() = default;
        ~TMessageQueue() { Clear(); }
        TMessageQueue(const TMessageQueue&) = delete;
        TMessageQueue& operator=(const TMessageQueue&) = delete;

        // Takes over the caller's reference.
        void Push(CAction* action);
        // The oldest action with its reference, or null.
        CAction* Pop();
        void Clear();
        compat::Event& NotEmptyEvent() { return m_notEmpty; }

    private:
        std::mutex m_lock;
        std::deque<CAction*> m_actions;
        compat::Event m_notEmpty{compat::EventReset::kManual};
    };

    // Starts the thread, inactive.
    explicit TTaviConnectionWatchdog(TTaviRedundandClient& client);

    const char* GetTypeName() const override { return "TTaviConnectionWatchdog"; }

    void Activate()
    {
        m_activationPending = true;
        m_active.Set();
    }
    void Deactivate()
    {
        m_connected.Reset();
        m_active.Reset();
    }
    bool Active() const { return m_active.IsSet(); }
    // Encodes the action and sends it to every connected server; consumes its reference.
    void Post(CAction* action);

    TMessageQueue& Queue() { return m_queue; }
    compat::Event& TerminateEvent() { return m_terminate; }
    compat::Event& ConnectedEvent() { return m_connected; }

    // The period of the check passes; tests shorten it.
    static void SetPeriodMs(uint32_t period_ms);

protected:
    ~TTaviConnectionWatchdog() override = default;
    void Execute() override;

private:
    void CheckPass();

    TTaviRedundandClient& m_client;
    TMessageQueue m_queue;
    compat::Event m_active{compat::EventReset::kManual};
    compat::Event m_terminate{compat::EventReset::kAuto};
    compat::Event m_connected{compat::EventReset::kManual};
    // An activation no pass has served yet (it may come while a round that
    // still saw the watchdog inactive runs).
    std::atomic<bool> m_activationPending{false};
};
