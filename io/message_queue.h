// CTaviIOMessageQueue: the queue of server messages inside the I/O program. A
// pan, tilt, zoom or focus command for a camera replaces a waiting command of
// the same group for the same camera and recipient, so a slow device always
// gets the latest one.
#pragma once

#include "messages/message_queue.h"

class CTaviIOMessageQueue : public CMessageQueue {
 public:
  CTaviIOMessageQueue() : CMessageQueue("TAVIIO client") {}

  // Takes over the caller's reference.
  void AddMessage(TaviAPI_Namespace::CTaviMessage* message);
  // The oldest message (its reference passes to the caller); false when empty.
  bool WaitForMessage(TaviAPI_Namespace::CTaviMessage*& message) { return GetFirstMessage(message); }

 private:
  // With the lock held: puts the message in the place of a waiting one of the
  // same group, camera, recipient and kind (released); false when none waits.
  bool ReplaceWaiting(TaviAPI_Namespace::CTaviMessage* message, int group, int32_t camera);
};

// The merge group of a message (1 zoom, 2 focus, 3 pan, 4 tilt) and its camera
// number; 0 when the message is not merged (kind, category, type or camera <= 0).
int PtzMergeGroup(TaviAPI_Namespace::CTaviMessage* message, int32_t* camera);
