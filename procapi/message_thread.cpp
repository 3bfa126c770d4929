#include "procapi/message_thread.h"

#include "base/debug_out.h"
#include "base/exception.h"
#include "base/command_telegrams.h"
#include "base/handshake_records.h"
#include "base/ip_connection.h"
#include "base/qsmii_buf.h"
#include "base/telegram_frame.h"
#include "procapi/async_command_list.h"
#include "procapi/buffer_pool.h"
#include "procapi/internet_client.h"

namespace {

const char kDisconnectedText[] = "\n>>> MESSAGE CLIENT DISCONNECTED <<<\n\n\n";

}  // namespace

CAsyncClientMessageThread::CAsyncClientMessageThread(CInternetClient* connection, CAsyncCommandList* commands)
    : CSocketListThread(true), m_connection(connection), m_commands(commands)
{
    if (m_commands != nullptr)
        m_commands->AddRef();
}

CAsyncClientMessageThread::~CAsyncClientMessageThread()
{
    delete m_connection;
    if (m_commands != nullptr)
        m_commands->Release();
    CQsmBufferPool::Instance().Release(m_buffer);
}

void CAsyncClientMessageThread::KillConnection()
{
    if (m_connection != nullptr)
        m_connection->KillSocket();
}

void CAsyncClientMessageThread::OnTerminate()
{
    CSocketListThread::OnTerminate();
    KillConnection();
}

bool CAsyncClientMessageThread::ProcessCommand(CQSMIIBuf& buffer, uint32_t id, bool /*answer_wanted*/)
{
    buffer.Discard();
    DebugOutError("SYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [%04d]\n", static_cast<int32_t>(id));
    return false;
}

void CAsyncClientMessageThread::ProcessAsyncRequest(CQSMIIBuf& buffer, uint32_t id, int64_t /*request_id*/,
                                                   bool /*answer_wanted*/)
{
    buffer.Discard();
    DebugOutError("ASYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [%04d]\n", static_cast<int32_t>(id));
}

void CAsyncClientMessageThread::CancelAsyncCommand(CQSMIIBuf& /*buffer*/, int64_t request_id)
{
    DebugOutError("CANCEL ASYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [%04d]\n",
                  static_cast<int32_t>(static_cast<uint32_t>(request_id)));
}

void CAsyncClientMessageThread::AbortAsyncCommands()
{
    if (m_commands == nullptr)
        return;
    try {
        m_commands->AbortAll();
    } catch (...) {
        DebugOutError("EXCPT ASYNC #3.1\n");
    }
}

void CAsyncClientMessageThread::AnswerFailed(bool answer_wanted)
{
    try {
        ReplyCommandFailed(*m_connection, answer_wanted);
    } catch (const EException& error) {
        DebugOutError("EXCEPTION IN MESSAGE THREAD: %s\n", error.Message());
    }
}

bool CAsyncClientMessageThread::ProcessAsyncCommand(CQSMIIBuf& buffer)
{
    int64_t request_id = 0;
    uint32_t word = 0;
    if (buffer.ReadRawInt64(request_id) != 0 || buffer.ReadRawUInt32(word) != 0) {
        buffer.Discard();
        return false;
    }
    const bool answer_wanted = (word & telegram::kRequestFlag) != 0;
    const uint32_t qualifier = word & telegram::kCommandMask;
    switch (qualifier) {
        case ASYNC_QUALIFIER_REQUEST: {
            uint32_t command = 0;
            if (buffer.ReadRawUInt32(command) == 0)
                ProcessAsyncRequest(buffer, command, request_id, answer_wanted);
            else
                buffer.Discard();
            return true;
        }
        case ASYNC_QUALIFIER_ANSWER:
        case ASYNC_QUALIFIER_SECOND_ANSWER: {
            CPoolBuffer* held = m_buffer;
            const uint32_t state =
                qualifier == ASYNC_QUALIFIER_ANSWER ? ASYNC_STATE_ANSWERED : ASYNC_STATE_ANSWERED_SECOND;
            if (m_commands != nullptr && m_commands->Complete(request_id, state, held))
                m_buffer = held;  // taken over by the entry: null now
            else
                buffer.Discard();
            return true;
        }
        case ASYNC_QUALIFIER_CANCEL:
            if (buffer.CheckConsumed(0) != 0)
                return false;
            CancelAsyncCommand(buffer, request_id);
            return true;
        default:
            buffer.Discard();
            DebugOutError("UNKNOWN ASYNC CMD QUALIFIER\n");
            return false;
    }
}

void CAsyncClientMessageThread::Execute()
{
    try {
        OnThreadStart();
    } catch (...) {
    }
    DebugOutTrace("\nNEUEN MESSAGE-CLIENT Thread gestartet... ");
    DebugOutTrace("THREAD ID: %d\n\n", GetThreadId());
    DebugOutTrace("WAITING FOR CLIENT_MESSAGE COMMAND: ...\n");
    CQsmBufferPool& pool = CQsmBufferPool::Instance();
    try {
        bool running = true;
        while (running && !IsStopRequested()) {
            if (m_buffer == nullptr)
                m_buffer = pool.Get();
            CQSMIIBuf& buffer = m_buffer->Buffer();
            uint32_t id = 0;
            bool answer_wanted = false;
            const int32_t code = m_connection->ReceiveNext(buffer, -1, id, answer_wanted);
            if (IsStopRequested())
                break;
            if (code == 0 && id == CMD_ASYNC_COMMAND) {
                if (!ProcessAsyncCommand(buffer)) {
                    DebugOutError("PROCESS ASYNC COMMAND FAILED:   CMD: %x\n", id);
                    AnswerFailed(answer_wanted);
                }
            } else if (code == 0) {
                if (!ProcessCommand(buffer, id, answer_wanted)) {
                    DebugOutError("PROCESS COMMAND FAILED:   CMD: %x\n", id);
                    AnswerFailed(answer_wanted);
                }
            } else if (code == RECEIVE_TIMEOUT) {
                DebugOutNotice("MESSAGE CLIENT TIMEOUT\n");
            } else if (code == RECEIVE_DISCONNECTED) {
                DebugOutNotice(kDisconnectedText);
                OnDisconnect();
                running = false;
            }
        }
    } catch (const CConnectionFailure& error) {
        // The peer closing its end, or our own disconnect closing it, is an
        // ordinary end of the connection; other socket errors are failures.
        if (error.Error() == telegram::kErrorClosed || IsStopRequested())
            DebugOutNotice(kDisconnectedText);
        else
            DebugOutNotice("EXCEPTION IN MESSAGE THREAD: %s\n", error.Message());
        m_connection->TcpDisconnect();
        OnDisconnect();
        AbortAsyncCommands();
    } catch (const EException& error) {
        DebugOutNotice("EXCEPTION IN MESSAGE THREAD: %s\n", error.Message());
        m_connection->TcpDisconnect();
        OnDisconnect();
        AbortAsyncCommands();
    } catch (...) {
        DebugOutNotice("EXCEPTION IN ASYNC MESSAGE THREAD\n");
        m_connection->TcpDisconnect();
        OnDisconnect();
        AbortAsyncCommands();
    }
    try {
        OnThreadEnd();
    } catch (...) {
    }
    pool.Release(m_buffer);
    m_buffer = nullptr;
}
