// What the device drivers share: the type id and raw data of a server message
// and escape decoding into a byte string.
#pragma once

#include <cstdint>
#include <string>

#include "messages/action.h"

// The type id of an action or activity; -1 for any other kind.
int32_t MessageTypeId(TaviAPI_Namespace::CTaviMessage* message);
// The RawData of a SendRawData action or activity; null for any other message.
const std::string* RawDataOf(TaviAPI_Namespace::CTaviMessage* message);
// The bytes of a text with its escape sequences decoded.
std::string DecodedBytes(const std::string& text);
