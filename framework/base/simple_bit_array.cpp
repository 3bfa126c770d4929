#include "framework/base/simple_bit_array.h"

namespace Zantor {

TBitArrayException::TBitArrayException() : ZantorException("TSimpleBitArray: Bit-Index out of range\n", 0, 0) {}

void ThrowBitArrayIndex() {
  throw TBitArrayException();
}

}  // namespace Zantor
