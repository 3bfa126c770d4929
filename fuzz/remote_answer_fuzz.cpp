// A remote command frame and an answer read as the database interface reads
// them: the frame header either parses or consumes nothing; the answer's
// status byte and error record raise only framework exceptions and never read
// past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/exception.h"
#include "framework/comm/command_result.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size));
  buffer->Append(data, size);
  uint8_t group = 0;
  uint32_t command = 0;
  if (Zantor::Client::ReadCommandHeader(*buffer, group, command)) {
    if (command > 0xFFFFFF) abort();
  } else if (buffer->ReadOffset() != 0) {
    abort();
  }
  try {
    Zantor::CheckCommandResult(*buffer);
    while (buffer->Remaining() >= 4) buffer->ReadRawInt32();
  } catch (const Zantor::ZantorException&) {
  }
  if (buffer->ReadOffset() > buffer->DataSize()) abort();
  return 0;
}
