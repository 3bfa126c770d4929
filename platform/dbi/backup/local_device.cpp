#include "platform/dbi/backup/local_device.h"

void TDBIRangeAccumulator::Offer(uint64_t first, uint64_t second, uint64_t third, uint64_t fourth) {
  const uint64_t offered[4] = {first, second, third, fourth};
  for (int i = 0; i < 4; ++i) {
    const bool smaller = i % 2 == 0;
    if (Values[i] == 0 || (smaller ? offered[i] < Values[i] : offered[i] > Values[i])) Values[i] = offered[i];
  }
}

bool TDBILocalDevice::ReadSlotData(Zantor::TOverlappedStruct&, void* destination, uint32_t count, uint64_t position) {
  return ReadBlock(destination, count, position, uint32_t(position), uint32_t(position >> 32));
}
