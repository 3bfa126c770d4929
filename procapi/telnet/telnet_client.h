// The text-port client engine: the client object behind a handle of the
// client API exports, sending actions as text lines to the server's text
// action port and turning the port's message lines into notifications.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "base/time_stamp.h"
#include "compat/event.h"
#include "procapi/custom_medium.h"
#include "procapi/telnet/serial_thread.h"

namespace TaviTelnet {

using TNotificationCallback = void (*)(void* user_data, int32_t type, intptr_t value);
using TProgressCallback = bool (*)(void* user_data, int32_t phase, int32_t total);

constexpr int32_t kDefaultPort = 7707;
constexpr int32_t kConnectResultFailed = 101;
constexpr int32_t kAutoConnectTerminated = 100;
// Longest action text sent (the line adds CR LF).
constexpr int32_t kActionTextSize = 2045;
// A longer unfinished line is dropped.
constexpr int32_t kMaxLineBuffer = 2000;

// Writes "+++ %5d, %s" on entry and "--- %5d, %s" on exit.
class TAutoTraceout {
public:
    explicit TAutoTraceout(const char* name);
    ~TAutoTraceout();
    TAutoTraceout(const TAutoTraceout&) = delete;
    TAutoTraceout& operator=(const TAutoTraceout&) = delete;

private:
    const char* m_name;
};

// Host and port of an address: the text before the first ':' and the decimal
// number after it, 7707 when there is none or it is 0.
void SplitAddress(const std::string& address, std::string& host, int32_t& port);

class TelnetThread : public SerialThread {
public:
    TelnetThread(const char* host, int32_t port) : SerialThread(host, port, 0) {}

    void SetCallback(TNotificationCallback callback, void* user_data);
    // The line reader: the bytes consumed; an unfinished line stays.
    int32_t ReadLines(const char* buffer, int32_t count);
    // Calls the callback unless none is set or it is running on this thread already.
    void Notify(int32_t code, intptr_t value);

protected:
    int32_t DataReceived(char* buffer, int32_t count) override { return ReadLines(buffer, count); }
    void HandleException() override;
    void HandleTerminating() override;

private:
    void HandleLine(const char* line, int32_t length);

    std::mutex m_callbackLock;
    TNotificationCallback m_callback = nullptr;
    void* m_userData = nullptr;
    bool m_inCallback = false;
};

class TTaviGeneralClient : public TSmartClass {
public:
    TTaviGeneralClient(const char* alias, const char* address, const char* user, const char* password,
                       const char* second_user, const char* second_password, int32_t kind);
    ~TTaviGeneralClient() override;

    int32_t Handle() const { return m_handle; }
    const std::string& Host() const { return m_host; }
    int32_t Port() const { return m_port; }

    int32_t Connect(TProgressCallback callback, void* user_data);
    int32_t AutoConnect();
    void TerminateAutoConnect();
    bool IsConnected();
    void Disconnect();
    void SetNotification(TNotificationCallback callback, void* user_data);

    void SendMessage(const uint8_t* bytes, int32_t count);
    void SendToMessage(const char* recipient, const uint8_t* bytes, int32_t count);
    uint8_t* SendQuery(const uint8_t* bytes, int32_t count, int32_t timeout_ms, int32_t& answer_count);
    void ReadSetup(int fd);
    void WriteSetup(int fd);
    void SendPing();
    void ActivateServerPing(int32_t interval_ms);
    void SyncTime(bool force);
    void AbortAllQueries() {}
    void GetDifferenceToServerTime(int64_t& offset) { offset = 0; }
    void GetDateTime(TQsmNativeDateTime& utc, TQsmNativeDateTime& local);

    const char* AliasName() const { return m_alias.c_str(); }
    const char* Address() const { return m_address.c_str(); }
    const char* UserName() const { return m_user.c_str(); }
    const char* SecondUserName() const { return m_secondUser.c_str(); }
    const char* Password() const { return m_password.c_str(); }
    const char* SecondPassword() const { return m_secondPassword.c_str(); }

protected:
    // The last reference: the handle is gone, the reader thread is stopped.
    void Release() override;

private:
    void RecreateTelnetThread();
    void CheckConnected();
    // The current reader thread with a reference for the caller, or null.
    TelnetThread* CurrentThread();
    static void StopThread(TelnetThread* thread);

    std::recursive_mutex m_lock;
    TNotificationCallback m_callback = nullptr;
    void* m_userData = nullptr;
    compat::Event m_connectEvent{compat::EventReset::kManual};
    TelnetThread* m_thread = nullptr;
    int32_t m_handle = 0;
    std::string m_alias;
    std::string m_address;
    std::string m_user;
    std::string m_secondUser;
    std::string m_password;
    std::string m_secondPassword;
    int32_t m_kind;
    std::string m_host;
    int32_t m_port = kDefaultPort;
};

}  // namespace TaviTelnet
