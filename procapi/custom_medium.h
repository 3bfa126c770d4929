// TCustomMedium: the reference-counted base of a client's connection to one
// server, with its client lock, disconnect guard and time-sync record, the
// close from a short-lived thread and the synchronisation of this computer's
// clock to the server.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/critical_section.h"
#include "base/time_stamp.h"
#include "procapi/server_time.h"

class CTCPInterface;

// Reference count starting at 1; the last DelRef runs Release and deletes.
class TSmartClass {
public:
    TSmartClass() = default;
    TSmartClass(const TSmartClass&) = delete;
    TSmartClass& operator=(const TSmartClass&) = delete;
    virtual ~TSmartClass() = default;

    void AddRef() { m_refs.fetch_add(1); }
    // AddRef unless the last reference is already gone (the object is being
    // released then); false in that case.
    bool TryAddRef()
    {
        int32_t count = m_refs.load();
        while (count > 0)
            if (m_refs.compare_exchange_weak(count, count + 1))
                return true;
        return false;
    }
    // True when this was the last reference (the object is gone then).
    bool DelRef();
    int32_t RefCount() const { return m_refs.load(); }
    // Called when the object's handle has been removed, before its reference goes.
    virtual void Unregistered() {}

protected:
    // Runs when the last reference goes, before the object is deleted.
    virtual void Release() {}

private:
    std::atomic<int32_t> m_refs{1};
};

class TCustomMedium : public TSmartClass {
public:
    TCustomMedium() = default;
    ~TCustomMedium() override = default;

    virtual void Disconnect() = 0;
    virtual int32_t Connect() = 0;
    virtual bool Connected() = 0;
    virtual const char* Alias() = 0;
    virtual const char* Address() = 0;
    virtual const char* UserName() = 0;
    virtual const char* SecondUserName() = 0;
    virtual const char* Password() = 0;
    virtual const char* SecondPassword() = 0;
    // Hands a query answer to its waiting query; true when one was waiting.
    virtual bool DeliverAnswer(int64_t /*request_id*/, uint8_t* /*bytes*/, int32_t /*count*/) { return false; }
    virtual bool SyncTime(bool force) = 0;
    virtual void GetDifferenceToServerTime(int64_t& offset) = 0;
    // Ends all waiting queries.
    virtual void AbortQueries() {}

    int32_t ConnectLocked();
    bool IsConnected();
    // Under the client lock, once at a time: abort the queries, close, 10 ms pause.
    void DisconnectIfConnected();
    // DisconnectIfConnected on a thread of its own holding a reference.
    void CloseInBackground();
    // The server's time now (after a SyncTime without force) as UTC and local stamps.
    void GetDateTime(TQsmNativeDateTime& utc, TQsmNativeDateTime& local);

    CXCriticalSection& ClientLock() { return m_clientLock; }
    TTimeSyncRecord& TimeSync() { return m_timeSync; }

protected:
    void Release() override;

private:
    CXCriticalSection m_clientLock;
    TTimeSyncRecord m_timeSync;
    bool m_disconnecting = false;
};

// The time synchronisation step over the main channel: measures (at once when
// forced, else when the offset is stale) and sets this computer's clock to the
// server's time when the setting "AllowSetSystemTime" allows it. False when the
// measurement failed, setting the clock is not allowed or failed (the offset is
// kept then).
bool SynchronizeTime(CTCPInterface& main_channel, TTimeSyncRecord& record, bool force);

// The clock setting opt-in: REG_DWORD "AllowSetSystemTime" = 1 under the
// library's registry key.
bool SettingTheClockAllowed();
