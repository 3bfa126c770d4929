// CMQList: the register of the clients' back-channel queues. From its
// registration on, a back channel's queue receives what the server sends to
// that client; each registration has a token (its identity) by which a message
// can be put into exactly that queue.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/message_queue.h"

class CMQList {
 public:
  // Registers the queue; returns its token (never 0).
  int32_t Register(CBlockMessageQueue& queue);
  // False when the queue was not registered.
  bool Unregister(CBlockMessageQueue& queue);
  // The token of a registered queue, or 0.
  int32_t GetToken(CBlockMessageQueue& queue);
  // Into the queue with that token; takes over the caller's reference. False
  // (and the message released) when no queue has the token.
  bool PutMessage(int32_t token, TaviAPI_Namespace::CTaviMessage* message);
  // One reference of the message into every registered queue; the caller keeps
  // its own. Returns how many queues received it.
  int32_t PostToAll(TaviAPI_Namespace::CTaviMessage* message);
  int32_t Count();

 private:
  struct TEntry {
    CBlockMessageQueue* Queue;
    int32_t Token;
  };
  std::mutex m_lock;
  std::vector<TEntry> m_entries;
  int32_t m_nextToken = 1;
};

// The server's register.
CMQList& GetClientQueueList();
