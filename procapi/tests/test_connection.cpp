#include "test_connection.h"

#include <future>

#include "base/command_telegrams.h"
#include "procapi/client_errors.h"
#include "procapi/pending_query.h"

bool TTestBackThread::ProcessCommand(CQSMIIBuf& buffer, uint32_t id, bool answer_wanted)
{
    if (DeliverAnswerTelegram(buffer, id, m_queue))
        return true;
    if (id == CMD_TAVISTATEANSWER || id == CMD_TAVIDBANSWER)
        return false;
    return CAsyncClientMessageThread::ProcessCommand(buffer, id, answer_wanted);
}

bool TTestConnection::Progress(int32_t phase, int32_t phase_count)
{
    return progress ? progress(phase) : TAsyncConnection::Progress(phase, phase_count);
}

CAsyncClientMessageThread* TTestConnection::CreateBackThread()
{
    return new TTestBackThread(TakeBackChannel(), CommandList(), queue);
}

void TTestMedium::Disconnect()
{
    ++disconnects;
    connection.Disconnect();
}

int32_t TTestMedium::Connect()
{
    int32_t kind = 0;
    const int32_t outcome = connection.Connect(params, kind, false);
    return ConnectResult(outcome, kind);
}

bool TTestMedium::SyncTime(bool force)
{
    CAutoCriticalSection guard(ClientLock());
    if (!Connected())
        RaiseMustBeConnected();
    return SynchronizeTime(connection.MainChannel(), TimeSync(), force);
}

TConnectionParams SysadminParams(const char* user)
{
    TConnectionParams params;
    TConnectionParams::Set(params.host, "127.0.0.1");
    TConnectionParams::Set(params.userName, user);
    TConnectionParams::Set(params.password, kDefaultDigest);
    return params;
}

void LoggedInTest::SetUp()
{
    ASSERT_TRUE(fake.Started());
    medium = new TTestMedium(fake.MainPort(), fake.BackPort());
    medium->params = SysadminParams();
    auto connect = std::async(std::launch::async, [&] { return medium->ConnectLocked(); });
    ASSERT_EQ(ServeLogin(fake, 21, true).size(), 3u);
    ASSERT_EQ(connect.get(), 0);
}

void LoggedInTest::TearDown()
{
    if (medium != nullptr) {
        auto gone = std::async(std::launch::async, [&] { medium->DelRef(); });
        fake.Recv("main", 2);
        fake.Ask("send main w:0");
        gone.wait();
    }
}
