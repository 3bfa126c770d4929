#include "framework/comm/network_state_broadcast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <exception>

#include "compat/wait.h"
#include "framework/base/auto_destroy.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/module.h"
#include "framework/base/system_id.h"
#include "framework/base/text_convert.h"
#include "framework/comm/network_state_messages.h"
#include "framework/comm/socket_utils.h"

namespace Zantor {

namespace {

constexpr uint32_t kLargestRequest = 512;

IPAddress Ipv4Endpoint(in_addr address, int32_t port) {
  sockaddr_in endpoint{};
  endpoint.sin_family = AF_INET;
  endpoint.sin_addr = address;
  endpoint.sin_port = htons(static_cast<uint16_t>(port));
  return IPAddress(reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint);
}

IPAddress AnyAddress(int32_t port) {
  in_addr any{};
  any.s_addr = htonl(INADDR_ANY);
  return Ipv4Endpoint(any, port);
}

void SetOption(UDPSocketBase& socket, int option) {
  const int on = 1;
  if (setsockopt(socket.Handle(), SOL_SOCKET, option, &on, sizeof on) != 0) ReportSetsockoptError();
}

AutoDestroyRefCountedObject<NetworkStateBroadcast>& Holder() {
  // What the broadcast's thread needs is made first, so that it outlives the holder.
  ThreadObjectList::Instance();
  BufferPool::Instance();
  static AutoDestroyRefCountedObject<NetworkStateBroadcast> holder;
  return holder;
}

}  // namespace

void FillLocalDevice(NetworkStateInfo& info) {
  info.network_name = WideToUtf8(SocketUtils::GetHostnameW());
  info.version = ModuleFileVersionText(GetModuleOfAddress(reinterpret_cast<const void*>(&FillLocalDevice)));
  info.guid = GetSystemId();
}

// Sends the stopping announcement however the thread's body is left.
class NetworkStateBroadcastThread::StoppingAnnouncement {
 public:
  explicit StoppingAnnouncement(NetworkStateBroadcastThread& thread) : thread_(thread) {}
  ~StoppingAnnouncement() {
    try {
      thread_.SendAnnouncement(kNetworkStateStopping);
    } catch (const std::exception&) {
    }
  }

 private:
  NetworkStateBroadcastThread& thread_;
};

NetworkStateBroadcastThread::NetworkStateBroadcastThread(const NetworkStateInfo& local_device)
    : Thread("NetworkStateBroadcastThread"), local_device_(local_device) {}

NetworkStateBroadcastThread::~NetworkStateBroadcastThread() = default;

void NetworkStateBroadcastThread::ThreadMain() {
  {
    ScopedLock guard(message_lock_);
    listen_socket_ = new UDPSocketPublic;
    send_socket_ = new UDPSocketPublic;
    SetOption(*listen_socket_, SO_BROADCAST);
    SetOption(*listen_socket_, SO_REUSEADDR);
    SetOption(*send_socket_, SO_BROADCAST);
    listen_socket_->Bind(AnyAddress(port_));
    send_socket_->Bind(AnyAddress(0));
    receive_buffer_ = BufferPool::Instance()->Allocate(0);
    send_buffer_ = BufferPool::Instance()->Allocate(0);
    destinations_.clear();
    LocalAddressList addresses;
    addresses.Refresh();
    for (const EndpointText& row : addresses.Entries()) {
      in_addr broadcast{};
      if (inet_pton(AF_INET, WideToAnsi(row.host).c_str(), &broadcast) == 1) {
        destinations_.push_back(Ipv4Endpoint(broadcast, port_));
      }
    }
  }
  SendAnnouncement(kNetworkStateStarting);
  StoppingAnnouncement stopping(*this);

  listen_socket_->StartReceive();
  send_socket_->StartReceive();
  started_.Set();
  RequestAnnouncements();

  for (;;) {
    const int which = compat::WaitAny(
        {StopEvent(), listen_socket_->ReceiveWaitable(), send_socket_->ReceiveWaitable()}, compat::kInfinite);
    if (which == 1) {
      Handle(*listen_socket_);
      listen_socket_->StartReceive();
    } else if (which == 2) {
      Handle(*send_socket_);
      send_socket_->StartReceive();
    } else {
      break;
    }
  }
}

void NetworkStateBroadcastThread::SendAnnouncement(int32_t state) {
  ScopedLock guard(message_lock_);
  local_device_.state = state;
  local_device_.special_state = 0;
  WriteStateAnnouncement(message_, *send_buffer_, local_device_);
  SendToAll();
}

void NetworkStateBroadcastThread::BroadcastRunning() {
  ScopedLock guard(message_lock_);
  // Before the thread has made its socket only the record changes.
  if (!send_buffer_) {
    local_device_.state = kNetworkStateRunning;
    local_device_.special_state = 0;
    return;
  }
  SendAnnouncement(kNetworkStateRunning);
}

void NetworkStateBroadcastThread::SendToAll() {
  for (const IPAddress& destination : destinations_) {
    send_socket_->SendTo(destination, send_buffer_->Data(), send_buffer_->DataSize());
  }
}

bool NetworkStateBroadcastThread::RequestAnnouncements() {
  ScopedLock guard(message_lock_);
  if (!send_buffer_) return false;
  WriteStateRequest(message_, *send_buffer_);
  if (send_buffer_->DataSize() >= kLargestRequest) return false;
  SendToAll();
  return true;
}

bool NetworkStateBroadcastThread::AddCallback(NetworkStateCallback* callback) {
  ScopedLock guard(message_lock_);
  return callbacks_.insert(ReferencePointer<NetworkStateCallback>(callback)).second;
}

bool NetworkStateBroadcastThread::RemoveCallback(NetworkStateCallback* callback) {
  ScopedLock guard(message_lock_);
  callbacks_.erase(ReferencePointer<NetworkStateCallback>(callback));
  return true;
}

void NetworkStateBroadcastThread::Handle(UDPSocketBase& socket) {
  ScopedLock guard(message_lock_);
  try {
    IPAddress sender;
    if (!socket.GetReceived(*receive_buffer_, sender) || receive_buffer_->DataSize() == 0) return;
    message_.Clear();
    message_.ReadFromBuffer(*receive_buffer_);
    std::string type;
    if (!message_.TryGetString(kInfoTypeKey, type)) return;
    if (type == kInfoAnnouncement) {
      NetworkStateInfo device;
      ReadStateAnnouncement(message_, device);
      device.received_info = sender.IPv4Text();
      NetworkStateSender from;
      from.host_name = sender.GetText();
      std::memcpy(from.address, sender.Address(), sizeof from.address);
      from.port = sender.Port();
      from.kind = sender.FamilyKind();
      const int32_t code = table_.AddOrUpdate(from, device) ? 1 : 0;
      for (const auto& callback : callbacks_) callback->OnDeviceState(device, code);
    } else if (type == kInfoRequest) {
      WriteStateAnnouncement(message_, *send_buffer_, local_device_);
      send_socket_->SendTo(sender, send_buffer_->Data(), send_buffer_->DataSize());
    } else if (type == kInfoRequestBroadcast) {
      WriteStateAnnouncement(message_, *send_buffer_, local_device_);
      SendToAll();
    } else {
      for (const auto& callback : callbacks_) callback->OnMessage(sender, type, message_);
    }
  } catch (...) {
    // A datagram that is no announcement list, or a callback that failed: dropped.
  }
}

NetworkStateBroadcast::~NetworkStateBroadcast() {
  if (thread_) thread_->WaitFor(static_cast<uint32_t>(compat::kInfinite));
}

ReferencePointer<NetworkStateBroadcast> NetworkStateBroadcast::Instance() { return Holder().Instance(); }

void NetworkStateBroadcast::CreateBroadcastThread(const NetworkStateInfo& local_device) {
  ReferencePointer<NetworkStateBroadcastThread> thread(new NetworkStateBroadcastThread(local_device));
  ScopedLock guard(lock_);
  thread_ = thread;
}

ReferencePointer<NetworkStateBroadcastThread> NetworkStateBroadcast::CurrentThread() {
  ScopedLock guard(lock_);
  return thread_;
}

bool NetworkStateBroadcast::AddCallback(NetworkStateCallback* callback) {
  ScopedLock guard(lock_);
  return thread_ && thread_->AddCallback(callback);
}

bool NetworkStateBroadcast::RemoveCallback(NetworkStateCallback* callback) {
  ScopedLock guard(lock_);
  return thread_ && thread_->RemoveCallback(callback);
}

bool NetworkStateBroadcast::BroadcastState() {
  ScopedLock guard(lock_);
  if (!thread_) return false;
  thread_->BroadcastRunning();
  return true;
}

void NetworkStateBroadcast::GetDevices(std::vector<NetworkStateEntry>& devices) {
  ScopedLock guard(lock_);
  if (!thread_) {
    devices.clear();
    return;
  }
  thread_->GetDevices(devices);
}

void NetworkStateBroadcast::StopThread() {
  ScopedLock guard(lock_);
  if (thread_) thread_->WaitFor(static_cast<uint32_t>(compat::kInfinite));
}

void NetworkStateBroadcast::WaitForThread() {
  ScopedLock guard(lock_);
  if (thread_) thread_->WaitFor(static_cast<uint32_t>(compat::kInfinite));
}

}  // namespace Zantor
