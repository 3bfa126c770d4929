// CMDask: the TaviTel interface (type 5), an operator keyboard of the MDask
// family. Its lines become activities with the keyboard's local numbers; the
// server's messages to the interface become keyboard command lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/time_stamp.h"
#include "io/keyboard_driver.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

class CMDask : public CKeyboardDriver {
 public:
  static constexpr int32_t kReadLimit = 15;
  static constexpr int64_t kRequestIntervalMs = 5000;
  // A mirrored line with its CR LF and zero fits this buffer.
  static constexpr size_t kMirrorSize = 1024;

  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client);

  CMDask(CTaviTelInterface& setup, CTaviIOClientLink* client);

  const char* GetTypeName() const override { return "CMDask"; }
  const char* InterfaceClassName() const override { return "CMDask"; }

  void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) override;
  // Writes one command to the keyboard, with the echo bookkeeping when on.
  void SendCommand(const std::string& text);
  bool IsEcho(const std::string& line);

  // The process-wide switches, read at every construction.
  static void ReadSettings();
  static bool IgnoreTours() { return s_ignoreTourCommands.load(); }
  static bool Kdt() { return s_kdt.load(); }
  static bool KdtSupportsCycles() { return s_kdtSupportsCycles.load(); }

 protected:
  ~CMDask() override;
  void OnThreadStart() override;
  void HandleLine(const std::string& line) override;
  bool InitRequest(bool leading) override;
  bool IgnoreTourCommands() const override { return IgnoreTours(); }
  bool SupportsCycles() const override { return KdtSupportsCycles(); }

 private:
  void SendRequest();
  void MirrorLine(const std::string& line);
  void InitialAssignments(const std::string& sequence);
  void SendRawText(const std::string& raw, size_t limit);

  bool m_protocol1;
  bool m_echoSuppression;
  TQsmNativeDateTime m_lastRequestTime;

  static std::atomic<bool> s_ignoreTourCommands;
  static std::atomic<bool> s_kdt;
  static std::atomic<bool> s_kdtSupportsCycles;
};
