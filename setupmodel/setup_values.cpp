#include "setupmodel/setup_values.h"

#include <algorithm>
#include <cstdio>

std::string NumberedName(const char* format, int number) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, format, number);
  if (length <= 0) return std::string();
  // A longer name is cut to what the buffer holds, never read past it.
  return std::string(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
}

bool TSetupValueReader::Byte(const char* name, uint8_t& value) {
  int8_t stored = 0;
  if (!node_.ReadChar(name, stored)) return false;
  value = static_cast<uint8_t>(stored);
  return true;
}
