#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "actiongate/server/async_command_pool.h"
#include "actiongate/server/command_handler.h"
#include "framework/base/critical_section.h"
#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "framework/comm/tcp_listener.h"

// The process-wide half of the server side: the command sets' session
// factories, the HTTP handlers and the ports that the listening thread serves.

namespace Zantor {

// Receives an accepted connection; runs on the listening thread.
using ConnectionFactory = void (*)(const ReferencePointer<TCPReceivedConnectionRequest>& request);

// Accepts connections on a copy of the port map and hands each to its port's factory.
class TCPListeningThread : public Thread {
 public:
  explicit TCPListeningThread(const std::map<int32_t, ConnectionFactory>& ports);
  void ThreadMain() override;
  void OnControlEvent(int32_t code) override;
  std::string GetInfoText() override;

 private:
  TCPListener listen_sockets_;
  std::map<int32_t, ConnectionFactory> ports_;
};

class TCPThreadListener {
 public:
  class TCPThreadListenerException : public ZantorException {
   public:
    explicit TCPThreadListenerException(const std::string& message) : ZantorException(message, 0, 0) {}
  };

  // Adds the port with the server connections' factory; a port that another
  // factory holds raises "listen port %0% is already in used".
  void RegisterPort(int32_t port);
  void RegisterPort(int32_t port, ConnectionFactory factory);
  // Every registered port, ascending.
  void ListPorts(std::vector<int32_t>& ports);
  // Stops the running thread (waiting for it) and starts one over every registered port.
  void RestartListening();
  void StopListening();
  bool Listening();

 private:
  void StopListeningLocked();

  CriticalSection lock_{1000};
  std::map<int32_t, ConnectionFactory> ports_;
  ReferencePointer<TCPListeningThread> thread_;
};

namespace Server {

class HttpHandler;

class ServerFramework : public ReferenceBaseClass<> {
 public:
  // False (and nothing changed) when the factory's command set has one already.
  bool RegisterCommandSet(const ReferencePointer<ServerCommandHandlerInterface>& factory, const std::string& name);
  ReferencePointer<ServerCommandHandlerInterface> FindCommandSet(int32_t command_set);
  // The registered name, else "Handler not found:" and the id.
  std::string CommandSetName(int32_t command_set);
  void ListCommandSets(std::vector<int32_t>& command_sets);
  // The name in ASCII lower case, looked up exactly.
  ReferencePointer<HttpHandler> FindHttpHandler(const std::string& name);
  void RegisterHttpHandler(const std::string& name, const ReferencePointer<HttpHandler>& handler);

  TCPThreadListener& Listener() { return listener_; }
  // Stops the listening and closes the connections of every registered port;
  // the registrations stay.
  void StopServer();
  // Guards the command sets; also held around work on the listener.
  CriticalSection& CommandSetLock() { return command_set_lock_; }
  // Runs the connections' asynchronous commands.
  AsyncCommandPool& AsyncPool() { return async_pool_; }

 private:
  struct CommandSetEntry {
    ReferencePointer<ServerCommandHandlerInterface> factory;
    std::string name;
  };

  TCPThreadListener listener_;
  std::map<int32_t, CommandSetEntry> command_sets_;
  std::map<std::string, ReferencePointer<HttpHandler>> http_handlers_;
  CriticalSection command_set_lock_{1000};
  CriticalSection http_lock_{1000};
  AsyncCommandPool async_pool_;
};

// The process-wide framework, made on first use; lives until unload.
ReferencePointer<ServerFramework> GetServerFramework();
// Stops the listening, the connections and the asynchronous commands and
// drops the framework (library unload).
void ReleaseServerFramework();

// What an HTTP handler keeps for one connection.
class HttpSession : public ReferenceBaseClass<> {};

// A handler of HTTP requests, found by its name (the first path segment).
class HttpHandler : public ReferenceBaseClass<> {
 public:
  virtual std::string Name() = 0;
  virtual ReferencePointer<HttpSession> CreateSession(const ReferencePointer<ServerConnectionInfo>& info) = 0;
  virtual void EndSession(HttpSession* session) = 0;
  // Writes the whole HTTP answer into `result`; an empty result means not handled.
  virtual void HandleRequest(Buffer& result, Buffer& request, const std::string& file, HttpSession* session) = 0;
};

}  // namespace Server
}  // namespace Zantor
