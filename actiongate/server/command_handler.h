#pragma once

#include <cstdint>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/ip_address.h"
#include "framework/base/reference.h"
#include "framework/comm/connection_state.h"
#include "framework/comm/packet_interfaces.h"

// The server side's sessions: one per connection and command set, made by the
// command set's factory when the connection first needs it.

namespace Zantor::Server {

// One per connection: the peer and the connection's state object.
class ServerConnectionInfo : public ReferenceBaseClass<> {
 public:
  ServerConnectionInfo(const IPAddress& peer, const ReferencePointer<ConnectionState>& state);

  // Read under the lock.
  std::u16string PeerAddressText();
  const ReferencePointer<ConnectionState>& State() const { return state_; }

 private:
  CriticalSection lock_{1000};
  IPAddress peer_;
  ReferencePointer<ConnectionState> state_;
};

// Aborts a running asynchronous command.
class AsyncAbortHandler : public ReferenceBaseClass<> {
 public:
  virtual void Abort(int32_t value) = 0;
};

// A command set's session on one connection.
class CommandHandlerInterface : public ReferenceBaseClass<> {
 public:
  virtual void Initialize(const ReferencePointer<ServerConnectionInfo>& info) = 0;
  virtual void Deinitialize() = 0;
  // Fills `result` for a synchronous command; the packet's read position is after the command header.
  virtual void HandleCommand(Buffer::PtrType& result, int32_t command, Buffer& packet) = 0;
  // Runs on a pool thread.
  virtual void ExecuteAsyncCommand(Buffer::PtrType& result, int32_t command, Buffer& packet,
                                   AsyncAbortHandler* abort) = 0;
  virtual bool HandleRawPacket(int32_t a, int32_t b, int32_t c) = 0;
  virtual void AbortAsyncCommand(Buffer::PtrType& result, AsyncAbortHandler* abort, Buffer& packet,
                                 int32_t value) = 0;
  // Kind 1 a channel was opened, 2 closed.
  virtual void LogicalChannelInfo(const ReferencePointer<IPacketSendOnly>& sender, int32_t kind, int32_t a,
                                  int32_t b, int32_t c) = 0;
  // 1: the command runs asynchronously; may hand out an abort handler.
  virtual int32_t IsAsyncCommand(int32_t command, Buffer& packet, ReferencePointer<AsyncAbortHandler>& abort) = 0;
};

// A command set's session factory, registered with the server framework.
class ServerCommandHandlerInterface : public ReferenceBaseClass<> {
 public:
  virtual int32_t CommandSet() const = 0;
  // Constructs the session and calls its Initialize.
  virtual ReferencePointer<CommandHandlerInterface> CreateSession(
      const ReferencePointer<ServerConnectionInfo>& info) = 0;
  virtual void Deinitialize(CommandHandlerInterface& session) = 0;
  virtual void HandleCommand(CommandHandlerInterface& session, Buffer::PtrType& result, int32_t command,
                             Buffer& packet) = 0;
  virtual void ExecuteAsyncCommand(CommandHandlerInterface& session, Buffer::PtrType& result, int32_t command,
                                   Buffer& packet, AsyncAbortHandler* abort) = 0;
  virtual bool HandleRawPacket(CommandHandlerInterface& session, int32_t a, int32_t b, int32_t c) = 0;
  virtual void AbortAsyncCommand(CommandHandlerInterface& session, Buffer::PtrType& result,
                                 AsyncAbortHandler* abort, Buffer& packet, int32_t value) = 0;
  virtual void LogicalChannelInfo(CommandHandlerInterface& session, const ReferencePointer<IPacketSendOnly>& sender,
                                  int32_t kind, int32_t a, int32_t b, int32_t c) = 0;
  virtual int32_t IsAsyncCommand(CommandHandlerInterface& session, int32_t command, Buffer& packet,
                                 ReferencePointer<AsyncAbortHandler>& abort) = 0;
};

// The factory of a session class with a static kCommandSet: one new session
// per connection, every call forwarded to it.
template <class Session>
class OnlySessionWithAutoCreatedSessionInstance : public ServerCommandHandlerInterface {
 public:
  int32_t CommandSet() const override { return Session::kCommandSet; }
  ReferencePointer<CommandHandlerInterface> CreateSession(const ReferencePointer<ServerConnectionInfo>& info) override {
    ReferencePointer<CommandHandlerInterface> session(new Session);
    session->Initialize(info);
    return session;
  }
  void Deinitialize(CommandHandlerInterface& session) override { session.Deinitialize(); }
  void HandleCommand(CommandHandlerInterface& session, Buffer::PtrType& result, int32_t command,
                     Buffer& packet) override {
    session.HandleCommand(result, command, packet);
  }
  void ExecuteAsyncCommand(CommandHandlerInterface& session, Buffer::PtrType& result, int32_t command,
                           Buffer& packet, AsyncAbortHandler* abort) override {
    session.ExecuteAsyncCommand(result, command, packet, abort);
  }
  bool HandleRawPacket(CommandHandlerInterface& session, int32_t a, int32_t b, int32_t c) override {
    return session.HandleRawPacket(a, b, c);
  }
  void AbortAsyncCommand(CommandHandlerInterface& session, Buffer::PtrType& result, AsyncAbortHandler* abort,
                         Buffer& packet, int32_t value) override {
    session.AbortAsyncCommand(result, abort, packet, value);
  }
  void LogicalChannelInfo(CommandHandlerInterface& session, const ReferencePointer<IPacketSendOnly>& sender,
                          int32_t kind, int32_t a, int32_t b, int32_t c) override {
    session.LogicalChannelInfo(sender, kind, a, b, c);
  }
  int32_t IsAsyncCommand(CommandHandlerInterface& session, int32_t command, Buffer& packet,
                         ReferencePointer<AsyncAbortHandler>& abort) override {
    return session.IsAsyncCommand(command, packet, abort);
  }
};

}  // namespace Zantor::Server
