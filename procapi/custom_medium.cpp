#include "procapi/custom_medium.h"

#include <pthread.h>

#include <thread>

#include "base/debug_out.h"
#include "base/exception.h"
#include "compat/clock.h"
#include "compat/registry.h"
#include "compat/system_time.h"

namespace {

constexpr const char* kLibraryKey = "SOFTWARE\\Quandrel\\Halcyra\\TaviProcAPI";
constexpr int32_t kDisconnectPauseMs = 10;

void* CloseThread(void* argument)
{
    auto* medium = static_cast<TCustomMedium*>(argument);
    try {
        medium->DisconnectIfConnected();
    } catch (...) {
    }
    medium->DelRef();
    return nullptr;
}

}  // namespace

bool TSmartClass::DelRef()
{
    if (m_refs.fetch_sub(1) != 1)
        return false;
    try {
        Release();
    } catch (...) {
    }
    delete this;
    return true;
}

void TCustomMedium::Release()
{
    CAutoCriticalSection guard(m_clientLock);
    DisconnectIfConnected();
}

int32_t TCustomMedium::ConnectLocked()
{
    CAutoCriticalSection guard(m_clientLock);
    return Connect();
}

bool TCustomMedium::IsConnected()
{
    CAutoCriticalSection guard(m_clientLock);
    return Connected();
}

void TCustomMedium::DisconnectIfConnected()
{
    CAutoCriticalSection guard(m_clientLock);
    if (!Connected() || m_disconnecting)
        return;
    m_disconnecting = true;
    try {
        AbortQueries();
        Disconnect();
        std::this_thread::sleep_for(std::chrono::milliseconds(kDisconnectPauseMs));
    } catch (...) {
        m_disconnecting = false;
        throw;
    }
    m_disconnecting = false;
}

void TCustomMedium::CloseInBackground()
{
    if (!TryAddRef())
        return;
    pthread_t thread;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    const int started = pthread_create(&thread, &attributes, CloseThread, this);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        DebugOutError("CANNOT START CLOSE THREAD");
        DelRef();
    }
}

void TCustomMedium::GetDateTime(TQsmNativeDateTime& utc, TQsmNativeDateTime& local)
{
    SyncTime(false);
    utc = ServerTimeNow(m_timeSync);
    // The same instant in local time: the local stamp of now moved by the offset.
    const int64_t shift = StampMilliseconds(utc) - StampMilliseconds(GetCurrentTimeStampUtc());
    local = AddMilliseconds(GetCurrentTimeStamp(), shift);
}

bool SettingTheClockAllowed()
{
    compat::RegistryKey key;
    if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, kLibraryKey, &key) !=
        compat::RegistryStatus::kOk)
        return false;
    uint32_t value = 0;
    return key.ReadDword("AllowSetSystemTime", &value) == compat::RegistryStatus::kOk && value == 1;
}

bool SynchronizeTime(CTCPInterface& main_channel, TTimeSyncRecord& record, bool force)
{
    if (force)
        MeasureAndStoreOffset(record, main_channel);
    const int32_t fresh = RefreshOffset(record, main_channel);
    if (fresh != OFFSET_FRESH && fresh != OFFSET_STORED) {
        DebugOutError("Cannot sync time with server\n");
        return false;
    }
    const int64_t offset = record.Offset();
    if (offset == 0)
        return true;
    if (!SettingTheClockAllowed()) {
        DebugOutWarning("Setting the local time is not allowed");
        return false;
    }
    const TQsmSystemTime server = TimeStampToBrokenDown(AddMilliseconds(GetCurrentTimeStampUtc(), offset));
    compat::CalendarTime utc;
    utc.year = static_cast<int>(server.Year);
    utc.month = static_cast<int>(server.Month);
    utc.day = static_cast<int>(server.Day);
    utc.day_of_week = static_cast<int>(server.DayOfWeek);
    utc.hour = static_cast<int>(server.Hour);
    utc.minute = static_cast<int>(server.Minute);
    utc.second = static_cast<int>(server.Second);
    utc.millisecond = static_cast<int>(server.Millisecond);
    if (!compat::SetSystemTimeUtc(utc)) {
        DebugOutError("Cannot set local time\n");
        return false;
    }
    record.SetOffset(0);
    return true;
}
