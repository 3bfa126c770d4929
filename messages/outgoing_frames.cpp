/*
 * Collects outgoing bytes as an ordered list of pieces for gathered sends. A piece is either a
 * range of the own buffer or a pointer into a message's shared frame, kept alive by a held
 * reference. Appends add pieces, Gather lists the unsent ones, and Advance moves past what was
 * sent. Sent pieces and references stay until Clear.
 */
#include "messages/outgoing_frames.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/telegram_frame.h"
#include "messages/shared_frame_telegram.h"
#include "messages/tavi_message.h"

namespace TaviAPI_Namespace {

COutgoingFrames::~COutgoingFrames() { Clear(); }

void COutgoingFrames::Commit() {
  if (m_own.size() > m_ownCommitted) AddPiece(nullptr, m_ownCommitted, m_own.size() - m_ownCommitted);
  m_ownCommitted = m_own.size();
}

void COutgoingFrames::Append(const uint8_t* data, size_t size) {
  m_own.insert(m_own.end(), data, data + size);
  Commit();
}

bool COutgoingFrames::AppendShared(const CTaviMessage& message, int64_t recipient, CTaviMessage** holder) {
  const uint32_t command = SharedTelegramCommand(message);
  const CSharedFrame::TFrame* frame = command != 0 ? message.GetSharedFrame().Find(command) : nullptr;
  if (frame == nullptr) return false;
  const int64_t named = recipient != 0 ? recipient : message.GetRecipient();
  // A frame for another recipient is usable only if the recipient's position is known; on false
  // nothing was added.
  if (frame->Recipient != named && frame->RecipientAt < 0) return false;
  const uint8_t* bytes = frame->Data();
  const size_t size = frame->Size;
  // Another recipient's telegram differs only in the recipient it names.
  uint8_t patched[8];
  const bool patch = frame->Recipient != named;
  if (patch) {
    const uint64_t value = static_cast<uint64_t>(named);
    telegram::PutLE32(patched, static_cast<uint32_t>(value));
    telegram::PutLE32(patched + 4, static_cast<uint32_t>(value >> 32));
  }
  const size_t at = patch ? static_cast<size_t>(frame->RecipientAt) : size;
  // Small frames are copied, so no reference is kept and holder stays untouched.
  if (size < kReferenceFrom) {
    const size_t start = m_own.size();
    m_own.insert(m_own.end(), bytes, bytes + size);
    if (patch) std::memcpy(m_own.data() + start + at, patched, sizeof patched);
    Commit();
    return true;
  }
  // Own bytes not yet committed must precede the shared piece. With RecipientAt 20, a patched
  // frame of 1000 bytes becomes pieces of 20, 8 and 972.
  Commit();
  AddPiece(bytes, 0, at);
  if (patch) {
    Append(patched, sizeof patched);
    AddPiece(bytes + at + 8, 0, size - at - 8);
  }
  CTaviMessage* held = holder != nullptr ? std::exchange(*holder, nullptr) : nullptr;
  if (held == nullptr) {
    held = const_cast<CTaviMessage*>(&message);
    held->AddRef();
  }
  m_holders.push_back(held);
  return true;
}

void COutgoingFrames::AddPiece(const uint8_t* data, size_t offset, size_t size) {
  if (size == 0) return;
  // Own bytes that follow own bytes make one piece.
  if (data == nullptr && m_pieces.size() > m_first && m_pieces.back().Data == nullptr &&
      m_pieces.back().Offset + m_pieces.back().Size == offset) {
    m_pieces.back().Size += size;
  } else {
    m_pieces.push_back({data, offset, size});
  }
  m_pending += size;
}

// The pointers hold only until m_own grows or Clear runs.
int32_t COutgoingFrames::Gather() {
  m_gathered.clear();
  for (size_t i = m_first; i < m_pieces.size() && m_gathered.size() < static_cast<size_t>(kPiecesPerSend); ++i) {
    const TPiece& piece = m_pieces[i];
    const uint8_t* data = piece.Data != nullptr ? piece.Data : m_own.data() + piece.Offset;
    const size_t skip = i == m_first ? m_firstDone : 0;
    m_gathered.push_back({const_cast<uint8_t*>(data + skip), piece.Size - skip});
  }
  return static_cast<int32_t>(m_gathered.size());
}

// With pieces of 10 and 20 bytes, sending 15 leaves m_first on the second and m_firstDone at 5.
void COutgoingFrames::Advance(size_t sent) {
  m_pending -= std::min(sent, m_pending);
  while (sent > 0 && m_first < m_pieces.size()) {
    const size_t left = m_pieces[m_first].Size - m_firstDone;
    if (sent < left) {
      m_firstDone += sent;
      return;
    }
    sent -= left;
    ++m_first;
    m_firstDone = 0;
  }
}

void COutgoingFrames::Clear() {
  for (CTaviMessage* holder : m_holders) holder->Release();
  m_holders.clear();
  m_pieces.clear();
  m_own.clear();
  m_ownCommitted = 0;
  m_first = 0;
  m_firstDone = 0;
  m_pending = 0;
}

}  // namespace TaviAPI_Namespace
