#pragma once

#include <cstdint>
#include <string>

#include "framework/base/buffer.h"

// The first message of a calling server, read in this order.
struct CallingServerMessage {
  std::u16string password;  // enciphered
  uint8_t id[16] = {};
  std::u16string server_name;
  uint32_t value = 0;
  std::string xml;  // the tree's text
};

// Raises the buffer underrun or the XML errors for a message cut short.
CallingServerMessage ReadCallingServerMessage(Zantor::Buffer& packet);
// The received password deciphered under the MD5 of the XML text; raises
// Zantor::EBlowFish for a length or padding that does not fit.
std::u16string DecipherCallingPassword(const CallingServerMessage& message);
