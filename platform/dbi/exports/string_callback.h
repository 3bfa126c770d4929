#pragma once

#include <string>

#include "platform/dbi/include/PlxDBI.h"

// Text results through the caller's callback, called on the calling thread
// with the characters (NUL-terminated) and their number; nothing is delivered
// without a callback. The callback's result, if any, is not read.
void DeliverString(TPlxDBIStringCallbackA callback, void* user, const std::string& text);
void DeliverString(TPlxDBIStringCallbackW callback, void* user, const std::u16string& text);
