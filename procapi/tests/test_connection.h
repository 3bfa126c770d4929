// A connection of the transport for the tests: the asynchronous connection
// with a back-channel thread that hands query answers to a pending table, and
// a connection object over it.
#pragma once

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include "procapi/async_connection.h"
#include "procapi/custom_medium.h"
#include "procapi/event_buffer_queue.h"
#include "procapi/message_thread.h"
#include "test_support.h"

constexpr const char* kDefaultDigest = "7f31c0e95b2d8a4617c3e0b9d5a28f14";

class TTestBackThread : public CAsyncClientMessageThread {
public:
    TTestBackThread(CInternetClient* connection, CAsyncCommandList* commands, TEventBufferQueue& queue)
        : CAsyncClientMessageThread(connection, commands), m_queue(queue)
    {
    }
    std::atomic<int32_t> disconnects{0};

protected:
    bool ProcessCommand(CQSMIIBuf& buffer, uint32_t id, bool answer_wanted) override;
    void OnDisconnect() override { ++disconnects; }

private:
    TEventBufferQueue& m_queue;
};

class TTestConnection : public TAsyncConnection {
public:
    TTestConnection(int32_t main_port, int32_t back_port) : TAsyncConnection(main_port, back_port, 1) {}
    ~TTestConnection() override { Disconnect(); }

    std::function<bool(int32_t)> progress;
    TEventBufferQueue queue;

    bool Progress(int32_t phase, int32_t phase_count) override;
    TTestBackThread* Back() { return static_cast<TTestBackThread*>(BackThread()); }

protected:
    CAsyncClientMessageThread* CreateBackThread() override;
};

class TTestMedium : public TCustomMedium {
public:
    TTestMedium(int32_t main_port, int32_t back_port) : connection(main_port, back_port) {}
    TTestConnection connection;
    TConnectionParams params;
    std::atomic<int32_t> disconnects{0};

    void Disconnect() override;
    int32_t Connect() override;
    bool Connected() override { return connection.Connected(); }
    const char* Alias() override { return ""; }
    const char* Address() override { return params.host; }
    const char* UserName() override { return params.userName; }
    const char* SecondUserName() override { return params.secondUserName; }
    const char* Password() override { return params.password; }
    const char* SecondPassword() override { return params.secondPassword; }
    bool DeliverAnswer(int64_t request_id, uint8_t* bytes, int32_t count) override
    {
        return connection.queue.DeliverAnswer(request_id, bytes, count);
    }
    bool SyncTime(bool force) override;
    void GetDifferenceToServerTime(int64_t& offset) override { offset = TimeSync().Offset(); }
    void AbortQueries() override { connection.queue.TerminateQueue(); }
};

TConnectionParams SysadminParams(const char* user = "Sysadmin");

// A test over a connection logged in at the scripted peer (channel id 21);
// the connection is released, with its disconnect answered, at the end.
class LoggedInTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    FakeServer fake;
    TTestMedium* medium = nullptr;
};
