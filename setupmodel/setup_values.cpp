#include "setupmodel/setup_values.h"

#include <cstdio>

std::string NumberedName(const char* format, int number) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, format, number);
  return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

bool TSetupValueReader::Byte(const char* name, uint8_t& value) {
  int8_t stored = 0;
  if (!node_.ReadChar(name, stored)) return false;
  value = static_cast<uint8_t>(stored);
  return true;
}
