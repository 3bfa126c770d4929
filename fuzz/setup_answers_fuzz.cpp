// Answers of the platform server's setup commands as the client setup object
// reads them. Byte 0 picks the reader (modulo 3: node chains of a read,
// hardware information, user rights), byte 1 its parameter (the requested
// chain count, the hardware flags); the rest is the answer after its status
// byte. Only the buffer underrun and the tree's own errors escape, and every
// node the tree holds belongs to it, as does what its index finds for the
// node's GUID (a GUID sent twice is filed once).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/registry/client_setup/client_setup.h"

namespace {

void CheckFiled(Zantor::TPlxRegistry& tree, Zantor::TPlxRegNode* node) {
  const Zantor::TPlxRegNode* filed = tree.FindNode(node->NodeGuid());
  if (node->Registry() != &tree || (filed != nullptr && filed->Registry() != &tree)) abort();
  for (int32_t i = 0; i < node->SubNodeCount(); ++i) CheckFiled(tree, node->SubNode(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Zantor::Buffer::PtrType answer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size - 2));
  answer->Append(data + 2, size - 2);
  Zantor::TPlxRegistry tree;
  try {
    switch (data[0] % 3) {
      case 0:
        LoadReadAnswer(answer, data[1] % 8, tree);
        break;
      case 1:
        LoadHardwareAnswer(answer, data[1] | (data[1] & 0x80 ? 0x200 : 0), tree);
        break;
      default: {
        int32_t rights = -1;
        const int32_t result = ReadUserRightsAnswer(*answer, &rights);
        if (size - 2 != 8 && (rights != 0 || result != 1)) abort();
        break;
      }
    }
  } catch (const Zantor::ZantorException&) {
  }
  CheckFiled(tree, tree.Root());
  return 0;
}
