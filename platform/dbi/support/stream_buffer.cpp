#include "platform/dbi/support/stream_buffer.h"

#include "framework/base/exception.h"
#include "framework/comm/raw_transfer.h"

Zantor::Buffer::PtrType ReadStreamBuffer(Zantor::TCPAsyncSocket* stream, Zantor::CommunicationCryptHelper* cipher) {
  if (cipher != nullptr) return Zantor::ReadEncryptedBufferFromStream(stream, cipher);
  return Zantor::ReadBufferFromStream(stream);
}

bool WriteStreamBuffer(Zantor::TCPAsyncSocket* stream, Zantor::Buffer* buffer,
                       Zantor::CommunicationCryptHelper* cipher) {
  try {
    if (cipher != nullptr) return Zantor::WriteEncryptedBufferToStream(stream, buffer, cipher);
    return Zantor::WriteBufferToStream(stream, buffer);
  } catch (const Zantor::ZantorException&) {
    return false;
  }
}

Zantor::Buffer::PtrType WriteThenReadStreamBuffer(Zantor::TCPAsyncSocket* stream, Zantor::Buffer* buffer,
                                                  Zantor::CommunicationCryptHelper* cipher) {
  if (!WriteStreamBuffer(stream, buffer, cipher)) return {};
  return ReadStreamBuffer(stream, cipher);
}
