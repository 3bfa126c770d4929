#include "actiongate/server/server_communication.h"

#include <cstring>
#include <vector>

#include "actiongate/server/server_framework.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/debug_out.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/login_exchange.h"
#include "framework/base/registry.h"
#include "framework/comm/command_result.h"
#include "framework/comm/tcp_socket.h"

namespace Zantor::Server {

namespace {

constexpr char kHttpDefaultHandler[] = "HTTPDefaultHandler";
constexpr char kHttpErrorHandler[] = "HTTPDefaultErrorHandler";
constexpr char kPageStart[] = "<P align=\"center\"><STRONG><FONT color=\"#ff3333\">";
constexpr char kPageEnd[] = "</FONT></STRONG></P>";

void ToLower(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// Step 2 of a command header read raises the buffer exception on a short payload.
void ReadCommandHeader(Buffer& packet, int32_t& command_set, int32_t& command) {
  if (packet.ReadRawUInt8() != kCommandIdMarker) throw CommandResultException("buffer is corrupted", kBufferCorruptedCode);
  const uint32_t id = packet.ReadRawUInt32();
  const uint16_t check = packet.ReadRawUInt16();
  if (check != CommandIdCheckValue(id)) throw CommandResultException("buffer is corrupted", kBufferCorruptedCode);
  command_set = static_cast<int32_t>(id >> 24);
  command = static_cast<int32_t>(id & 0xFFFFFF);
}

Buffer::PtrType ErrorResult(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ZantorException& e) {
    return CreateFailureResult(ServerExceptionInfo::FromException(e));
  } catch (...) {
    return CreateFailureResult(ServerExceptionInfo::Unknown());
  }
}

void LogError(const char* text) { DebugOut("ZANTOR", kDebugOutError) << text; }

}  // namespace

// Carries one asynchronous command to a pool thread; its end unregisters the abort handler.
class HoldHandlerAndCallback : public ReferenceBaseClass<> {
 public:
  ~HoldHandlerAndCallback() override {
    if (abort && abort_list) abort_list->Unregister(request_id, abort.Get());
  }

  void Run() {
    Buffer::PtrType result;
    try {
      factory->ExecuteAsyncCommand(*session, result, command, *packet, abort.Get());
      if (result) CompressIfActive(result, *channel);
    } catch (...) {
      result = ErrorResult(std::current_exception());
    }
    if (!result) return;
    try {
      channel->SendAnswer(result, request_id);
    } catch (...) {
      // the connection is gone: nobody waits for the answer
    }
  }

  ReferencePointer<CommunicationAbortHandlerList> abort_list;
  Buffer::PtrType packet;
  ReferencePointer<ServerCommunication> communication;
  ReferencePointer<ServerCommandHandlerInterface> factory;
  ReferencePointer<IPacketSendBackAnswer> channel;
  ReferencePointer<CommandHandlerInterface> session;
  int32_t command = 0;
  ReferencePointer<AsyncAbortHandler> abort;
  uint64_t request_id = 0;
};

bool IsHttpAccessEnabled() {
  const TRegKey key(RegistryHandle::Root(kLocalMachine), std::string_view("Software\\Quandrel\\Zantor\\Socket"),
                    kKeyRead | kKeyWow64_64Key, false);
  if (!key.IsOpen()) return false;
  std::string data;
  if (key.Query("EnableHttpAccess", data) == kRegNone || data.size() != 4) return false;
  uint32_t value = 0;
  std::memcpy(&value, data.data(), 4);
  if (value == 0) return false;
  OutputDebugText(u"Http access enabled by registry settings");
  return true;
}

ServerCommunication::ServerCommunication() : abort_list_(new CommunicationAbortHandlerList) {}

ServerCommunication::~ServerCommunication() = default;

void ServerCommunication::ExecutionStateChanged(int32_t state) {
  if (state != kLoopEnded) return;
  for (auto& [set, entry] : sessions_) {
    try {
      entry.first->Deinitialize(*entry.second);
    } catch (...) {
      LogError("ExecutionStateChanged: exception in handler deinitialize");
    }
  }
  for (auto& [name, entry] : http_sessions_) {
    try {
      entry.first->EndSession(entry.second.Get());
    } catch (...) {
      LogError("ExecutionStateChanged: exception in handler (http) deinitialize");
    }
  }
  abort_list_->AbortAll();
  sessions_.clear();
  http_sessions_.clear();
}

void ServerCommunication::ServerRequest(Buffer::PtrType& answer, int32_t request_kind,
                                        const Buffer::PtrType& request) {
  answer = DispatchCommand(request_kind == kAsyncRequest ? kAbort : kCommand, request);
}

void ServerCommunication::OnMessage(const Buffer::PtrType& buffer) { DispatchCommand(kCommand, buffer); }

void ServerCommunication::LogicalChannelInfoRequest(IPacketSendOnly* channel, int32_t handler, int32_t request_type,
                                                    const std::string&, ValueList&, ValueList&) {
  DispatchLogicalChannelInfo(ReferencePointer<IPacketSendOnly>(channel), handler, request_type, 0, 0, 0);
}

bool ServerCommunication::HandlerQuery(int32_t a, int32_t b, int32_t c) {
  SessionEntry* entry = FindSession(-1);
  return entry != nullptr && entry->first->HandleRawPacket(*entry->second, a, b, c);
}

const ReferencePointer<ServerConnectionInfo>& ServerCommunication::ConnectionInfo() {
  if (!info_) {
    ReferencePointer<IPacketSendOnly> connection = GetConnection();
    ReferencePointer<ConnectionState> state = connection ? connection->GetConnectionState() : nullptr;
    IPAddress peer;
    if (state && state->GetSocketReference()) {
      if (const auto socket = state->GetSocketReference()->GetSocket()) peer = socket->GetRemoteAddress();
    }
    info_ = new ServerConnectionInfo(peer, state);
  }
  return info_;
}

bool ServerCommunication::CreateCommandSetSession(int32_t command_set) {
  const ReferencePointer<ServerConnectionInfo>& info = ConnectionInfo();
  ReferencePointer<ServerCommandHandlerInterface> factory = GetServerFramework()->FindCommandSet(command_set);
  if (!factory) return false;
  ReferencePointer<CommandHandlerInterface> session = factory->CreateSession(info);
  if (!session) return false;
  sessions_.emplace(command_set, SessionEntry(factory, session));  // an earlier pair stays
  return true;
}

ServerCommunication::SessionEntry* ServerCommunication::FindSession(int32_t command_set) {
  auto at = sessions_.find(command_set);
  if (at == sessions_.end() && CreateCommandSetSession(command_set)) at = sessions_.find(command_set);
  return at != sessions_.end() ? &at->second : nullptr;
}

Buffer::PtrType ServerCommunication::DispatchCommand(int32_t mode, const Buffer::PtrType& packet) {
  try {
    return Dispatch(mode, packet);
  } catch (...) {
    return ErrorResult(std::current_exception());
  }
}

Buffer::PtrType ServerCommunication::Dispatch(int32_t mode, const Buffer::PtrType& packet) {
  int32_t command_set = 0;
  int32_t command = 0;
  ReadCommandHeader(*packet, command_set, command);
  SessionEntry* found = FindSession(command_set);
  if (found == nullptr) throw CommandResultException("Unknown command set id", kUnknownCommandSetCode);
  const SessionEntry entry = *found;
  Buffer::PtrType result;
  if (mode == kCommand) {
    ReferencePointer<AsyncAbortHandler> abort;
    if (entry.first->IsAsyncCommand(*entry.second, command, *packet, abort) == 1) {
      ReferencePointer<IPacketSendOnly> channel = GetChannel(packet->Communication().logical_channel);
      ReferencePointer<IPacketSendBackAnswer> answer(dynamic_cast<IPacketSendBackAnswer*>(channel.Get()));
      if (answer) StartAsyncCommand(entry, answer, command, packet, abort);
      return nullptr;
    }
    entry.first->HandleCommand(*entry.second, result, command, *packet);
  } else if (mode == kAbort) {
    ReferencePointer<AsyncAbortHandler> abort = abort_list_->Find(packet->ContentId());
    if (!abort) return nullptr;
    const int32_t value = packet->ReadInt32();
    entry.first->AbortAsyncCommand(*entry.second, result, abort.Get(), *packet, value);
  } else {
    return nullptr;
  }
  if (result && result->DataSize() == 0) {
    throw CommandResultException("No result from handler : " + GetServerFramework()->CommandSetName(command_set) +
                                     " to commandID: " + std::to_string(command),
                                 kNoResultCode);
  }
  return result;
}

void ServerCommunication::StartAsyncCommand(const SessionEntry& entry,
                                            const ReferencePointer<IPacketSendBackAnswer>& channel, int32_t command,
                                            const Buffer::PtrType& packet,
                                            const ReferencePointer<AsyncAbortHandler>& abort) {
  packet->Communication().flags &= ~uint32_t(2);
  const uint64_t request_id = packet->ContentId();
  if (abort) abort_list_->Register(request_id, abort);
  ReferencePointer<HoldHandlerAndCallback> holder(new HoldHandlerAndCallback);
  holder->abort_list = abort_list_;
  holder->packet = packet;
  holder->communication = this;
  holder->factory = entry.first;
  holder->channel = channel;
  holder->session = entry.second;
  holder->command = command;
  holder->abort = abort;
  holder->request_id = request_id;
  // When queuing fails the work goes with its holder, which unregisters the handler.
  GetServerFramework()->AsyncPool().Queue([holder] { holder->Run(); });
}

void ServerCommunication::DispatchLogicalChannelInfo(const ReferencePointer<IPacketSendOnly>& sender,
                                                     int32_t command_set, int32_t kind, int32_t a, int32_t b,
                                                     int32_t c) {
  if (command_set != -1) {
    if (SessionEntry* entry = FindSession(command_set)) {
      entry->first->LogicalChannelInfo(*entry->second, sender, kind, a, b, c);
    }
    return;
  }
  std::vector<int32_t> sets;
  GetServerFramework()->ListCommandSets(sets);
  if (sets.size() != sessions_.size()) {
    for (int32_t set : sets) {
      if (sessions_.count(set) == 0) CreateCommandSetSession(set);
    }
  }
  for (auto& [set, entry] : sessions_) entry.first->LogicalChannelInfo(*entry.second, sender, kind, a, b, c);
}

void ServerCommunication::HandleHttpRequest(const Buffer::PtrType& buffer) {
  const std::string page = HttpPage(buffer);
  if (!page.empty()) SendHttpPage(buffer, page.data(), page.size());
}

std::string ServerCommunication::HttpPage(const Buffer::PtrType& request) {
  const std::string text(reinterpret_cast<const char*>(request->Data()), request->DataSize());
  const size_t first = text.find(' ');
  if (first == std::string::npos) return "<P>parsing command error</P>";
  const size_t second = text.find(' ', first + 1);
  if (second == std::string::npos) return "<P>parsing file name error</P>";
  std::string path = text.substr(first + 1, second - first - 1);
  if (path.size() <= 1) {
    path = kHttpDefaultHandler;
  } else {
    path.erase(0, 1);
  }
  if (!IsHttpAccessEnabled()) {
    if (path != kHttpDefaultHandler) ToLower(path);
    if (path.find("modifychannel") != std::string::npos || path.find("dump") != std::string::npos) {
      return std::string(kPageStart) + "HTTP ACCESS ID DISABLED ON THIS PORT</P><BR><P align=\"center\">" +
             "SET THE REGISTRY KEY HKLM\\SOFTWARE\\QUANDREL\\ZANTOR\\SOCKET\\ENABLEHTTPACCESS = 1" + kPageEnd;
    }
  }
  std::string name = path;
  std::string file;
  const size_t slash = path.find('/');
  if (path.find('?') != std::string::npos) {
    name = path.substr(0, slash);
    if (slash != std::string::npos) file = path.substr(slash + 1);
  } else if (path.find('.') != std::string::npos && slash != std::string::npos) {
    name = path.substr(0, slash);
    file = path.substr(slash + 1);
    ToLower(file);
  }
  HttpEntry* entry = nullptr;
  if (auto at = http_sessions_.find(name); at != http_sessions_.end()) {
    entry = &at->second;
  } else {
    ReferencePointer<HttpHandler> handler = GetServerFramework()->FindHttpHandler(name);
    if (!handler) handler = GetServerFramework()->FindHttpHandler(kHttpErrorHandler);
    if (handler) {
      ReferencePointer<HttpSession> session = handler->CreateSession(ConnectionInfo());
      entry = &http_sessions_.emplace(name, HttpEntry(handler, session)).first->second;
    }
  }
  if (entry == nullptr) {
    return std::string(kPageStart) + "PLAVIK DEFAULT HANDLER - FILE NOT FOUND</P><BR><P align=\"center\">" +
           "REQUESTED FILE = " + name + "/" + file + kPageEnd;
  }
  Buffer::PtrType result = BufferPool::Instance()->Allocate(0);
  entry->first->HandleRequest(*result, *request, file, entry->second.Get());
  if (result->DataSize() == 0) {
    return std::string(kPageStart) + "PLAVIK REQUEST NOT PROCESSED BY HANDLER: [" + entry->first->Name() + "]" +
           kPageEnd;
  }
  if (ReferencePointer<IPacketSendOnly> connection = GetConnection()) connection->Send(result, -1, false);
  return {};
}

}  // namespace Zantor::Server
