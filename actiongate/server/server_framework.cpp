#include "actiongate/server/server_framework.h"

#include <mutex>
#include <utility>

#include "framework/base/debug_out.h"
#include "actiongate/server/server_communication.h"
#include "framework/base/library_state.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/communication_thread_list.h"

namespace Zantor {

namespace {

// The connection factory of the server's own connections: from here on the
// communication thread owns the connection.
void CreateServerConnection(const ReferencePointer<TCPReceivedConnectionRequest>& request) {
  if (!request) return;
  ReferencePointer<CommunicationThread> thread(new CommunicationThread(*request, new Server::ServerCommunication));
  thread->Start();
}

void CloseConnectionsOnPort(int32_t port) {
  if (port != 0) CommunicationThreadList::Instance()->CloseByPort(port);
}

}  // namespace

void TCPThreadListener::RegisterPort(int32_t port) { RegisterPort(port, &CreateServerConnection); }

void TCPThreadListener::RegisterPort(int32_t port, ConnectionFactory factory) {
  ScopedLock lock(lock_);
  const auto [at, added] = ports_.emplace(port, factory);
  if (!added && at->second != factory) {
    std::string text = "listen port %0% is already in used";
    text.replace(text.find("%0%"), 3, std::to_string(port));
    throw TCPThreadListenerException(text);
  }
}

TCPListeningThread::TCPListeningThread(const std::map<int32_t, ConnectionFactory>& ports)
    : Thread("TCPListeningThread"), ports_(ports) {}

void TCPListeningThread::ThreadMain() {
  for (const auto& entry : ports_) listen_sockets_.AddPort(entry.first);
  for (;;) {
    TCPListenerResult result;
    try {
      result = listen_sockets_.WaitForConnection();
    } catch (const TCPListener::TCPListenerAbandonedException&) {
      return;
    }
    if (result.kind == TCPListenerResult::kStop || StopRequested()) return;
    if (result.kind != TCPListenerResult::kConnection) continue;
    const auto at = ports_.find(result.port);
    if (at == ports_.end()) continue;
    DebugOut("TCPListeningThread", kDebugOutDebug) << "Connection request on port: " << result.port;
    if (IsLibraryUnloading()) return;
    at->second(result.request);
  }
}

void TCPListeningThread::OnControlEvent(int32_t code) {
  if (code == 1) listen_sockets_.Stop();
}

std::string TCPListeningThread::GetInfoText() {
  std::string ports;
  for (const auto& entry : ports_) ports += "<port>" + std::to_string(entry.first) + "</port>";
  return "<listenthreadinfo>" + ports + "</listenthreadinfo>";
}

void TCPThreadListener::RestartListening() {
  ScopedLock lock(lock_);
  StopListeningLocked();
  thread_ = new TCPListeningThread(ports_);
  thread_->Start();
}

void TCPThreadListener::StopListening() {
  ScopedLock lock(lock_);
  StopListeningLocked();
}

void TCPThreadListener::StopListeningLocked() {
  if (!thread_) return;
  thread_->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  thread_.Release();
}

bool TCPThreadListener::Listening() {
  ScopedLock lock(lock_);
  return static_cast<bool>(thread_);
}

void TCPThreadListener::ListPorts(std::vector<int32_t>& ports) {
  ScopedLock lock(lock_);
  ports.clear();
  for (const auto& entry : ports_) ports.push_back(entry.first);
}

namespace Server {

bool ServerFramework::RegisterCommandSet(const ReferencePointer<ServerCommandHandlerInterface>& factory,
                                         const std::string& name) {
  ScopedLock lock(command_set_lock_);
  CommandSetEntry& entry = command_sets_[factory->CommandSet()];
  if (entry.factory) return false;
  entry.factory = factory;
  entry.name = name;
  return true;
}

ReferencePointer<ServerCommandHandlerInterface> ServerFramework::FindCommandSet(int32_t command_set) {
  ScopedLock lock(command_set_lock_);
  const auto at = command_sets_.find(command_set);
  return at != command_sets_.end() ? at->second.factory : nullptr;
}

std::string ServerFramework::CommandSetName(int32_t command_set) {
  ScopedLock lock(command_set_lock_);
  const auto at = command_sets_.find(command_set);
  if (at != command_sets_.end()) return at->second.name;
  return "Handler not found:" + std::to_string(command_set);
}

void ServerFramework::ListCommandSets(std::vector<int32_t>& command_sets) {
  ScopedLock lock(command_set_lock_);
  command_sets.clear();
  for (const auto& entry : command_sets_) {
    if (entry.second.factory) command_sets.push_back(entry.first);
  }
}

ReferencePointer<HttpHandler> ServerFramework::FindHttpHandler(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  ScopedLock lock(http_lock_);
  const auto at = http_handlers_.find(key);
  return at != http_handlers_.end() ? at->second : nullptr;
}

void ServerFramework::RegisterHttpHandler(const std::string& name, const ReferencePointer<HttpHandler>& handler) {
  ScopedLock lock(http_lock_);
  http_handlers_[name] = handler;
}

void ServerFramework::StopServer() {
  ScopedLock lock(command_set_lock_);
  listener_.StopListening();
  std::vector<int32_t> ports;
  listener_.ListPorts(ports);
  for (int32_t port : ports) CloseConnectionsOnPort(port);
}

namespace {

std::mutex g_creation;
ServerFramework* g_framework = nullptr;  // holds one reference

}  // namespace

ReferencePointer<ServerFramework> GetServerFramework() {
  std::lock_guard<std::mutex> guard(g_creation);
  if (g_framework == nullptr) {
    g_framework = new ServerFramework;
    g_framework->AddReference();
  }
  return g_framework;
}

void ReleaseServerFramework() {
  ServerFramework* framework;
  {
    std::lock_guard<std::mutex> guard(g_creation);
    framework = std::exchange(g_framework, nullptr);
  }
  if (framework == nullptr) return;
  framework->StopServer();
  framework->AsyncPool().Stop();
  framework->ReleaseReference();
}

}  // namespace Server
}  // namespace Zantor
