// The field-bus driver fed the bus library's answers: the library of this
// target (libG4hliw32.so beside it, loaded by the driver as the real one)
// asks FuzzIbsAnswer for each call's result code and record. The driver runs
// its worker thread's steps directly: the bus's setup (library, controller,
// registration of the inputs and outputs, start), then a poll cycle per
// command byte until the input ends, with the output, blink and rescan
// requests the server's messages make in between.
//
// Input: the setup (4 bytes), the bus's devices, then the answers' stream.
//   [0] inputs (count % 33)  [1] outputs (low 3 bits count, high bits start states)
//   [2] input types          [3] layout: bit 0 every second local id, bit 1 both
//                                segments number 1, bit 2 segment 2 from the ninth
//   [4] devices d (% 17), then d * 3 words: position, input points, output points
//   then per call a code byte (>= 0xF0: error 0x0Axx), followed by: Init and
//   Process two status words, BusInfo the device count, PD_In a byte per
//   registered input (bit 0 value, bit 1 changed); between the cycles a
//   command byte (0x80 set output, 0xA0 blink with two more bytes, 0xC0 rescan).
// When the input ends every call succeeds with empty records.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/tests/test_support.h"
#include "fuzz/ibs_answers.h"
#include "fuzz/io_link.h"
#include "io/phoenix_bus.h"
#include "setupmodel/phoenix_interface.h"

namespace {

class Stream {
 public:
  void Reset(const uint8_t* data, size_t size) {
    m_data = data;
    m_size = size;
  }
  bool Empty() const { return m_size == 0; }
  uint8_t Byte() {
    if (m_size == 0) return 0;
    --m_size;
    return *m_data++;
  }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }

 private:
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

struct Device {
  uint16_t Position;
  uint16_t InputPoints;
  uint16_t OutputPoints;
};

Stream g_stream;
std::vector<Device> g_devices;

class Driven : public CPhoenix_Bus {
 public:
  using CPhoenix_Bus::CPhoenix_Bus;
  using CPhoenix_Bus::Handle;
  using CPhoenix_Bus::StartBus;
};

// A list keeps what it takes; a refused contact is released.
template <class List, class Entry>
void Add(List& list, Entry* entry) {
  if (!list.Add(entry)) entry->Release();
}

CPhoenixInterface* MakeSetup(const uint8_t* head) {
  auto* setup = new CPhoenixInterface(nullptr, 6006, "Bus", "", "");
  const int32_t inputs = head[0] % 33;
  const int32_t outputs = head[1] & 7;
  const int32_t spread = (head[3] & 1) != 0 ? 2 : 1;
  int32_t global = 0;
  CPhoenixSegment* segments[2];
  for (int32_t s = 0; s < 2; ++s) {
    segments[s] = new CPhoenixSegment(setup);
    segments[s]->SetSegmentNr((head[3] & 2) != 0 ? 1 : s + 1);
    segments[s]->Enabled = true;
  }
  for (int32_t n = 0; n < inputs; ++n) {
    const bool second = (head[3] & 4) != 0 && n >= 8;
    const int32_t id = 1 + n * spread;
    const auto type = static_cast<int16_t>((head[2] >> (n % 4 * 2)) & 3);
    ++global;
    Add(segments[second ? 1 : 0]->Inputs,
        new TInputContact(setup, id, global, "I" + std::to_string(global), "", true, n % 2 == 0, n % 3 == 0, type));
  }
  for (int32_t n = 0; n < outputs; ++n) {
    // 1 unchanged, 2 off, 3 on, 4 blinking, 5 none of them.
    const auto state = static_cast<int16_t>(1 + ((head[1] >> 3) + n) % 5);
    ++global;
    Add(segments[0]->Outputs,
        new TOutputContact(setup, n + 1, global, "O" + std::to_string(global), "", true, 100 * n, 300, state));
  }
  setup->Segments().Add(segments[0]);
  setup->Segments().Add(segments[1]);
  return setup;
}

}  // namespace

extern "C" uint16_t FuzzIbsAnswer(IbsCall call, uint16_t argument, void* record, size_t size) {
  const uint8_t selector = g_stream.Byte();
  const uint16_t code = selector >= 0xF0 ? static_cast<uint16_t>(0x0A00 | (selector & 0x0F)) : 0;
  if (record != nullptr) std::memset(record, 0, size);
  switch (call) {
    case IbsCall::Init:
    case IbsCall::Process: {
      auto* status = static_cast<TIbsStatusBlock*>(record);
      status->BusState = g_stream.Word();
      status->Diagnostic = g_stream.Word();
      break;
    }
    case IbsCall::BusInfo:
      static_cast<TIbsBusInfo*>(record)->DeviceCount = g_stream.Word();
      break;
    case IbsCall::DeviceInfo:
      if (argument >= 1 && argument <= g_devices.size()) {
        const Device& device = g_devices[argument - 1];
        auto* info = static_cast<TIbsDeviceInfo*>(record);
        info->Words[0] = device.Position;
        info->Words[7] = device.InputPoints;
        info->Words[8] = device.OutputPoints;
      }
      break;
    case IbsCall::ProcessDataIn:
      for (size_t n = 0; n < size; ++n) static_cast<uint8_t*>(record)[n] = g_stream.Byte();
      break;
    default:
      break;
  }
  return code;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_io::Link link;
  if (size < 5) return 0;
  // The bus library beside the executable; the controller id's default.
  static const bool once = [] {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0) std::abort();
    self.resize(static_cast<size_t>(length));
    setenv("HALCYRA_LIB_DIR", self.substr(0, self.rfind('/') + 1).c_str(), 1);
    static const std::string registry = test_support::ProcessFolder("halcyra-interbus-fuzz");
    if (registry.empty()) std::abort();
    setenv("HALCYRA_REGISTRY", registry.c_str(), 1);
    return true;
  }();
  (void)once;
  const size_t device_count = data[4] % 17;
  size_t used = 5;
  g_devices.clear();
  for (size_t n = 0; n < device_count && used + 6 <= size; ++n, used += 6) {
    const uint8_t* d = data + used;
    g_devices.push_back({static_cast<uint16_t>(d[0] | d[1] << 8), static_cast<uint16_t>(d[2] | d[3] << 8),
                         static_cast<uint16_t>(d[4] | d[5] << 8)});
  }
  g_stream.Reset(data + used, size - used);

  CPhoenixInterface* setup = MakeSetup(data);
  auto* driver = new Driven(*setup, &link);
  driver->StartBus();
  for (int cycle = 0; cycle < 64 && !g_stream.Empty(); ++cycle) {
    const uint8_t command = g_stream.Byte();
    const int32_t segment = 1 + (command >> 4 & 1);
    const int32_t local_id = 1 + (command & 7);
    if (command >= 0xC0) {
      driver->ReportRescan();
    } else if (command >= 0xA0) {
      const int32_t period = g_stream.Byte() * 10 - 100;
      const int32_t on_time = g_stream.Byte() * 10 - 50;
      driver->SetOutputBlinkRegister(segment, local_id, period, on_time);
    } else if (command >= 0x80) {
      driver->SetOutput(segment, local_id, command >> 3 & 1);
    }
    driver->Handle();
  }
  // The two references of a driver that was made but not started.
  driver->Release();
  driver->Release();
  setup->ReleaseReferences();
  setup->Release();
  return 0;
}
