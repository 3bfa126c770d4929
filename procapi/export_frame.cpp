#include "procapi/export_frame.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/debug_out.h"

namespace {

thread_local TTaviLastError t_lastError;

std::atomic<int32_t> g_handleCounter{0};

const char* g_traceTag = "TAVIPROCAPI";

void CopyMessage(const char* text)
{
    const size_t length = text != nullptr ? strnlen(text, LAST_ERROR_MESSAGE_SIZE - 1) : 0;
    if (length > 0)
        std::memcpy(t_lastError.message, text, length);
    t_lastError.message[length] = '\0';
}

}  // namespace

TTaviLastError& ThreadLastError() { return t_lastError; }

void SetLastErrorTraceTag(const char* tag) { g_traceTag = tag; }

void ClearLastError() { t_lastError.pending = 0; }

void SetLastError(int32_t code, const char* message, int32_t sub_code1, int32_t sub_code2)
{
    t_lastError.pending = 1;
    t_lastError.code = code;
    t_lastError.subCode1 = sub_code1;
    t_lastError.subCode2 = sub_code2;
    CopyMessage(message);
    DebugOutError("%s: %s (%d,%d,%d)\n", g_traceTag, t_lastError.message, code, sub_code1, sub_code2);
}

void SetLastError(int32_t code, const EException& error)
{
    SetLastError(code, error.Message(), error.Code(), error.Category());
}

void SetLastError(int32_t code, const char* text)
{
    t_lastError.pending = 1;
    t_lastError.code = code;
    t_lastError.subCode1 = 0;
    t_lastError.subCode2 = 0;
    CopyMessage(text);
    DebugOutError("%s: %s (%d)\n", g_traceTag, t_lastError.message, code);
}

void ReportUnexpectedException()
{
    std::fputs("TaviProcAPI: C++ exception\n", stderr);
    SetLastError(API_ERROR_INTERNAL, "Unexpected internal error!");
}

// ---- handle lists ----

CTaviHandleList::CTaviHandleList(const char* family_name)
{
    std::snprintf(m_invalidText, sizeof m_invalidText, "Invalid %s handle.", family_name);
}

bool CTaviHandleList::Search(int32_t handle, int32_t& position) const
{
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(m_entries.size()) - 1;
    bool found = false;
    while (low <= high) {
        const int32_t probe = (low + high) / 2;
        if (m_entries[static_cast<size_t>(probe)].handle < handle) {
            low = probe + 1;
        } else {
            high = probe - 1;
            if (m_entries[static_cast<size_t>(probe)].handle == handle) {
                found = true;
                low = probe;
            }
        }
    }
    position = low;
    return found;
}

void CTaviHandleList::RaiseInvalid() const { throw EInvalidHandle(m_invalidText, 0, 0); }

int32_t CTaviHandleList::Register(TSmartClass* object)
{
    CAutoCriticalSection guard(m_lock);
    const int32_t handle = g_handleCounter.fetch_add(1) + 1;
    int32_t position = 0;
    if (!Search(handle, position))
        m_entries.insert(m_entries.begin() + position, CTaviHandleEntry{handle, object});
    return handle;
}

void CTaviHandleList::Unregister(int32_t handle)
{
    CAutoCriticalSection guard(m_lock);
    int32_t position = 0;
    if (Search(handle, position))
        m_entries.erase(m_entries.begin() + position);
}

TSmartClass* CTaviHandleList::Acquire(int32_t handle)
{
    CAutoCriticalSection guard(m_lock);
    int32_t position = 0;
    if (!Search(handle, position))
        RaiseInvalid();
    TSmartClass* object = m_entries[static_cast<size_t>(position)].object;
    object->AddRef();
    return object;
}

TSmartClass* CTaviHandleList::Remove(int32_t handle)
{
    CAutoCriticalSection guard(m_lock);
    int32_t position = 0;
    if (!Search(handle, position))
        RaiseInvalid();
    TSmartClass* object = m_entries[static_cast<size_t>(position)].object;
    m_entries.erase(m_entries.begin() + position);
    return object;
}

int32_t CTaviHandleList::Count()
{
    CAutoCriticalSection guard(m_lock);
    return static_cast<int32_t>(m_entries.size());
}

CTaviHandleList& HandleList(int32_t family)
{
    static CTaviHandleList lists[CLIENT_FAMILY_COUNT] = {
        CTaviHandleList("user client"), CTaviHandleList("device client"), CTaviHandleList("setup client")};
    if (family < 0 || family >= CLIENT_FAMILY_COUNT)
        family = CLIENT_FAMILY_DATABASE;
    return lists[family];
}

void DestroyHandle(int32_t family, int32_t handle)
{
    if (handle == 0)
        return;
    TSmartClass* object = HandleList(family).Remove(handle);
    object->Unregistered();
    object->DelRef();
}
