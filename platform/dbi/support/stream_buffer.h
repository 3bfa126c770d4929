#pragma once

#include "framework/base/buffer.h"

// One buffer over a connection's stream as a raw record, enciphered with the
// connection's cipher when it has one (null: plain).

namespace Zantor {
class TCPAsyncSocket;
class CommunicationCryptHelper;
}  // namespace Zantor

Zantor::Buffer::PtrType ReadStreamBuffer(Zantor::TCPAsyncSocket* stream, Zantor::CommunicationCryptHelper* cipher);
// False also when the stream fails while writing.
bool WriteStreamBuffer(Zantor::TCPAsyncSocket* stream, Zantor::Buffer* buffer,
                       Zantor::CommunicationCryptHelper* cipher);
// The answer to the written buffer; null without reading when the write failed.
Zantor::Buffer::PtrType WriteThenReadStreamBuffer(Zantor::TCPAsyncSocket* stream, Zantor::Buffer* buffer,
                                                  Zantor::CommunicationCryptHelper* cipher);
