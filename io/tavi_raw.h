// CTaviRaw: a send-only text device (type 7): free text from the server framed
// by a preamble and a postamble, an optional checksum byte, and an optional
// Arabic transcoding for Arabic character displays.
#pragma once

#include <string>

#include "io/arabic_text.h"
#include "io/serial_driver.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

class CTaviRaw : public CSerialDriver {
 public:
  static constexpr size_t kAmbleSize = 16;

  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client);

  CTaviRaw(CRAWDeviceInterface& setup, CTaviIOClientLink* client);

  const char* GetTypeName() const override { return "CTaviRaw"; }
  const char* InterfaceClassName() const override { return "CTaviRaw"; }

  void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) override;
  int32_t HandleReceivedData(char*, int32_t) override { return 0; }

  // The bytes sent for a text.
  std::string BuildFrame(const std::string& text);

 protected:
  ~CTaviRaw() override;

 private:
  std::string m_preamble;
  std::string m_postamble;
  bool m_checksum;
  TParseArabic m_arabic;
  bool m_arabicOn = false;
};
