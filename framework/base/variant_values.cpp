#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/buffer_pool.h"
#include "framework/base/variant.h"

namespace Zantor {

namespace VariantExceptions {

VariantException::VariantException(const std::string& message) : ZantorException(message, 0, 0) {}

}  // namespace VariantExceptions

BinaryData::BinaryData(const void* data, uint32_t count) {
  SetBytes(data, count);
}

BinaryData::BinaryData(const BinaryData& other) {
  if (other.buffer_) SetBytes(other.Data(), other.Size());
}

BinaryData& BinaryData::operator=(const BinaryData& other) {
  if (this == &other) return *this;
  if (other.buffer_) {
    BinaryData copy(other);
    buffer_.MoveAssign(copy.buffer_);
  } else {
    buffer_.Release();
  }
  return *this;
}

BinaryData::~BinaryData() = default;

void BinaryData::SetBytes(const void* data, uint32_t count) {
  if (buffer_) {
    buffer_->Clear();
  } else {
    buffer_ = BufferPool::Instance()->Allocate(0);
  }
  buffer_->Append(data, count);
}

namespace {

// An owning blob's block: the count, then the data.
std::atomic<uint32_t>* BlockCount(uint8_t* data) {
  return reinterpret_cast<std::atomic<uint32_t>*>(data - sizeof(std::atomic<uint32_t>));
}

}  // namespace

BlobPtr BlobPtr::Allocate(uint32_t size) {
  void* block = std::calloc(1, sizeof(std::atomic<uint32_t>) + size_t(size));
  if (block == nullptr) ThrowOutOfMemory(sizeof(std::atomic<uint32_t>) + uint64_t(size), "Zantor::BlobPtr");
  new (block) std::atomic<uint32_t>(1);
  BlobPtr blob;
  blob.data_ = static_cast<uint8_t*>(block) + sizeof(std::atomic<uint32_t>);
  blob.size_ = size;
  blob.owning_ = true;
  return blob;
}

BlobPtr::BlobPtr(const BlobPtr& other) : data_(other.data_), size_(other.size_), owning_(other.owning_) {
  if (owning_) BlockCount(data_)->fetch_add(1, std::memory_order_relaxed);
}

BlobPtr& BlobPtr::operator=(const BlobPtr& other) {
  if (this == &other) return *this;
  if (other.owning_) BlockCount(other.data_)->fetch_add(1, std::memory_order_relaxed);
  ReleaseBlock();
  data_ = other.data_;
  size_ = other.size_;
  owning_ = other.owning_;
  return *this;
}

BlobPtr::~BlobPtr() {
  ReleaseBlock();
}

void BlobPtr::ReleaseBlock() {
  if (owning_ && BlockCount(data_)->fetch_sub(1, std::memory_order_acq_rel) == 1) {
    std::atomic<uint32_t>* count = BlockCount(data_);
    count->~atomic();
    std::free(count);
  }
  data_ = nullptr;
  size_ = 0;
  owning_ = false;
}

}  // namespace Zantor
