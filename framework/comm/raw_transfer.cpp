#include "framework/comm/raw_transfer.h"

#include "framework/base/buffer_pool.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/tcp_socket.h"

namespace Zantor {

namespace {

uint32_t ReceiveUInt32(TCPAsyncSocket& socket) {
  uint8_t bytes[4];
  socket.ReceiveAll(bytes, 4);
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void PutUInt32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A pooled buffer holding the next `length` bytes of the socket.
Buffer::PtrType ReceivePayload(TCPAsyncSocket& socket, uint32_t length) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(length);
  if (length > 0) {
    const uint32_t offset = buffer->Reserve(length);
    socket.ReceiveAll(buffer->Data() + offset, length);
  }
  return buffer;
}

void SendPayload(TCPAsyncSocket& socket, const Buffer& buffer) {
  if (buffer.DataSize() > 0) socket.SendAll(buffer.Data(), buffer.DataSize());
}

}  // namespace

bool WriteBufferToStream(TCPAsyncSocket* socket, Buffer* buffer) {
  if (socket == nullptr || buffer == nullptr || buffer->DataSize() > kMaxRawRecordBytes) return false;
  uint8_t head[4];
  PutUInt32(head, buffer->DataSize());
  socket->SendAll(head, sizeof head);
  SendPayload(*socket, *buffer);
  return true;
}

Buffer::PtrType ReadBufferFromStream(TCPAsyncSocket* socket) {
  if (socket == nullptr) return {};
  const uint32_t length = ReceiveUInt32(*socket);
  if (length > kMaxRawRecordBytes) return {};
  return ReceivePayload(*socket, length);
}

bool WriteEncryptedBufferToStream(TCPAsyncSocket* socket, Buffer* buffer, CommunicationCryptHelper* cipher) {
  if (socket == nullptr || buffer == nullptr || cipher == nullptr || buffer->DataSize() > kMaxRawRecordBytes) {
    return false;
  }
  if (!cipher->EncryptPacket(*buffer)) return false;
  uint8_t head[16];
  PutUInt32(head, kRawRecordHeaderLength);
  PutUInt32(head + 4, buffer->DataSize());
  PutUInt32(head + 8, buffer->Communication().flags);
  PutUInt32(head + 12, static_cast<uint32_t>(buffer->Communication().encryption));
  socket->SendAll(head, sizeof head);
  SendPayload(*socket, *buffer);
  return true;
}

Buffer::PtrType ReadEncryptedBufferFromStream(TCPAsyncSocket* socket, CommunicationCryptHelper* cipher) {
  if (socket == nullptr) return {};
  if (ReceiveUInt32(*socket) != kRawRecordHeaderLength) return {};
  const uint32_t length = ReceiveUInt32(*socket);
  const uint32_t flags = ReceiveUInt32(*socket);
  const uint32_t encryption = ReceiveUInt32(*socket);
  if (length > kMaxRawRecordBytes) return {};
  Buffer::PtrType buffer = ReceivePayload(*socket, length);
  buffer->Communication().flags = flags;
  buffer->Communication().encryption = static_cast<int32_t>(encryption);
  if (cipher == nullptr || !cipher->DecryptPacket(*buffer)) return {};
  return buffer;
}

}  // namespace Zantor
