#pragma once

#include <cstdint>

#include "framework/base/buffer.h"

// A buffer sent over a socket as one length-prefixed record, without the
// packet layer (little-endian):
//   plain:     uint32 length n, n bytes
//   encrypted: uint32 header length 12, uint32 n, uint32 flags word,
//              uint32 encryption byte, n encrypted bytes
// n is at most 4 MiB. Socket errors raise the socket's exception.

namespace Zantor {

class TCPAsyncSocket;
class CommunicationCryptHelper;

inline constexpr uint32_t kMaxRawRecordBytes = 4194304;
inline constexpr uint32_t kRawRecordHeaderLength = 12;

// False without socket or buffer, or for more than 4 MiB.
bool WriteBufferToStream(TCPAsyncSocket* socket, Buffer* buffer);
// Null without socket or for a length above 4 MiB (the payload is not read).
Buffer::PtrType ReadBufferFromStream(TCPAsyncSocket* socket);
// Encrypts the caller's buffer in place first; false when that fails.
bool WriteEncryptedBufferToStream(TCPAsyncSocket* socket, Buffer* buffer, CommunicationCryptHelper* cipher);
// Null for a header length other than 12, a payload above 4 MiB or a failed decryption.
Buffer::PtrType ReadEncryptedBufferFromStream(TCPAsyncSocket* socket, CommunicationCryptHelper* cipher);

}  // namespace Zantor
