#include "procapi/telnet/telnet_client.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/debug_out.h"
#include "messages/queries/query_classes.h"
#include "messages/tavi_message.h"
#include "procapi/client_errors.h"
#include "procapi/export_frame.h"

namespace TaviTelnet {

using TaviAPI_Namespace::CTaviMessage;

namespace {

constexpr int32_t kStopWaitMs = 1000;
constexpr int32_t kAutoConnectRetryMs = 30000;
constexpr int32_t kMinimumMessageSize = 20;
constexpr int32_t kQueryAnswerSize = 256;
constexpr int32_t kFirstBinarySize = 128;
constexpr int32_t kLargestBinarySize = 1 << 20;
constexpr int32_t kNotifyMessage = 12;
constexpr int32_t kNotifyConnectionEnded = 10;

struct TMessageRecord {
    const void* buffer;
    int32_t size;
};

int ThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// Releases one reference of a message at the end of a scope.
struct TMessageRelease {
    void operator()(CTaviMessage* message) const { message->Release(); }
};
using TMessageHold = std::unique_ptr<CTaviMessage, TMessageRelease>;

}  // namespace

TAutoTraceout::TAutoTraceout(const char* name) : m_name(name) { DebugOutNotice("+++ %5d, %s\n", ThreadId(), m_name); }

TAutoTraceout::~TAutoTraceout() { DebugOutNotice("--- %5d, %s\n", ThreadId(), m_name); }

void SplitAddress(const std::string& address, std::string& host, int32_t& port)
{
    const size_t colon = address.find(':');
    host = address.substr(0, colon);
    port = 0;
    if (colon != std::string::npos) {
        for (size_t i = colon + 1; i < address.size() && address[i] >= '0' && address[i] <= '9'; ++i) {
            port = port * 10 + (address[i] - '0');
            if (port > 65535) {
                port = 0;
                break;
            }
        }
    }
    if (port == 0)
        port = kDefaultPort;
}

// ---- the reader thread ----

void TelnetThread::SetCallback(TNotificationCallback callback, void* user_data)
{
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_callback = callback;
    m_userData = user_data;
}

void TelnetThread::Notify(int32_t code, intptr_t value)
{
    TNotificationCallback callback;
    void* user_data;
    {
        std::lock_guard<std::mutex> guard(m_callbackLock);
        if (m_callback == nullptr || m_inCallback)
            return;
        m_inCallback = true;
        callback = m_callback;
        user_data = m_userData;
    }
    try {
        callback(user_data, code, value);
    } catch (...) {
        DebugOutNotice("C++ exception in user callback!\n");
    }
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_inCallback = false;
}

void TelnetThread::HandleLine(const char* line, int32_t length)
{
    if (length <= 2 || line[0] != ':')
        return;
    int32_t error = 0;
    int32_t used = 0;
    TMessageHold message(CTaviMessage::CreateFromText(line + 1, length - 1, error, used));
    if (!message)
        return;
    std::vector<uint8_t> binary(kFirstBinarySize);
    while (!CTaviMessage::WriteBinary(message.get(), binary.data(), static_cast<int32_t>(binary.size()), error, used)) {
        if (binary.size() >= kLargestBinarySize)
            return;
        binary.resize(binary.size() * 2);
    }
    if (used <= 0)
        return;
    TMessageRecord record{binary.data(), used};
    Notify(kNotifyMessage, reinterpret_cast<intptr_t>(&record));
}

int32_t TelnetThread::ReadLines(const char* buffer, int32_t count)
{
    if (count > kMaxLineBuffer)
        return count;
    int32_t position = 0;
    for (;;) {
        while (position < count && (buffer[position] == '\r' || buffer[position] == '\n'))
            ++position;
        int32_t end = position;
        while (end < count && buffer[end] != '\r' && buffer[end] != '\n')
            ++end;
        if (end >= count)
            return position;
        HandleLine(buffer + position, end - position);
        position = end;
    }
}

void TelnetThread::HandleException()
{
    TAutoTraceout trace("TelnetThread::HandleException");
    DebugOutNotice("+++ TELNET EXCEPTION\n");
}

void TelnetThread::HandleTerminating()
{
    TAutoTraceout trace("TelnetThread::HandleTerminating");
    DebugOutNotice("+++ TELNET HANDLE TERMINATION\n");
    Notify(kNotifyConnectionEnded, 0);
}

// ---- the client ----

TTaviGeneralClient::TTaviGeneralClient(const char* alias, const char* address, const char* user,
                                       const char* password, const char* second_user, const char* second_password,
                                       int32_t kind)
    : m_alias(Text(alias)), m_address(Text(address)), m_user(Text(user)), m_secondUser(Text(second_user)),
      m_password(Text(password)), m_secondPassword(Text(second_password)), m_kind(kind)
{
    SplitAddress(m_address, m_host, m_port);
    DebugOutNotice("+++ host: %s, port: %d\n", m_host.c_str(), m_port);
    RecreateTelnetThread();
    m_handle = HandleList(kind).Register(this);
}

TTaviGeneralClient::~TTaviGeneralClient()
{
    StopThread(m_thread);
    m_thread = nullptr;
}

void TTaviGeneralClient::Release()
{
    HandleList(m_kind).Unregister(m_handle);
    Disconnect();
}

void TTaviGeneralClient::StopThread(TelnetThread* thread)
{
    if (thread == nullptr)
        return;
    if (!thread->Terminated())
        thread->TerminateAndWaitForEnd(kStopWaitMs);
    thread->Release();
}

TelnetThread* TTaviGeneralClient::CurrentThread()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_thread != nullptr)
        m_thread->AddRef();
    return m_thread;
}

void TTaviGeneralClient::RecreateTelnetThread()
{
    TelnetThread* ended = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_thread != nullptr && m_thread->Terminated()) {
            TAutoTraceout trace("TTaviGeneralClient::RecreateTelnetThread 1");
            ended = m_thread;
            m_thread = nullptr;
        }
    }
    StopThread(ended);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_thread == nullptr) {
        TAutoTraceout trace("TTaviGeneralClient::RecreateTelnetThread 2");
        auto* thread = new TelnetThread(m_host.c_str(), m_port);
        thread->SetCallback(m_callback, m_userData);
        if (!thread->StartThread(false, true)) {
            thread->Release();
            thread->Release();
            return;
        }
        m_thread = thread;
    }
}

bool TTaviGeneralClient::IsConnected()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_thread != nullptr && m_thread->Opened() && !m_thread->Terminated();
}

int32_t TTaviGeneralClient::Connect(TProgressCallback, void*)
{
    TAutoTraceout trace("TTaviGeneralClient::Connect");
    if (IsConnected())
        return 0;
    RecreateTelnetThread();
    TelnetThread* thread = CurrentThread();
    if (thread == nullptr)
        return kConnectResultFailed;
    int32_t result = 0;
    DebugOutNotice("+++ Connect() vor open\n");
    try {
        thread->Open();
    } catch (...) {
        result = kConnectResultFailed;
    }
    DebugOutNotice("+++ Connect() nach open\n");
    thread->Release();
    return result;
}

int32_t TTaviGeneralClient::AutoConnect()
{
    m_connectEvent.Reset();
    for (;;) {
        if (Connect(nullptr, nullptr) == 0)
            return 0;
        if (m_connectEvent.Wait(kAutoConnectRetryMs))
            return kAutoConnectTerminated;
    }
}

void TTaviGeneralClient::TerminateAutoConnect() { m_connectEvent.Set(); }

void TTaviGeneralClient::Disconnect()
{
    TAutoTraceout trace("TTaviGeneralClient::Disconnect");
    TelnetThread* thread = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        thread = m_thread;
        m_thread = nullptr;
    }
    if (thread == nullptr)
        return;
    DebugOutNotice("+++ Disconnect() needed\n");
    DebugOutNotice("+++ Disconnect() vor call terminate\n");
    StopThread(thread);
    DebugOutNotice("+++ Disconnect() nach call terminate\n");
    DebugOutNotice("+++ Disconnect() enternt\n");
}

void TTaviGeneralClient::SetNotification(TNotificationCallback callback, void* user_data)
{
    TAutoTraceout trace("TTaviGeneralClient::SetCBNotification");
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_callback = callback;
    m_userData = user_data;
    if (m_thread != nullptr)
        m_thread->SetCallback(callback, user_data);
}

void TTaviGeneralClient::CheckConnected()
{
    if (!IsConnected())
        throw EException("Must be connected for this operation!", 800, 100);
}

void TTaviGeneralClient::SendMessage(const uint8_t* bytes, int32_t count)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CheckConnected();
    if (bytes == nullptr || count < kMinimumMessageSize)
        throw ECmdAborted("Command aborted.");
    int32_t error = 0;
    int32_t used = 0;
    TMessageHold message(CTaviMessage::CreateFromBinary(bytes, count, error, used));
    if (!message)
        throw ECmdAborted("Command aborted.");
    if (message->GetKind() != TaviAPI_Namespace::TAVI_KIND_ACTION)
        return;
    char line[kActionTextSize + 2];
    if (!CTaviMessage::WriteText(message.get(), line, kActionTextSize, error, used))
        throw EException("Action text too long to be sent!", 0, 0);
    const auto length = static_cast<int32_t>(std::strlen(line));
    line[length] = '\r';
    line[length + 1] = '\n';
    if (m_thread == nullptr || m_thread->SendData(line, length + 2) != length + 2)
        throw EException("Action could not be sent!", 0, 0);
}

void TTaviGeneralClient::SendToMessage(const char*, const uint8_t* bytes, int32_t count) { SendMessage(bytes, count); }

uint8_t* TTaviGeneralClient::SendQuery(const uint8_t* bytes, int32_t count, int32_t, int32_t& answer_count)
{
    if (bytes == nullptr || count < kMinimumMessageSize)
        throw ECmdAborted("Command aborted.");
    int32_t kind = 0;
    std::memcpy(&kind, bytes, sizeof kind);
    TMessageHold answer;
    if (kind == TaviAPI_Namespace::TAVI_KIND_DATABASE_QUERY)
        answer.reset(new TaviAPI_Namespace::CDBANothing());
    else if (kind == TaviAPI_Namespace::TAVI_KIND_STATE_QUERY)
        answer.reset(new TaviAPI_Namespace::CSANothing());
    else
        throw ECmdAborted("Command aborted.");
    auto* area = new uint8_t[kQueryAnswerSize]();
    int32_t error = 0;
    int32_t used = 0;
    CTaviMessage::WriteBinary(answer.get(), area, kQueryAnswerSize, error, used);
    answer_count = used;
    return area;
}

void TTaviGeneralClient::ReadSetup(int) { throw ECmdNotImplemented("Command not implemented."); }

void TTaviGeneralClient::WriteSetup(int) { throw ECmdNotImplemented("Command not implemented."); }

void TTaviGeneralClient::SendPing() { CheckConnected(); }

void TTaviGeneralClient::ActivateServerPing(int32_t) { CheckConnected(); }

void TTaviGeneralClient::SyncTime(bool) {}

void TTaviGeneralClient::GetDateTime(TQsmNativeDateTime& utc, TQsmNativeDateTime& local)
{
    utc = GetCurrentTimeStampUtc();
    local = GetCurrentTimeStamp();
}

}  // namespace TaviTelnet
