// CSocketListThread: the base of every listen, session and back-channel thread,
// and the process-wide register of socket threads in which such a thread stands
// while it runs. The register finds a thread by its number (CThread's serial
// number), stops one thread or all of them, closes the sockets a thread owns
// (the sockets whose owner id is the thread's number) and links a client's
// back-channel thread to its main session thread.
//
// Lock order: the register of socket threads before the register of sockets.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "base/critical_section.h"
#include "base/static_string.h"
#include "base/thread.h"
#include "compat/event.h"

class CSocketListThread : public CThread {
public:
    explicit CSocketListThread(bool keep_extra_reference = false);

    // Sockets this thread holds (0 here).
    virtual int32_t GetSocketCount() { return 0; }
    // Called when the register stops the thread.
    virtual void OnStopRequest() {}
    // Called when the first back channel links to this (main) thread.
    virtual void OnFirstLink() {}
    // Called when the link count falls to 0.
    virtual void OnLastUnlink() {}
    // Logs and throws EException "ILLEGAL FUNCTION CALL".
    [[noreturn]] virtual void IllegalCall();

    int32_t GetNumber() const { return GetSerialNumber(); }
    time_t GetStartTime() const { return m_startTime; }
    bool SocketsKilled() const { return m_socketsKilled.load(); }
    bool IsLinked() const { return m_linked.load(); }
    int32_t GetMainThreadNumber() const { return m_mainThreadNumber.load(); }
    void SetMainThreadNumber(int32_t number) { m_mainThreadNumber.store(number); }
    int32_t GetLinkCount() const { return m_linkCount.load(); }
    int32_t GetLinkedBackChannel() const { return m_linkedBackChannel.load(); }
    // Manual-reset; set when a back channel links to this thread.
    compat::Event& GetLinkEvent() { return m_linkEvent; }
    // Manual-reset; set when the thread is asked to stop.
    compat::Event& GetWakeEvent() { return m_wakeEvent; }

    // The three 32-character texts; the identity text is what a back channel
    // must present to link (set at login).
    CStringXXX<32>& DisplayName() { return m_displayName; }
    CStringXXX<32>& SecondName() { return m_secondName; }
    CStringXXX<32>& IdentityText() { return m_identity; }
    // Free for the session layer (-1, -1, false at first).
    int32_t m_sessionValue1 = -1;
    int32_t m_sessionValue2 = -1;
    bool m_sessionFlag = false;

protected:
    ~CSocketListThread() override = default;

    // Sets the wake event.
    void OnTerminate() override;
    // Enter and leave the register (on the thread, around Execute).
    void Init() override;
    void Exit() override;
    // For a socket thread whose work goes on elsewhere once its own thread
    // ends (a task handed to a pool): called on the thread before the hand-over,
    // its end leaves it in the register, and whoever finishes the work calls
    // LeaveRegister (which drops the register's reference: the caller holds one
    // of its own).
    void StayRegisteredAfterExit() { m_stayRegistered.store(true); }
    void LeaveRegister();

    CXCriticalSection m_lock;  // for the subclasses

private:
    friend bool LinkBackChannel(CSocketListThread*, int32_t);
    friend bool UnlinkBackChannel(CSocketListThread*, int32_t);
    friend bool StopSocketThread(int32_t, bool);

    time_t m_startTime = 0;
    std::atomic<bool> m_socketsKilled{false};
    std::atomic<bool> m_linked{false};
    std::atomic<bool> m_stayRegistered{false};
    std::atomic<int32_t> m_mainThreadNumber{0};
    compat::Event m_linkEvent{compat::EventReset::kManual};
    std::atomic<int32_t> m_linkCount{0};
    std::atomic<int32_t> m_linkedBackChannel{0};
    compat::Event m_wakeEvent{compat::EventReset::kManual};
    CStringXXX<32> m_displayName{"UNKNOWN"};
    CStringXXX<32> m_secondName{"UNKNOWN"};
    CStringXXX<32> m_identity;
};

// A back-channel thread's record of its main thread.
struct CMAINCHHANDLE {
    int32_t mainThreadNumber = 0;
    CStringXXX<32> identity;
};

// Register operations; each takes the register's lock. None throws for an
// unknown number.

// Position in the register, or -1.
int32_t FindSocketThread(int32_t number);
// Asks the thread to stop (and closes its sockets when asked); false for 0 or
// an unknown number.
bool StopSocketThread(int32_t number, bool close_sockets);
inline bool StopSocketThreadOnly(int32_t number) { return StopSocketThread(number, false); }
inline bool StopSocketThreadAndSockets(int32_t number) { return StopSocketThread(number, true); }
void StopAllSocketThreads(bool close_sockets);
// Sets the shutting-down flag, stops every socket thread and waits up to
// 0 + 200 + 800 + 1800 + 3200 + 5000 + 7200 ms for them to end; true when none is left.
bool ShutdownSocketThreads(bool close_sockets);
bool CheckThreadIdentity(int32_t number, const char* text);
bool LinkBackChannel(CSocketListThread* back_channel, int32_t main_number);
bool UnlinkBackChannel(CSocketListThread* back_channel, int32_t main_number);
// With a reference added for the caller.
bool GetSocketThread(int32_t number, CSocketListThread*& thread);
int32_t GetRunningSocketThreadCount();

// Set once by ShutdownSocketThreads; listen threads stop accepting from then on.
bool SocketThreadsShuttingDown();
// For a process that starts its servers again after a shutdown (tests).
void ClearSocketThreadsShuttingDown();

// Session and back-channel thread objects alive, kept by the session layer; the
// server's shutdown waits on it.
int32_t GetSessionThreadCount();
void IncrementSessionThreadCount();
void DecrementSessionThreadCount();
