// The network state broadcast: announce this process and print what others announce.
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "framework/comm/network_state_broadcast.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

constexpr int kStartTimeoutMs = 60000;

std::mutex g_output_lock;

std::string DeviceText(const Zantor::NetworkStateInfo& device) {
  return "name=" + device.name + "\tguid=" + device.guid + "\tnwname=" + device.network_name +
         "\tstate=" + std::to_string(device.state) + "\tspstate=" + std::to_string(device.special_state) +
         "\tversion=" + device.version + "\tpid=" + device.process_id;
}

class PrintingCallback : public Zantor::ReferenceBaseClass<>, public Zantor::NetworkStateCallback {
 public:
  void OnDeviceState(const Zantor::NetworkStateInfo& device, int32_t code) override {
    std::lock_guard<std::mutex> guard(g_output_lock);
    std::cout << "device\t" << code << "\t" << DeviceText(device) << "\taddress=" << device.received_info
              << std::endl;
  }
  void OnMessage(const Zantor::IPAddress& sender, const std::string& type, const Zantor::ValueList& message) override {
    std::lock_guard<std::mutex> guard(g_output_lock);
    std::cout << "message\t" << sender.IPv4Text() << "\t" << type << "\t" << message.Count() << std::endl;
  }
};

void Say(const std::string& line) {
  std::lock_guard<std::mutex> guard(g_output_lock);
  std::cout << line << std::endl;
}

// netstate <name>: announces itself, prints "started", then every announcement
// heard ("device" lines) and every other message ("message" lines). Lines on
// stdin: "request" (ask the others), "state" (announce running again),
// "devices" (the table). The end of input stops the broadcast.
void NetState(const Args& args) {
  NeedArgs(args, 1);
  Zantor::ReferencePointer<Zantor::NetworkStateBroadcast> broadcast = Zantor::NetworkStateBroadcast::Instance();
  Zantor::NetworkStateInfo local;
  local.name = args[0];
  local.state = Zantor::kNetworkStateStarting;
  Zantor::FillLocalDevice(local);
  broadcast->CreateBroadcastThread(local);
  Zantor::ReferencePointer<PrintingCallback> callback(new PrintingCallback);
  broadcast->AddCallback(callback.Get());
  Zantor::ReferencePointer<Zantor::NetworkStateBroadcastThread> thread = broadcast->CurrentThread();
  thread->Start();
  if (!thread->StartedEvent().Wait(kStartTimeoutMs)) {
    broadcast->RemoveCallback(callback.Get());
    broadcast->StopThread();
    throw Zantor::ZantorException(std::string("network state broadcast not started"), 0, 0);
  }
  broadcast->BroadcastState();
  Say("started");
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "request") {
      Say(std::string("request ") + (thread->RequestAnnouncements() ? "sent" : "refused"));
    } else if (line == "state") {
      broadcast->BroadcastState();
      Say("state sent");
    } else if (line == "devices") {
      std::vector<Zantor::NetworkStateEntry> rows;
      broadcast->GetDevices(rows);
      std::lock_guard<std::mutex> guard(g_output_lock);
      for (const Zantor::NetworkStateEntry& row : rows) {
        std::cout << "row\t" << DeviceText(row.info) << "\tsender=" << Zantor::WideToAnsi(row.sender.host_name) << "\n";
      }
      std::cout << "rows " << rows.size() << std::endl;
    }
  }
  broadcast->RemoveCallback(callback.Get());
  broadcast->StopThread();
  Say("stopped");
}

const Command kCommands[] = {
    {"netstate", "<name> (then request | state | devices on stdin)", NetState},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
