#include "platform/dbi/data/record_number.h"

#include "framework/base/exception.h"

TDbeInt48::TDbeInt48(int64_t value) {
  if (value < 1 || value > kMaximum) throw Zantor::ZantorException("TDbeInt48: Value out of range.", 0, 0);
  low_ = uint32_t(value);
  high_ = uint16_t(value >> 32);
}
