/*
 * Forwards the telegram layer's calls to the message class, reducing its success flag and output
 * parameters to one result, and registers a single static instance.
 */
#include "messages/message_telegram_codec.h"

#include "messages/query_messages.h"
#include "messages/tavi_message.h"

namespace TaviAPI_Namespace {

int32_t CTaviMessageTelegramCodec::Encode(const CTaviMessage& message, uint8_t* area, int32_t capacity)
{
    int32_t error = 0;
    int32_t used = 0;
    // A failed write returns 0 whatever the length counter holds, and the error code goes no
    // further.
    if (!CTaviMessage::WriteBinary(const_cast<CTaviMessage*>(&message), area, capacity, error, used))
        return 0;
    return used;
}

CTaviMessage* CTaviMessageTelegramCodec::Decode(const uint8_t* data, int32_t length)
{
    int32_t error = 0;
    int32_t used = 0;
    return CTaviMessage::CreateFromBinary(data, length, error, used);
}

int32_t CTaviMessageTelegramCodec::Kind(const CTaviMessage& message) { return message.GetKind(); }

void CTaviMessageTelegramCodec::SetQueryHandle(CTaviMessage& message, int64_t handle)
{
    // The first matching type takes the handle; a message of another type stays unchanged.
    if (auto* query = dynamic_cast<CStateQuery*>(&message))
        query->SetQueryHandle(handle);
    else if (auto* answer = dynamic_cast<CStateAnswer*>(&message))
        answer->SetQueryHandle(handle);
    else if (auto* routed = dynamic_cast<CDataBaseRouting*>(&message))
        routed->SetQueryId(handle);
}

void CTaviMessageTelegramCodec::Release(CTaviMessage& message) { message.Release(); }

void InstallMessageTelegramCodec()
{
    // Static storage keeps the registered pointer valid after return, and repeated calls pass the
    // same address.
    static CTaviMessageTelegramCodec codec;
    SetTelegramMessageCodec(&codec);
}

}  // namespace TaviAPI_Namespace
