// The first message of a server calling a listener: password, id, name,
// value and XML tree, then the password deciphered under the tree's text.
// Only the buffer underrun, the XML errors and the cipher's errors escape; a
// deciphered password is never longer than the received one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/base/blowfish.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/listener/calling_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Zantor::Buffer::PtrType packet = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size));
  packet->Append(data, size);
  try {
    const CallingServerMessage message = ReadCallingServerMessage(*packet);
    const std::u16string password = DecipherCallingPassword(message);
    if (password.size() > message.password.size()) abort();
    if (!message.password.empty() && message.password.size() % 4 != 0) abort();
  } catch (const Zantor::ZantorException&) {
  }
  return 0;
}
