// TInterfaceThread: the interface side shared by every driver: the owning
// client, the interface id and a send thread that hands the server's messages
// to the driver one by one.
#pragma once

#include <cstdint>
#include <string>

#include "base/thread.h"
#include "base/time_stamp.h"
#include "io/client_link.h"
#include "io/message_queue.h"

class TInterfaceThread;

class TInterfaceSendThread : public CThread {
 public:
  explicit TInterfaceSendThread(TInterfaceThread* owner) : m_owner(owner) {}
  const char* GetTypeName() const override { return "TInterfaceSendThread"; }
  CTaviIOMessageQueue& Queue() { return m_queue; }

 protected:
  void Execute() override;

 private:
  TInterfaceThread* m_owner;
  CTaviIOMessageQueue m_queue;
};

class TInterfaceThread {
 public:
  TInterfaceThread(CTaviIOClientLink* client, int64_t interface_id);
  // Waits for a send thread that is still running (it uses this object), then
  // gives back the send thread's reference.
  virtual ~TInterfaceThread();
  TInterfaceThread(const TInterfaceThread&) = delete;
  TInterfaceThread& operator=(const TInterfaceThread&) = delete;

  virtual const char* InterfaceClassName() const { return "TInterfaceThread"; }
  virtual bool IsAttached() { return true; }
  // Starts the driver's worker thread.
  virtual void StartInterface() = 0;
  // One server message; runs on the send thread.
  virtual void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) = 0;
  // Stops the worker thread and gives back the owner's reference on the driver.
  virtual void StopInterface(int timeout_ms) = 0;

  void StartSendThread();
  void StopSendThread(int timeout_ms);
  // Waits without limit for a send thread that did not stop in time; drivers
  // call it before they give up their last reference.
  void EndSendThread();
  // Adds a reference and queues the message with the merging rules.
  void PostServerMessage(TaviAPI_Namespace::CTaviMessage* message);
  // Sets the sender to the interface id and sends; takes over the reference.
  bool SendToServer(TaviAPI_Namespace::CTaviMessage* message);

  int64_t InterfaceId() const { return m_interfaceId; }
  CTaviIOClientLink* Client() const { return m_client; }

 private:
  CTaviIOClientLink* m_client;
  TInterfaceSendThread* m_sendThread;
  int64_t m_interfaceId;
};

// True when the stamp lies before now minus ms (a negative ms: after now);
// with update the stamp then becomes now.
bool IsTimeElapsed(TQsmNativeDateTime& stamp, int64_t ms, bool update);
