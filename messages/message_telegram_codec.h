// Binds the message telegrams of the telegram layer (base/command_telegrams.h)
// to the message model: a message rides in a telegram block as exactly its
// binary form, and a received block is read with the binary message reader.
#pragma once

#include "base/command_telegrams.h"

namespace TaviAPI_Namespace {

class CTaviMessageTelegramCodec : public CTelegramMessageCodec {
public:
    int32_t Encode(const CTaviMessage& message, uint8_t* area, int32_t capacity) override;
    CTaviMessage* Decode(const uint8_t* data, int32_t length) override;
    int32_t Kind(const CTaviMessage& message) override;
    // State queries and answers take the handle as their query handle, database
    // queries and answers as the client's query id (their routing field).
    void SetQueryHandle(CTaviMessage& message, int64_t handle) override;
    void Release(CTaviMessage& message) override;
};

// Installs the process-wide codec; programs that send or receive message
// telegrams call it once at start. Calling it again changes nothing.
void InstallMessageTelegramCodec();

}  // namespace TaviAPI_Namespace
