#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "actiongate/server/async_command_pool.h"
#include "actiongate/server/command_handler.h"
#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "framework/comm/communication.h"

// The server's end of one accepted connection: command packets go to the
// session of their command set (made on demand), failures become error
// results, asynchronous commands run on the pool with their abort handlers,
// channel notices reach the sessions, HTTP requests get the registered
// handlers' pages or the default ones.

namespace Zantor::Server {

class HttpHandler;
class HttpSession;

// Codes of the error results the dispatch builds itself (class 3).
inline constexpr int32_t kUnknownCommandSetCode = 1;
inline constexpr int32_t kBufferCorruptedCode = 4;
inline constexpr int32_t kNoResultCode = 5;

// HKLM "Software\Quandrel\Zantor\Socket" "EnableHttpAccess": a 4-byte value other than 0.
bool IsHttpAccessEnabled();

class ServerCommunication : public Communication {
 public:
  // Dispatch modes.
  static constexpr int32_t kCommand = 0;
  static constexpr int32_t kAbort = 1;

  ServerCommunication();
  ~ServerCommunication() override;

  // State 4 (the connection's processing ended) deinitializes every session.
  void ExecutionStateChanged(int32_t state) override;
  // Kind 0 is a command, kind 1 an abort request.
  void ServerRequest(Buffer::PtrType& answer, int32_t request_kind, const Buffer::PtrType& request) override;
  // A command whose result is dropped.
  void OnMessage(const Buffer::PtrType& buffer) override;
  void HandleHttpRequest(const Buffer::PtrType& buffer) override;
  // The handler number is the command set (-1: all), the request type the kind (1 opened, 2 closed).
  void LogicalChannelInfoRequest(IPacketSendOnly* channel, int32_t handler, int32_t request_type,
                                 const std::string& description, ValueList& request, ValueList& answer) override;
  // Goes to the raw-packet operation of the session of set -1.
  bool HandlerQuery(int32_t a, int32_t b, int32_t c) override;

  // True when a session of the set exists afterwards.
  bool CreateCommandSetSession(int32_t command_set);
  // The result to answer with; null: no answer.
  Buffer::PtrType DispatchCommand(int32_t mode, const Buffer::PtrType& packet);
  void DispatchLogicalChannelInfo(const ReferencePointer<IPacketSendOnly>& sender, int32_t command_set,
                                  int32_t kind, int32_t a, int32_t b, int32_t c);

  size_t SessionCount() const { return sessions_.size(); }
  const ReferencePointer<CommunicationAbortHandlerList>& AbortList() const { return abort_list_; }

 private:
  using SessionEntry =
      std::pair<ReferencePointer<ServerCommandHandlerInterface>, ReferencePointer<CommandHandlerInterface>>;
  using HttpEntry = std::pair<ReferencePointer<HttpHandler>, ReferencePointer<HttpSession>>;

  // The session of the set, made on demand; null when the set has no factory.
  SessionEntry* FindSession(int32_t command_set);
  const ReferencePointer<ServerConnectionInfo>& ConnectionInfo();
  Buffer::PtrType Dispatch(int32_t mode, const Buffer::PtrType& packet);
  void StartAsyncCommand(const SessionEntry& entry, const ReferencePointer<IPacketSendBackAnswer>& channel,
                         int32_t command, const Buffer::PtrType& packet,
                         const ReferencePointer<AsyncAbortHandler>& abort);
  // The page for the request; empty when a handler sent its own answer.
  std::string HttpPage(const Buffer::PtrType& request);

  std::map<int32_t, SessionEntry> sessions_;
  ReferencePointer<ServerConnectionInfo> info_;
  std::map<std::string, HttpEntry> http_sessions_;
  ReferencePointer<CommunicationAbortHandlerList> abort_list_;
};

}  // namespace Zantor::Server
