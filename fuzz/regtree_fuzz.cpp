// The configuration tree's binary form from any bytes (the first byte picks
// the load flags): a load fails with the tree's or the buffer's error or
// merges; the saved tree loads into an empty one and saves to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/base/buffer.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/tests/memory_streams.h"

namespace {

std::string Save(Zantor::TPlxRegistry& tree) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  Zantor::MemoryOutStream out(buffer);
  tree.SaveToStream(out, "", 0);
  return Zantor::BytesOf(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t flags = data[0] & 3;
  Zantor::TPlxRegistry tree;
  try {
    Zantor::MemoryInStream in(Zantor::BufferOf(std::string(reinterpret_cast<const char*>(data + 1), size - 1)));
    tree.LoadFromStream(in, flags);
  } catch (const Zantor::EMrvRegistry&) {
  } catch (const Zantor::BufferException&) {
  }
  const std::string saved = Save(tree);
  Zantor::TPlxRegistry copy;
  Zantor::MemoryInStream in(Zantor::BufferOf(saved));
  copy.LoadFromStream(in, 0);
  if (Save(copy) != saved || copy.NodeIndex().Count() != tree.NodeIndex().Count()) abort();
  return 0;
}
