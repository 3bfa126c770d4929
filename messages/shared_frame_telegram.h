// The action and activity telegrams of one message for many back channels: made
// once (CSharedFrame) and copied for each, with the recipient it names patched.
#pragma once

#include <cstdint>
#include <vector>

namespace TaviAPI_Namespace {

class CTaviMessage;

// The telegram's command for a message kind: CMD_TAVIACTION, CMD_TAVIACTIVITY,
// or 0 for a kind that has no shared telegram.
uint32_t SharedTelegramCommand(const CTaviMessage& message);
// Makes the telegram of the message for recipient (the override; 0 keeps the
// message's own) and keeps it in the message, unless one is kept already or
// the kind has none. The message must not change from here on.
void PrepareSharedTelegram(const CTaviMessage& message, int64_t recipient);
// Appends the kept telegram for recipient to out; false when none is kept.
bool AppendSharedTelegram(const CTaviMessage& message, int64_t recipient, std::vector<uint8_t>& out);

}  // namespace TaviAPI_Namespace
