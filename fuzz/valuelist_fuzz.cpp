// Value lists back to back, as a framework payload carries them (the channel
// layer's control lists, info requests and their answers): read until one
// fails; the lists read are written again, and reading that and writing it
// once more must give the same bytes. Every value read is also turned into
// its texts, as the readers of such lists do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "framework/base/value_list.h"

namespace {

using Zantor::Buffer;
using Zantor::ValueList;

std::vector<ValueList> ReadAll(Buffer& buffer) {
  std::vector<ValueList> lists;
  while (buffer.Remaining() > 0) {
    ValueList list;
    try {
      list.ReadFromBuffer(buffer);
    } catch (const Zantor::ZantorException&) {
      break;
    }
    lists.push_back(list);
  }
  return lists;
}

std::string Written(const std::vector<ValueList>& lists) {
  Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  for (const ValueList& list : lists) list.WriteToBuffer(*buffer);
  return std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->DataSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Buffer::PtrType input = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size));
  input->Append(data, size);
  const std::vector<ValueList> lists = ReadAll(*input);
  if (lists.empty()) return 0;
  for (const ValueList& list : lists) {
    for (const ValueList::Entry& entry : list) {
      std::string text;
      try {
        entry.value.ToText(text);
        entry.value.ConvertToString(text);
        entry.value.ConvertToWString();
        int32_t number = 0;
        list.TryGetInt32(entry.name, number);
      } catch (const Zantor::ZantorException&) {
      }
    }
  }
  const std::string once = Written(lists);
  Buffer::PtrType again = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(once.size()));
  again->Append(once.data(), once.size());
  const std::vector<ValueList> reread = ReadAll(*again);
  if (reread.size() != lists.size() || again->Remaining() != 0) abort();
  if (Written(reread) != once) abort();
  return 0;
}
