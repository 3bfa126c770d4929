#include "base/socket_list_thread.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/debug_out.h"
#include "base/exception.h"
#include "base/ptr_vector.h"
#include "base/socket.h"

namespace {

using CSocketThreadList = CTRefPtrVector<CSocketListThread, 32, 128>;

CSocketThreadList& Register()
{
    static CSocketThreadList* list = new CSocketThreadList();  // lives to the end of the process
    return *list;
}

using CAutoLockRegister = CAutoLock<CSocketThreadList>;

std::atomic<int32_t> g_runningSocketThreads{0};
std::atomic<bool> g_shuttingDown{false};
std::atomic<int32_t> g_sessionThreads{0};

// Wakes ShutdownSocketThreads when the last socket thread has left. Both
// live to the end of the process: a socket thread that still ends while the
// process exits signals after the static objects are gone.
std::mutex& g_endMutex = *new std::mutex;
std::condition_variable& g_endSignal = *new std::condition_variable;

CSocketListThread* FindLocked(int32_t number)
{
    if (number == 0)
        return nullptr;
    CSocketThreadList& list = Register();
    int32_t slot = list.First();
    for (int32_t n = list.Count(); n > 0 && slot >= 0; --n) {
        CSocketListThread* thread = list.Get(slot);
        if (thread != nullptr && thread->GetNumber() == number)
            return thread;
        slot = list.Next(slot);
    }
    return nullptr;
}

// Takes one link from a main thread; OnLastUnlink when none is left.
void DropLink(CSocketListThread* thread, std::atomic<int32_t>& count)
{
    int32_t value = count.load();
    while (value > 0 && !count.compare_exchange_weak(value, value - 1)) {
    }
    if (value == 1)
        thread->OnLastUnlink();
}

}  // namespace

CSocketListThread::CSocketListThread(bool keep_extra_reference) : CThread(keep_extra_reference) {}

void CSocketListThread::IllegalCall()
{
    DebugOutError("ILLEGAL FUNCTION CALL");
    throw EException("ILLEGAL FUNCTION CALL");
}

void CSocketListThread::OnTerminate() { m_wakeEvent.Set(); }

void CSocketListThread::Init()
{
    CThread::Init();
    CAutoLockRegister lock(Register());
    m_linkedBackChannel.store(0);
    m_startTime = time(nullptr);
    Register().Add(this);
    AddRef();
    g_runningSocketThreads.fetch_add(1);
}

void CSocketListThread::Exit()
{
    if (!m_stayRegistered.load())
        LeaveRegister();
    CThread::Exit();
}

void CSocketListThread::LeaveRegister()
{
    int32_t linked = 0;
    {
        CAutoLockRegister lock(Register());
        // Only a thread that entered the register is counted: a subclass's Init
        // may have thrown before it got there.
        const bool registered = Register().RemoveElement(this);
        if (registered)
            g_runningSocketThreads.fetch_sub(1);
        linked = m_linkedBackChannel.exchange(0);
        DropLink(this, m_linkCount);
        if (linked != 0) {
            try {
                DebugOut("\nLINKED BACKCHANNEL IS STILL ACTIVE ... TRYING TO CLOSE ...");
                StopSocketThreadOnly(linked);
                DebugOut("\nBACKCHANNEL closed\n\n");
            } catch (...) {
            }
        }
        if (registered)
            Release();  // the register's reference
    }
    {
        std::lock_guard<std::mutex> guard(g_endMutex);
    }
    g_endSignal.notify_all();
}

int32_t FindSocketThread(int32_t number)
{
    CAutoLockRegister lock(Register());
    CSocketListThread* thread = FindLocked(number);
    return thread != nullptr ? Register().Find(thread) : -1;
}

bool StopSocketThread(int32_t number, bool close_sockets)
{
    if (number == 0)
        return false;
    CAutoLockRegister lock(Register());
    CSocketListThread* thread = FindLocked(number);
    if (thread == nullptr)
        return false;
    thread->Terminate();
    thread->OnStopRequest();
    if (close_sockets) {
        thread->m_socketsKilled.store(true);
        CSocket::KillSocketsOfOwner(number);
    }
    return true;
}

void StopAllSocketThreads(bool close_sockets)
{
    CAutoLockRegister lock(Register());
    Register().ForEach([&](CSocketListThread* thread) {
        try {
            StopSocketThread(thread->GetNumber(), close_sockets);
        } catch (...) {
            DebugOutError("\n\nKILL THREAD EXCEPTION\n\n");
        }
    });
}

bool ShutdownSocketThreads(bool close_sockets)
{
    if (g_runningSocketThreads.load() == 0)
        return true;
    g_shuttingDown.store(true);
    DebugOut("SHUTTING DOWN SOCKET LIST THREADS...\n");
    StopAllSocketThreads(close_sockets);
    for (int i = 0; i <= 6 && g_runningSocketThreads.load() > 0; ++i) {
        std::unique_lock<std::mutex> guard(g_endMutex);
        g_endSignal.wait_for(guard, std::chrono::milliseconds(i * i * 200),
                             [] { return g_runningSocketThreads.load() == 0; });
    }
    const int32_t left = g_runningSocketThreads.load();
    DebugOut("ACTIVE THREADS: %d\n", left);
    return left == 0;
}

bool CheckThreadIdentity(int32_t number, const char* text)
{
    CAutoLockRegister lock(Register());
    CSocketListThread* thread = FindLocked(number);
    return thread != nullptr && text != nullptr && std::strcmp(thread->IdentityText().Text(), text) == 0;
}

bool LinkBackChannel(CSocketListThread* back_channel, int32_t main_number)
{
    CAutoLockRegister lock(Register());
    CSocketListThread* main = FindLocked(main_number);
    if (main == nullptr || back_channel == nullptr) {
        DebugOutError("#### MAIN CHANNEL NOT FOUND ####");
        return false;
    }
    back_channel->m_linked.store(true);
    const int32_t number = back_channel->GetNumber();
    main->m_linkedBackChannel.store(number);
    if (number != 0) {
        main->m_linkEvent.Set();
        if (main->m_linkCount.fetch_add(1) + 1 == 1)
            main->OnFirstLink();
    } else {
        DropLink(main, main->m_linkCount);
    }
    return true;
}

bool UnlinkBackChannel(CSocketListThread* back_channel, int32_t main_number)
{
    CAutoLockRegister lock(Register());
    CSocketListThread* main = FindLocked(main_number);
    if (main == nullptr)
        return false;
    main->m_linkedBackChannel.store(0);
    DropLink(main, main->m_linkCount);
    StopSocketThreadAndSockets(main_number);
    if (back_channel != nullptr) {
        back_channel->m_mainThreadNumber.store(0);
        back_channel->m_linked.store(false);
    }
    return true;
}

bool GetSocketThread(int32_t number, CSocketListThread*& thread)
{
    CAutoLockRegister lock(Register());
    CSocketListThread* found = FindLocked(number);
    if (found == nullptr) {
        DebugOutError("#### MAIN CHANNEL NOT FOUND ####");
        return false;
    }
    found->AddRef();
    thread = found;
    return true;
}

int32_t GetRunningSocketThreadCount() { return g_runningSocketThreads.load(); }

bool SocketThreadsShuttingDown() { return g_shuttingDown.load(); }

void ClearSocketThreadsShuttingDown() { g_shuttingDown.store(false); }

int32_t GetSessionThreadCount() { return g_sessionThreads.load(); }

void IncrementSessionThreadCount() { g_sessionThreads.fetch_add(1); }

void DecrementSessionThreadCount() { g_sessionThreads.fetch_sub(1); }
