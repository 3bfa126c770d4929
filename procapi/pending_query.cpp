#include "procapi/pending_query.h"

#include "base/command_telegrams.h"
#include "base/critical_section.h"
#include "base/debug_out.h"
#include "base/telegram_frame.h"
#include "procapi/client_errors.h"
#include "procapi/command_buffers.h"
#include "procapi/custom_medium.h"
#include "procapi/event_buffer_queue.h"

uint8_t* RunQuery(TCustomMedium& medium, CTCPInterface& main_channel, TEventBufferQueue& queue,
                  const uint8_t* bytes, int32_t count, int32_t timeout_ms, int32_t& answer_count)
{
    answer_count = 0;
    TEventBufferEntry entry(queue);
    {
        CAutoCriticalSection guard(medium.ClientLock());
        if (!medium.Connected())
            RaiseMustBeConnected();
        if (bytes == nullptr || count < MESSAGE_HEADER_SIZE)
            RaiseCommandAborted();
        CCMD_TaviStateQueryBuffer state;
        CCMD_TaviDataBaseQueryBuffer database;
        CCMD_TaviMessageBuffer* body = nullptr;
        switch (static_cast<int32_t>(telegram::GetLE32(bytes))) {
            case MESSAGE_KIND_DATABASE_QUERY:
                body = &database;
                break;
            case MESSAGE_KIND_STATE_QUERY:
                body = &state;
                break;
            default:
                RaiseCommandAborted();
        }
        body->SetRequestId(entry.RequestId());
        body->Refer(bytes, static_cast<uint32_t>(count));
        if (SendCommand(main_channel, *body) != 0)
            RaiseCommandAborted();
    }
    if (!entry.Wait(timeout_ms))
        RaiseTimeout();
    if (!entry.HasAnswer())
        RaiseCommandAborted();
    answer_count = entry.AnswerCount();
    return entry.TakeAnswer();
}

bool DeliverAnswerTelegram(CQSMIIBuf& buffer, uint32_t id, TEventBufferQueue& queue)
{
    CCMD_TaviStateAnswerBuffer state;
    CCMD_TaviDataBaseAnswerBuffer database;
    CCMD_TaviMessageBuffer* body = nullptr;
    if (id == CMD_TAVISTATEANSWER)
        body = &state;
    else if (id == CMD_TAVIDBANSWER)
        body = &database;
    else
        return false;
    if (body->Read(buffer) != 0)
        return false;
    const int32_t count = static_cast<int32_t>(body->Count());
    const int64_t request_id = body->RequestId();
    uint8_t* bytes = body->TakeBytes();
    if (!queue.DeliverAnswer(request_id, bytes, count)) {
        DebugOutError(id == CMD_TAVIDBANSWER ? "cannot dispatch db answer, query is already dequeued\n"
                                             : "cannot dispatch answer, query is already dequeued\n");
        delete[] bytes;
    }
    return true;
}
