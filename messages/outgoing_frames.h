// COutgoingFrames: the telegrams a back channel has yet to write, as pieces
// that one gathered send writes. A large telegram made once for many channels
// (the message's shared frame) is referenced, not copied: the piece points into
// the frame, and the message is held until its bytes are written. A small one
// is copied into the channel's own area, as are its own telegrams
// (notifications, pings): the kernel's cost for each piece of a gathered send
// is more than copying a few hundred bytes. The areas keep their room: once
// they have grown, adding and writing allocate nothing.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TaviAPI_Namespace {

class CTaviMessage;

class COutgoingFrames {
 public:
  // Pieces of one gathered send at most.
  static constexpr int32_t kPiecesPerSend = 1024;

  COutgoingFrames() = default;
  ~COutgoingFrames();
  COutgoingFrames(const COutgoingFrames&) = delete;
  COutgoingFrames& operator=(const COutgoingFrames&) = delete;

  bool Empty() const { return m_pending == 0; }
  // Bytes not yet written.
  size_t Size() const { return m_pending; }

  // The own area: bytes appended to its end become the next piece at Commit.
  std::vector<uint8_t>& Own() { return m_own; }
  void Commit();
  void Append(const uint8_t* data, size_t size);

  // Shared telegrams of at least this many bytes are referenced, smaller ones copied.
  static constexpr size_t kReferenceFrom = 1024;

  // The telegram kept in the message for recipient (as AppendSharedTelegram
  // gives it); false when none is kept. holder: a slot holding a reference
  // of the message, which passes here when the telegram is referenced (it is
  // released once the bytes are written; without a slot one is added).
  bool AppendShared(const CTaviMessage& message, int64_t recipient, CTaviMessage** holder = nullptr);

  // Writes what the socket takes: send(pieces, count) is one gathered send
  // that returns the bytes taken (0: no room). True when everything is written.
  template <class Send>
  bool WriteOut(Send send) {
    Commit();
    while (m_pending > 0) {
      const int32_t count = Gather();
      const int64_t sent = send(m_gathered.data(), count);
      if (sent <= 0) return false;
      Advance(static_cast<size_t>(sent));
    }
    Clear();
    return true;
  }

  // Drops everything not written and lets go of the messages held.
  void Clear();

 private:
  struct TPiece {
    const uint8_t* Data;  // null: in the own area at Offset
    size_t Offset;
    size_t Size;
  };
  void AddPiece(const uint8_t* data, size_t offset, size_t size);
  // The unwritten pieces, at most kPiecesPerSend, into m_gathered.
  int32_t Gather();
  void Advance(size_t sent);

  std::vector<uint8_t> m_own;
  size_t m_ownCommitted = 0;
  std::vector<TPiece> m_pieces;
  size_t m_first = 0;      // the first piece not wholly written
  size_t m_firstDone = 0;  // bytes of it written
  size_t m_pending = 0;
  std::vector<CTaviMessage*> m_holders;
  std::vector<iovec> m_gathered;
};

}  // namespace TaviAPI_Namespace
