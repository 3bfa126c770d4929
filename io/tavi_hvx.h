// CTaviHVX: a keyboard and matrix of the HVX family (interface type 3). It
// speaks the fixed-width keyboard dialect with global numbers (actions both
// ways), reads the 6-byte contact frames of PC Lumicrest units and time
// telegrams, answers the time and "AZ?" queries, and paces its commands by
// their echoes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "io/keyboard_driver.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

class CTaviHVX : public CKeyboardDriver {
 public:
  static constexpr int32_t kMaxEchoWaits = 20;
  static constexpr size_t kFrameSize = 6;

  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client);

  CTaviHVX(CTaviHVXInterface& setup, CTaviIOClientLink* client);

  const char* GetTypeName() const override { return "CTaviHVX"; }
  const char* InterfaceClassName() const override { return "CTaviHVX"; }

  void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) override;
  int32_t HandleReceivedData(char* bytes, int32_t count) override;
  // The offset behind the last frame (0 for none).
  int32_t ParseLumicrestFrames(const char* bytes, int32_t count);
  void SendCommand(const std::string& text);

 protected:
  ~CTaviHVX() override;
  void HandleLine(const std::string& line) override;
  bool ParseOwnLine(const std::string& line) override;
  bool InitRequest(bool leading) override;
  bool KnowsIlluminatorLines() const override { return false; }

 private:
  void ParseTimeTelegram(const std::string& line);
  void AnswerSelf(TaviAPI_Namespace::CTaviMessage* message);
  void SendRawBytes(const std::string& raw);

  int32_t m_offset = 0;
  std::atomic<int32_t> m_waitCount{0};
  bool m_lumicrestSeen = false;
};
