// The export layer of a client library: the three client families with their
// handle lists and locks, the process-wide handle counter, the per-thread last
// error and the wrapper that turns every exception of an export's body into a
// false result and that last error. The object behind a handle is any
// reference-counted TSmartClass; each call holds a reference while it runs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/critical_section.h"
#include "base/exception.h"
#include "base/ip_connection.h"
#include "procapi/client_errors.h"
#include "procapi/custom_medium.h"

// Error classes of the exports beyond those of the transport.
class EInvalidHandle : public EException {
public:
    using EException::EException;
};
class ECmdNotImplemented : public EException {
public:
    using EException::EException;
};
class ENoMessagesException : public EException {
public:
    using EException::EException;
};

// Error codes of the last error.
constexpr int32_t API_ERROR_INTERNAL = 0;
constexpr int32_t API_ERROR_GENERAL = 1;
constexpr int32_t API_ERROR_CONNECTION = 2;
constexpr int32_t API_ERROR_INVALID_HANDLE = 4;
constexpr int32_t API_ERROR_NO_MESSAGES = 5;
constexpr int32_t API_ERROR_TIMEOUT = 6;
constexpr int32_t API_ERROR_ABORTED = -1;
constexpr int32_t API_ERROR_NOT_IMPLEMENTED = -2;

constexpr int32_t LAST_ERROR_MESSAGE_SIZE = 500;

struct TTaviLastError {
    int32_t pending = 0;
    int32_t code = 0;
    int32_t subCode1 = 0;
    int32_t subCode2 = 0;
    char message[LAST_ERROR_MESSAGE_SIZE] = {};
};

// The name that starts the trace line of every stored error ("TAVIPROCAPI").
void SetLastErrorTraceTag(const char* tag);

// The calling thread's record.
TTaviLastError& ThreadLastError();
void ClearLastError();
// Fills the record (message cut to 499 characters) and writes the trace line.
void SetLastError(int32_t code, const char* message, int32_t sub_code1, int32_t sub_code2);
void SetLastError(int32_t code, const EException& error);
// From a text: both sub-codes 0, the shorter trace line.
void SetLastError(int32_t code, const char* text);

// Runs an export's body: true and the last error cleared when it returns,
// false and the last error set from the first matching error class otherwise.
template <class Body>
bool RunExport(Body&& body) noexcept;

// Client families.
constexpr int32_t CLIENT_FAMILY_DATABASE = 0;
constexpr int32_t CLIENT_FAMILY_DEVICE = 1;
constexpr int32_t CLIENT_FAMILY_SETUP = 2;
constexpr int32_t CLIENT_FAMILY_COUNT = 3;

struct CTaviHandleEntry {
    int32_t handle;
    TSmartClass* object;  // the handle's reference
};

// One family's handles, sorted ascending, under the family's lock.
class CTaviHandleList {
public:
    explicit CTaviHandleList(const char* family_name);
    CTaviHandleList(const CTaviHandleList&) = delete;
    CTaviHandleList& operator=(const CTaviHandleList&) = delete;

    // Draws the next handle of the process and enters the object under it.
    int32_t Register(TSmartClass* object);
    // Removes the handle when present.
    void Unregister(int32_t handle);
    // The object with one more reference (the caller drops it), or EInvalidHandle.
    TSmartClass* Acquire(int32_t handle);
    // Removes the handle and hands over the handle's reference, or EInvalidHandle.
    TSmartClass* Remove(int32_t handle);
    int32_t Count();
    const char* InvalidHandleText() const { return m_invalidText; }

private:
    // Binary search: true when found; position is where it is or belongs.
    bool Search(int32_t handle, int32_t& position) const;
    [[noreturn]] void RaiseInvalid() const;

    std::vector<CTaviHandleEntry> m_entries;
    CXCriticalSection m_lock;
    char m_invalidText[64];
};

CTaviHandleList& HandleList(int32_t family);

// The object of a handle, held by a reference for the life of this guard.
template <class T>
class CHandleRef {
public:
    CHandleRef(int32_t family, int32_t handle) : m_object(static_cast<T*>(HandleList(family).Acquire(handle))) {}
    ~CHandleRef() { m_object->DelRef(); }
    CHandleRef(const CHandleRef&) = delete;
    CHandleRef& operator=(const CHandleRef&) = delete;
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }

private:
    T* m_object;
};

// Destroy of a handle: 0 does nothing; the handle is removed at once and the
// object's last reference (this one or a running call's) shuts it down.
void DestroyHandle(int32_t family, int32_t handle);

// ---- the wrapper ----

void ReportUnexpectedException();

template <class Body>
bool RunExport(Body&& body) noexcept
{
    try {
        try {
            body();
            ClearLastError();
            return true;
        } catch (const EInvalidHandle& error) {
            SetLastError(API_ERROR_INVALID_HANDLE, error);
        } catch (const ECmdNotImplemented& error) {
            SetLastError(API_ERROR_NOT_IMPLEMENTED, error);
        } catch (const ECmdAborted& error) {
            SetLastError(API_ERROR_ABORTED, error);
        } catch (const CIPConnectionException& error) {
            SetLastError(API_ERROR_CONNECTION, error.Message(), error.Error(), error.Direction());
        } catch (const ENoMessagesException& error) {
            SetLastError(API_ERROR_NO_MESSAGES, error);
        } catch (const ETimeoutException& error) {
            SetLastError(API_ERROR_TIMEOUT, error);
        } catch (const EException& error) {
            SetLastError(API_ERROR_GENERAL, error);
        } catch (const char* text) {
            SetLastError(API_ERROR_INTERNAL, text != nullptr ? text : "");
        } catch (...) {
            ReportUnexpectedException();
        }
    } catch (...) {
    }
    return false;
}
