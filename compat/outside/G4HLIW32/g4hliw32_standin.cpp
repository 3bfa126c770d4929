// The field-bus driver library as a stand-in: a simulated controller whose bus
// comes from the file named by HALCYRA_IBS_BUS, one device a line:
//   <segment> <position> <input points> <output points>     ('#' starts a comment)
// Devices are numbered from 1 in file order. After IBS_HLI_Init a test hook
// listens on the Unix stream socket "<run folder>/G4hliw32-<controller>.sock"
// (run folder: HALCYRA_RUN_DIR, default /run/halcyra), one command a line,
// one answer line each:
//   in <device> <point> <0|1>   set an input point       -> "ok"
//   out <device> <point>        an output point's value  -> "0", "1" or "-" (never sent)
//   state <bus state> [<diag>]  force the bus state       -> "ok"
// Unknown or malformed commands answer "error".
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "g4hliw32.h"

#define IBS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint16_t kOk = 0;
constexpr uint16_t kErrNoBus = 0x0A01;
constexpr uint16_t kErrController = 0x0A02;
constexpr uint16_t kErrState = 0x0A03;
constexpr uint16_t kErrDevice = 0x0A04;
constexpr uint16_t kErrAddress = 0x0A05;

struct Device {
  uint16_t Segment = 0;  // as in the file (1-based)
  uint16_t Position = 0;
  uint16_t Inputs = 0;
  uint16_t Outputs = 0;
  std::vector<uint8_t> InputValues;
  std::vector<int> OutputValues;  // -1 never sent
};

struct Binding {
  uint16_t* Value;
  uint16_t* Change;
  size_t Device;  // index
  uint16_t Point;
  uint16_t Last;
};

struct Controller {
  TIbsStatusBlock* Status = nullptr;
  std::vector<Device> Devices;
  std::vector<Binding> Inputs;
  std::vector<Binding> Outputs;
  uint16_t BusState = 0;
  uint16_t Diagnostic = 0;
  bool Started = false;
  int Listener = -1;
  std::string SocketPath;
  std::atomic<bool> Stop{false};
  std::thread Hook;
};

std::mutex g_lock;
std::map<uint16_t, std::unique_ptr<Controller>> g_controllers;

bool ReadBus(std::vector<Device>& devices) {
  const char* path = std::getenv("HALCYRA_IBS_BUS");
  if (path == nullptr || *path == '\0') return false;
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    unsigned segment = 0, position = 0, inputs = 0, outputs = 0;
    if (!(words >> segment)) continue;
    if (!(words >> position >> inputs >> outputs) || inputs > 32 || outputs > 32) return false;
    Device device;
    device.Segment = static_cast<uint16_t>(segment);
    device.Position = static_cast<uint16_t>(position);
    device.Inputs = static_cast<uint16_t>(inputs);
    device.Outputs = static_cast<uint16_t>(outputs);
    device.InputValues.assign(inputs, 0);
    device.OutputValues.assign(outputs, -1);
    devices.push_back(device);
  }
  return true;
}

std::string RunFolder() {
  const char* dir = std::getenv("HALCYRA_RUN_DIR");
  return dir != nullptr && *dir != '\0' ? dir : "/run/halcyra";
}

// One hook command under the lock.
std::string Command(Controller& c, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "state") {
    unsigned state = 0, diag = c.Diagnostic;
    if (!(words >> state)) return "error";
    words >> diag;
    c.BusState = static_cast<uint16_t>(state);
    c.Diagnostic = static_cast<uint16_t>(diag);
    return "ok";
  }
  size_t device = 0;
  size_t point = 0;
  if (!(words >> device >> point) || device < 1 || device > c.Devices.size()) return "error";
  Device& d = c.Devices[device - 1];
  if (verb == "in") {
    int value = 0;
    if (!(words >> value) || point >= d.InputValues.size()) return "error";
    d.InputValues[point] = value != 0 ? 1 : 0;
    return "ok";
  }
  if (verb == "out") {
    if (point >= d.OutputValues.size()) return "error";
    return d.OutputValues[point] < 0 ? "-" : std::to_string(d.OutputValues[point]);
  }
  return "error";
}

void Serve(Controller* c) {
  while (!c->Stop.load()) {
    pollfd item{c->Listener, POLLIN, 0};
    if (poll(&item, 1, 50) <= 0) continue;
    const int peer = accept(c->Listener, nullptr, nullptr);
    if (peer < 0) continue;
    std::string pending;
    char buffer[256];
    while (!c->Stop.load()) {
      pollfd in{peer, POLLIN, 0};
      const int ready = poll(&in, 1, 50);
      if (ready == 0) continue;
      const ssize_t n = ready > 0 ? read(peer, buffer, sizeof buffer) : -1;
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        std::string answer;
        {
          std::lock_guard<std::mutex> guard(g_lock);
          answer = Command(*c, pending.substr(0, end)) + "\n";
        }
        pending.erase(0, end + 1);
        if (write(peer, answer.data(), answer.size()) < 0) break;
      }
    }
    close(peer);
  }
}

void StartHook(Controller& c, uint16_t id) {
  const std::string folder = RunFolder();
  mkdir(folder.c_str(), 0700);
  c.SocketPath = folder + "/G4hliw32-" + std::to_string(id) + ".sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (c.SocketPath.size() >= sizeof address.sun_path) return;
  std::strcpy(address.sun_path, c.SocketPath.c_str());
  unlink(c.SocketPath.c_str());
  c.Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (c.Listener < 0) return;
  if (bind(c.Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(c.Listener, 4) != 0) {
    close(c.Listener);
    c.Listener = -1;
    return;
  }
  chmod(c.SocketPath.c_str(), 0600);
  c.Hook = std::thread(Serve, &c);
}

void StopHook(Controller& c) {
  c.Stop.store(true);
  if (c.Hook.joinable()) c.Hook.join();
  if (c.Listener >= 0) {
    close(c.Listener);
    unlink(c.SocketPath.c_str());
  }
}

Controller* Find(uint16_t id) {
  auto it = g_controllers.find(id);
  return it == g_controllers.end() ? nullptr : it->second.get();
}

void UpdateStatus(Controller& c) {
  if (c.Status == nullptr) return;
  c.Status->BusState = c.BusState;
  c.Status->Diagnostic = c.Diagnostic;
}

}  // namespace

IBS_EXPORT uint16_t IBS_HLI_Init(uint16_t controller, TIbsStatusBlock* status, uint16_t) {
  if (status == nullptr) return kErrController;
  auto c = std::make_unique<Controller>();
  if (!ReadBus(c->Devices)) return kErrNoBus;
  c->Status = status;
  std::memset(status, 0, sizeof *status);
  Controller* raw = c.get();
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (Find(controller) != nullptr) return kErrController;
    g_controllers[controller] = std::move(c);
  }
  StartHook(*raw, controller);
  return kOk;
}

IBS_EXPORT uint16_t IBS_HLI_GetControllerInfo(uint16_t controller, TIbsControllerInfo* info) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (Find(controller) == nullptr || info == nullptr) return kErrController;
  std::memset(info, 0, sizeof *info);
  info->Words[0] = controller;
  return kOk;
}

IBS_EXPORT uint16_t IBS_HLI_GetBusInfo(uint16_t controller, TIbsBusInfo* info) {
  std::lock_guard<std::mutex> guard(g_lock);
  Controller* c = Find(controller);
  if (c == nullptr || info == nullptr) return kErrController;
  std::memset(info, 0, sizeof *info);
  info->DeviceCount = static_cast<uint16_t>(c->Devices.size());
  return kOk;
}

IBS_EXPORT uint16_t IBS_HLI_GetDeviceInfo(uint16_t controller, uint16_t device, TIbsDeviceInfo* info) {
  std::lock_guard<std::mutex> guard(g_lock);
  Controller* c = Find(controller);
  if (c == nullptr || info == nullptr) return kErrController;
  if (device < 1 || device > c->Devices.size()) return kErrDevice;
  const Device& d = c->Devices[device - 1];
  std::memset(info, 0, sizeof *info);
  info->Words[0] = d.Position;
  info->Words[7] = d.Inputs;
  info->Words[8] = d.Outputs;
  return kOk;
}

IBS_EXPORT uint16_t IBS_HLI_RegisterPDO_BOOL(uint16_t controller, uint16_t direction, uint16_t device_position,
                                             uint16_t segment, uint16_t byte_offset, uint16_t bit_position,
                                             uint16_t* value, uint16_t* change) {
  std::lock_guard<std::mutex> guard(g_lock);
  Controller* c = Find(controller);
  if (c == nullptr) return kErrController;
  if (value == nullptr || direction > 1 || (byte_offset != 0 && byte_offset != 2) || bit_position > 15)
    return kErrAddress;
  const uint16_t point = static_cast<uint16_t>(byte_offset * 8 + bit_position);
  for (size_t i = 0; i < c->Devices.size(); ++i) {
    const Device& d = c->Devices[i];
    if (d.Segment != segment + 1 || d.Position != device_position) continue;
    if (point >= (direction == 0 ? d.Inputs : d.Outputs)) return kErrAddress;
    // An input reports a change only against its value at registration.
    const uint16_t now = direction == 0 ? d.InputValues[point] : 0;
    (direction == 0 ? c->Inputs : c->Outputs).push_back(Binding{value, change, i, point, now});
    return kOk;
  }
  return kErrAddress;
}

IBS_EXPORT uint16_t IBS_HLI_StartBus(uint16_t controller) {
  std::lock_guard<std::mutex> guard(g_lock);
  Controller* c = Find(controller);
  if (c == nullptr) return kErrController;
  c->Started = true;
  c->BusState = kIbsBusRunning;
  UpdateStatus(*c);
  return kOk;
}

IBS_EXPORT uint16_t IBS_HLI_PD_In(uint16_t controller) {
  std::lock_guard<std::mutex> guard(g_lock);
  Controller* c = Find(controller);
  if (c == nullptr) return kErrController;
  if (!c->Started || c->BusState != kIbsBusRunning) return kErrState;
  for (Binding& b : c->Inputs) {
    const uint16_t now = c->Devices[b.Device].InputValues[b.Point];
    *b.Value = now;
    if (b.Change != nullptr && now != b.Last) *b.Change = 1;
    b.Last = now;
  }
  return kOk;
}

IBS_EXPORT uint16_t IBS_HLI_PD_Out(uint16_t controller) {
  std::lock_guard<std::mutex> guard(g_lock);
  Controller* c = Find(controller);
  if (c == nullptr) return kErrController;
  for (const Binding& b : c->Outputs) c->Devices[b.Device].OutputValues[b.Point] = *b.Value != 0 ? 1 : 0;
  return kOk;
}

IBS_EXPORT uint16_t IBS_HLI_Process(uint16_t controller) {
  std::lock_guard<std::mutex> guard(g_lock);
  Controller* c = Find(controller);
  if (c == nullptr) return kErrController;
  UpdateStatus(*c);
  return kOk;
}

IBS_EXPORT uint16_t IBS_HLI_Exit(uint16_t controller) {
  std::unique_ptr<Controller> c;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_controllers.find(controller);
    if (it == g_controllers.end()) return kErrController;
    c = std::move(it->second);
    g_controllers.erase(it);
  }
  StopHook(*c);
  return kOk;
}
