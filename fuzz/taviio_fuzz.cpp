// The device lines of TaviIO's serial drivers as the serial thread delivers
// them: the input's first byte picks the driver (TaviCom text, BrillaxIII
// matrix, MDask keyboard, HVX keyboard and matrix, QL-40 video sensor, the
// QLT sensor's measurement answer, the raw text device's outgoing text with
// its escapes and Arabic transcoding), the second the size of the reads; the
// rest arrives in reads of that size and goes through the driver's parser,
// which keeps what it did not consume for the next read. The port is not opened: what a driver writes back fails and
// is reported as a lost interface. Messages for the server are taken by a
// client link that answers no query.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/io_link.h"
#include "io/arabic_text.h"
#include "io/driver_support.h"
#include "io/mdask.h"
#include "io/ql40.h"
#include "io/rk4_port.h"
#include "io/tavi_hvx.h"
#include "io/tavi_qlt.h"
#include "io/tavicom.h"
#include "setupmodel/device_interfaces.h"

namespace {

template <class Driver, class Setup>
class Fed : public Driver {
 public:
  Fed(Setup& setup, CTaviIOClientLink* client) : Driver(setup, client) {}

  // Reads of at most `chunk` bytes, as the serial thread's loop makes them.
  void Feed(const uint8_t* data, size_t size, int32_t chunk) {
    while (size > 0) {
      int32_t count = this->NextReadSize();
      if (count > chunk) count = chunk;
      if (static_cast<size_t>(count) > size) count = static_cast<int32_t>(size);
      std::memcpy(this->Buffer() + this->Fill(), data, static_cast<size_t>(count));
      this->Deliver(count);
      data += count;
      size -= static_cast<size_t>(count);
    }
  }
};

template <class Driver, class Setup>
void Run(const uint8_t* data, size_t size, int32_t chunk) {
  static fuzz_io::Link link;
  auto* setup = new Setup(nullptr, 7, "Driver", "", "");
  auto* driver = new Fed<Driver, Setup>(*setup, &link);
  driver->Feed(data, size, chunk);
  // The two references of a driver that was made but not started.
  driver->Release();
  driver->Release();
  setup->Release();
}

// The QLT answer as CTaviQLT::Attempt reads it: at most kAnswerSize bytes
// held, scanned after every read until a value or a failure.
void RunQlt(const uint8_t* data, size_t size, int32_t chunk) {
  char answer[CTaviQLT::kAnswerSize];
  int32_t held = 0;
  int32_t scan = 0;
  int32_t value = 0;
  int32_t state = 0;
  while (CTaviQLT::ScanAnswer(answer, held, scan, value, state) == CTaviQLT::AnswerScan::NeedMore) {
    int32_t count = CTaviQLT::kAnswerSize - held;
    if (count > chunk) count = chunk;
    if (static_cast<size_t>(count) > size) count = static_cast<int32_t>(size);
    if (count <= 0) return;
    std::memcpy(answer + held, data, static_cast<size_t>(count));
    held += count;
    data += count;
    size -= static_cast<size_t>(count);
  }
}

// The raw device's frame text: escapes decoded, then transcoded in the mode
// and line length of the setting (chunk picks both).
void RunRaw(const uint8_t* data, size_t size, int32_t chunk) {
  const std::string text = DecodedBytes(std::string(reinterpret_cast<const char*>(data), size));
  TParseArabic arabic;
  arabic.Prepare(chunk % 4, chunk / 4);
  arabic.Transcode(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t chunk = 1 + data[1] % 64;
  switch (data[0] % 7) {
    case 0:
      Run<CTaviCom, CTaviComInterface>(data + 2, size - 2, chunk);
      break;
    case 1:
      Run<CRk4Port, CBrillaxIIIInterface>(data + 2, size - 2, chunk);
      break;
    case 2:
      Run<CMDask, CTaviTelInterface>(data + 2, size - 2, chunk);
      break;
    case 3:
      Run<CTaviHVX, CTaviHVXInterface>(data + 2, size - 2, chunk);
      break;
    case 4:
      Run<CQL40, CQL40Interface>(data + 2, size - 2, chunk);
      break;
    case 5:
      RunQlt(data + 2, size - 2, chunk);
      break;
    default:
      RunRaw(data + 2, size - 2, chunk);
      break;
  }
  return 0;
}
