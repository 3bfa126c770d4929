// The device browser and its exports.
#include "platform/dbi/exports/device_browser.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cassert>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "compat/wait.h"
#include "framework/base/exception.h"
#include "framework/base/ip_address.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/include/PlxDBI.h"

using Zantor::NetworkStateInfo;
using Registration = DeviceCall::Registration;

namespace {

constexpr const char* kOwnName = "PlxDBI";
constexpr int kStartWaitMs = 60000;
constexpr const char* kNotInitialized =
    "PlxDBI_SetDeviceBrowserCallback: Internal error, DeviceBrowserInterface not initialized.";

// Set while this thread runs device browser callbacks.
thread_local bool t_in_callback = false;

class CallbackScope {
 public:
  CallbackScope() { t_in_callback = true; }
  ~CallbackScope() { t_in_callback = false; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;
};

// The dotted address of a device table row's sender.
std::string SenderAddress(const Zantor::NetworkStateSender& sender) {
  sockaddr_in endpoint{};
  static_assert(sizeof endpoint <= sizeof sender.address);
  std::memcpy(&endpoint, sender.address, sizeof endpoint);
  return Zantor::IPAddress(reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint).IPv4Text();
}

std::atomic<TPlxDeviceBrowserInterface*> g_browser{nullptr};

}  // namespace

TPlxDeviceBrowserInterface::TPlxDeviceBrowserInterface() : broadcast_(Zantor::NetworkStateBroadcast::Instance()) {}

void TPlxDeviceBrowserInterface::Join() {
  NetworkStateInfo own;
  // The host name, the version of this library and the machine's id.
  Zantor::FillLocalDevice(own);
  own.name = kOwnName;
  broadcast_->CreateBroadcastThread(own);
  broadcast_->AddCallback(this);
  try {
    const auto thread = broadcast_->CurrentThread();
    thread->Start();
    // A new end event comes with each start.
    const auto ended = thread->EndEvent();
    // A thread that does not report in time is no error; one that ended will not report.
    compat::WaitAny({thread->StartedEvent(), *ended}, kStartWaitMs);
    broadcast_->BroadcastState();
  } catch (...) {
    StopBroadcast();
    throw;
  }
}

void TPlxDeviceBrowserInterface::StopBroadcast() {
  broadcast_->RemoveCallback(this);
  // The thread announces the stop on its way out.
  broadcast_->StopThread();
}

void TPlxDeviceBrowserInterface::Add(uintptr_t function, uintptr_t user, bool wide) {
  assert(!t_in_callback && "a device browser callback must not change the registrations");
  const std::lock_guard<std::mutex> change(change_lock_);
  if (registrations_.empty()) Join();
  const Registration registration{function, user, wide};
  {
    const std::unique_lock<std::shared_mutex> guard(registrations_lock_);
    if (!registrations_.insert(registration).second) return;
  }
  std::vector<Zantor::NetworkStateEntry> devices;
  broadcast_->GetDevices(devices);
  const CallbackScope scope;
  for (const Zantor::NetworkStateEntry& entry : devices) {
    DeviceCall(entry.info, SenderAddress(entry.sender), 1).To(registration);
  }
}

void TPlxDeviceBrowserInterface::Remove(uintptr_t function, uintptr_t user) {
  assert(!t_in_callback && "a device browser callback must not change the registrations");
  const std::lock_guard<std::mutex> change(change_lock_);
  {
    const std::unique_lock<std::shared_mutex> guard(registrations_lock_);
    if (registrations_.erase(Registration{function, user, false}) == 0 || !registrations_.empty()) return;
  }
  StopBroadcast();
}

void TPlxDeviceBrowserInterface::Update() {
  const std::lock_guard<std::mutex> change(change_lock_);
  if (registrations_.empty()) return;
  const auto thread = broadcast_->CurrentThread();
  if (thread) thread->RequestAnnouncements();
}

void TPlxDeviceBrowserInterface::Leave() {
  const std::lock_guard<std::mutex> change(change_lock_);
  {
    const std::unique_lock<std::shared_mutex> guard(registrations_lock_);
    if (registrations_.empty()) return;
    registrations_.clear();
  }
  StopBroadcast();
}

void TPlxDeviceBrowserInterface::OnDeviceState(const NetworkStateInfo& device, int32_t code) {
  const std::shared_lock<std::shared_mutex> guard(registrations_lock_);
  const CallbackScope scope;
  // The broadcast's code 0 is a device new to its table.
  DeviceCall call(device, device.received_info, code == 0 ? 1 : 0);
  for (const Registration& registration : registrations_) call.To(registration);
}

DeviceBrowserHolder::DeviceBrowserHolder() {
  auto* browser = new TPlxDeviceBrowserInterface;
  browser->AddReference();
  g_browser.store(browser);
}

DeviceBrowserHolder::~DeviceBrowserHolder() {
  TPlxDeviceBrowserInterface* browser = g_browser.exchange(nullptr);
  if (browser == nullptr) return;
  try {
    browser->Leave();
  } catch (...) {
    // nothing of the broadcast may stop the unload
  }
  browser->ReleaseReference();
}

Zantor::ReferencePointer<TPlxDeviceBrowserInterface> DeviceBrowser() {
  return Zantor::ReferencePointer<TPlxDeviceBrowserInterface>(g_browser.load());
}

namespace {

Zantor::ReferencePointer<TPlxDeviceBrowserInterface> RequireBrowser() {
  auto browser = DeviceBrowser();
  if (!browser) throw std::runtime_error(kNotInitialized);
  return browser;
}

void Change(bool add, uintptr_t function, uintptr_t user, bool wide, const char* export_name) {
  const auto browser = RequireBrowser();
  if (!add) {
    browser->Remove(function, user);
    return;
  }
  if (function == 0) Zantor::ThrowInvalidParameter("Callback", export_name);
  browser->Add(function, user, wide);
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxDBI_SetDeviceBrowserCallback(bool add, TPlxDeviceBrowserCallback callback, uintptr_t user) {
  return ExportGuard("PlxDBI_SetDeviceBrowserCallback", [&] {
    Change(add, reinterpret_cast<uintptr_t>(callback), user, false, "PlxDBI_SetDeviceBrowserCallback");
  });
}

PLXDBI_API bool PlxDBI_SetDeviceBrowserCallbackW(bool add, TPlxDeviceBrowserCallbackW callback, uintptr_t user) {
  return ExportGuard("PlxDBI_SetDeviceBrowserCallbackW", [&] {
    Change(add, reinterpret_cast<uintptr_t>(callback), user, true, "PlxDBI_SetDeviceBrowserCallbackW");
  });
}

PLXDBI_API bool PlxDBI_UpdateDeviceBrowser() {
  return ExportGuard("PlxDBI_UpdateDeviceBrowser", [] { RequireBrowser()->Update(); });
}

}  // extern "C"
