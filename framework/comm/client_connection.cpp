#include "framework/comm/client_connection.h"

#include "compat/wait.h"
#include "framework/base/debug_out.h"
#include "framework/comm/buffer_queue_list.h"
#include "framework/comm/client_communication.h"
#include "framework/comm/tcp_listener.h"

namespace Zantor::Client {

namespace {

// Packets a disconnect gave up on: still queued once the send wait passed.
void ReportUnsent(CommunicationThread& thread) {
  const ReferencePointer<BufferQueueList> channels = thread.GetChannelList();
  const size_t left = channels ? channels->QueuedToSend() : 0;
  if (left == 0) return;
  DebugOut("Zantor", kDebugOutWarning) << "ClientConnection::Disconnect: " << static_cast<uint32_t>(left)
                                       << " queued packets not sent";
}

}  // namespace

ClientConnection::ClientConnection(const ReferencePointer<BufferPool>& pool, IPacketHandling* connection,
                                   const ReferencePointer<CommunicationThread>& thread, int32_t handler)
    : pool_(pool), connection_(connection), thread_(thread), handler_(handler) {}

ClientConnection::~ClientConnection() {
  Disconnect();
  thread_.Release();
  connection_.Release();
  pool_.Release();
}

ReferencePointer<ClientConnection> ClientConnection::ConnectToServer(const std::u16string& host,
                                                                     CryptAlgorithm algorithm) {
  return ConnectToAddress(IPAddress(IPAddress::MakeEndpointText(host, kDefaultPort)), algorithm);
}

ReferencePointer<ClientConnection> ClientConnection::ConnectToAddress(const IPAddress& address,
                                                                      CryptAlgorithm algorithm) {
  ReferencePointer<CommunicationThread> thread;
  Failure failure = Failure::kNone;
  ReferencePointer<ClientConnection> client = Wrap(CreateConnectedCommunication(address, thread, algorithm, failure),
                                                   thread);
  client->failure_ = failure;
  return client;
}

ReferencePointer<ClientConnection> ClientConnection::CreateOnAcceptedConnection(
    TCPReceivedConnectionRequest* request, const ReferencePointer<CommunicationCryptHelper>& cipher) {
  if (request == nullptr) return {};
  ReferencePointer<CommunicationThread> thread;
  ReferencePointer<ClientConnection> client = Wrap(CreateAcceptedCommunication(*request, thread, cipher), thread);
  if (!client->connection_) client->failure_ = Failure::kNotConnected;
  return client;
}

ReferencePointer<IPacketSendOnly> ClientConnection::CreateConnectedCommunication(
    const IPAddress& address, ReferencePointer<CommunicationThread>& thread, CryptAlgorithm algorithm,
    Failure& failure) {
  ReferencePointer<ClientCommunication> communication(new ClientCommunication);
  thread = new CommunicationThread(address, communication.Get());
  ReferencePointer<ConnectionState> state = thread->GetConnectionState();
  thread->Start();
  if (state->State() != ConnectionState::kConnected) {
    failure = Failure::kNotConnected;
    return {};
  }
  if (algorithm == kCryptDefault) algorithm = kCryptAes256;
  if (algorithm != kCryptNone && !state->GetCipherState()->StartKeyExchange(thread.Get(), algorithm)) {
    thread->Stop();
    thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
    failure = Failure::kKeyExchange;
    return {};
  }
  ReferencePointer<IPacketSendOnly> connection = communication->GetConnection();
  if (!connection) failure = Failure::kNotConnected;
  return connection;
}

ReferencePointer<IPacketSendOnly> ClientConnection::CreateAcceptedCommunication(
    TCPReceivedConnectionRequest& request, ReferencePointer<CommunicationThread>& thread,
    const ReferencePointer<CommunicationCryptHelper>& cipher) {
  ReferencePointer<ClientCommunication> communication(new ClientCommunication);
  thread = new CommunicationThread(request, communication.Get(), cipher);
  ReferencePointer<ConnectionState> state = thread->GetConnectionState();
  thread->Start();
  if (state->State() != ConnectionState::kConnected) return {};
  return communication->GetConnection();
}

ReferencePointer<ClientConnection> ClientConnection::Wrap(const ReferencePointer<IPacketSendOnly>& connection,
                                                          const ReferencePointer<CommunicationThread>& thread) {
  return ReferencePointer<ClientConnection>(new ClientConnection(
      BufferPool::Instance(), dynamic_cast<IPacketHandling*>(connection.Get()), thread, kMainConnection));
}

ReferencePointer<ClientConnection> ClientConnection::OpenLogicalChannel(uint8_t handler,
                                                                        const std::string& description,
                                                                        ValueList& request, ValueList* answer) {
  if (!IsConnected() || !thread_) throw ClientLogicalChannelException();
  ReferencePointer<ClientConnection> channel(new ClientConnection(pool_, nullptr, thread_, handler));
  ValueList dropped;
  ReferencePointer<BufferQueue> queue =
      thread_->GetChannelList()->OpenChannel(handler, description, request, answer != nullptr ? *answer : dropped);
  channel->connection_ = queue.Get();
  if (channel->IsConnected() && connection_->IsCompressionActive()) channel->connection_->ActivateCompression();
  if (!channel->IsConnected()) throw ClientLogicalChannelException();
  return channel;
}

bool ClientConnection::CloseLogicalChannel(ValueList& request, ValueList& answer) {
  if (!connection_ || connection_->GetLogicalChannel() == 0 || !IsConnected() || !thread_) return false;
  ReferencePointer<CommunicationThread> thread;
  thread.MoveAssign(thread_);
  ReferencePointer<IPacketHandling> connection;
  connection.MoveAssign(connection_);
  return thread->CloseLogicalChannel(connection->GetLogicalChannel(), handler_, request, answer);
}

compat::Event* ClientConnection::NewBuffersReceivedEvent() {
  if (!connection_) throw ClientConnectionException("Connection not established in NewBuffersReceivedEvent");
  return connection_->GetEventHandle(0);
}

compat::Event* ClientConnection::ShouldTerminateEvent() {
  if (!connection_) throw ClientConnectionException("Connection not established in ShouldTerminateEvent");
  return connection_->GetEventHandle(1);
}

bool ClientConnection::IsConnected() const {
  if (!connection_) return false;
  ReferencePointer<ConnectionState> state = connection_->GetConnectionState();
  return state && state->State() == ConnectionState::kConnected;
}

bool ClientConnection::WaitSent(int timeout_ms) const { return thread_ && thread_->WaitSent(timeout_ms); }

void ClientConnection::Disconnect(int send_wait_ms) {
  if (!thread_) return;
  const int32_t channel = connection_ ? connection_->GetLogicalChannel() : -1;
  if (channel == 0 && IsConnected() && !thread_->WaitSent(send_wait_ms)) ReportUnsent(*thread_);
  if (channel > 0) {
    ValueList request;
    ValueList answer;
    thread_->CloseLogicalChannel(channel, handler_, request, answer);
  }
  ReferencePointer<CommunicationThread> thread;
  thread.MoveAssign(thread_);
  connection_.Release();
  // A main connection ends its thread; one whose creation failed has none of its own channels.
  if (channel == 0 || (channel < 0 && handler_ == kMainConnection)) {
    thread->Stop();
    thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  }
}

}  // namespace Zantor::Client
