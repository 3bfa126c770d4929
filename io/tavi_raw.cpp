#include "io/tavi_raw.h"

#include "base/debug_out.h"
#include "base/registry_values.h"
#include "io/driver_support.h"
#include "io/io_settings.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kColorStartStop = 3;

int32_t SettingOf(const std::string& name) {
  int32_t value = 0;
  if (!ReadRegistryDWord(SettingsRegistryKey().c_str(), name.c_str(), &value)) return 0;
  return value;
}

}  // namespace

TInterfaceThread* CTaviRaw::Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client) {
  return CSerialDriver::Create<CTaviRaw, CRAWDeviceInterface>(setup, client, "interface setup is no raw interface");
}

CTaviRaw::CTaviRaw(CRAWDeviceInterface& setup, CTaviIOClientLink* client)
    : CSerialDriver(setup.Port(), 0, client, setup.GetUserID()),
      m_preamble(setup.Preamble.substr(0, kAmbleSize)),
      m_postamble(setup.Postamble.substr(0, kAmbleSize)),
      m_checksum(setup.Checksum) {
  const std::string prefix = "TaviRAW" + std::to_string(static_cast<unsigned>(setup.Port().PortNr & 0xFF));
  const int32_t mode = SettingOf(prefix + "Arabic");
  if (mode != 0) {
    const int32_t length = SettingOf(prefix + "ArabicLength");
    m_arabic.Prepare(mode, length);
    m_arabicOn = true;
    DebugOutColor(kColorStartStop, "TaviRaw interface at port[%s]: arabic transcoding (%d, %d)\n", PortName().c_str(),
                  mode, length);
  }
  DebugOutColor(kColorStartStop, "TaviRaw interface at port[%s] started.\n", PortName().c_str());
}

CTaviRaw::~CTaviRaw() {
  DebugOutColor(kColorStartStop, "TaviRaw interface at port[%s] terminated.\n", PortName().c_str());
}

std::string CTaviRaw::BuildFrame(const std::string& text) {
  std::string frame = DecodedBytes(m_preamble) + DecodedBytes(text) + DecodedBytes(m_postamble);
  if (m_arabicOn) frame = m_arabic.Transcode(frame);
  if (m_checksum) {
    uint8_t sum = 0;
    for (size_t i = 1; i < frame.size(); ++i) sum ^= static_cast<uint8_t>(frame[i]);
    frame += static_cast<char>(sum);
  }
  return frame;
}

void CTaviRaw::HandleServerMessage(CTaviMessage* message) {
  const std::string* text = RawDataOf(message);
  if (text == nullptr) return;
  const std::string frame = BuildFrame(*text);
  SendData(frame.data(), static_cast<int32_t>(frame.size()));
}
