#include "setupmodel/setup_values.h"

#include <cstdio>

std::string NumberedName(const char* format, int number) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, format, number);
  return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}
