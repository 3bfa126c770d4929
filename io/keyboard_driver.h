// CKeyboardDriver: the part that the MDask and HVX keyboard drivers share: line
// splitting, the fixed-width and comma-separated grammars, the cameras whose
// movement was started from the keyboard, and the store of the last command
// for recognising its echo.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "compat/event.h"
#include "io/keyboard_messages.h"
#include "io/serial_driver.h"

class CKeyboardDriver : public CSerialDriver {
 public:
  // The echo store keeps this many leading bytes of a command.
  static constexpr size_t kEchoStoreSize = 99;
  static constexpr int32_t kEchoWindowMs = 500;
  static constexpr int kEchoWaitMs = 100;

  // as_action: the driver sends actions (global numbers), else activities.
  CKeyboardDriver(const TComPortParams& params, int32_t read_limit, CTaviIOClientLink* client, int64_t interface_id,
                  bool as_action);

  int32_t HandleReceivedData(char* bytes, int32_t count) override;
  // The fixed-width and the comma-separated grammar for one line (without its end).
  void ParseFixedLine(const std::string& line);
  void ParseCommaLine(const std::string& line);

 protected:
  ~CKeyboardDriver() override = default;

  // One line without its line end.
  virtual void HandleLine(const std::string& line) = 0;
  // A line that only this keyboard knows; true when it was handled.
  virtual bool ParseOwnLine(const std::string&) { return false; }
  // "KP?" (leading: behind another character) or "CP?"; false: not a request here.
  virtual bool InitRequest(bool leading) = 0;
  virtual bool IgnoreTourCommands() const { return false; }
  virtual bool KnowsIlluminatorLines() const { return true; }
  virtual bool SupportsCycles() const { return false; }

  // Splits from `from` on; the count consumed from the front of the data.
  int32_t SplitLines(char* bytes, int32_t from, int32_t count);
  // Builds and sends the message of the command.
  void Emit(const TKeyInput& input);
  // Stops every camera still moving: the stop goes to the keyboard, then to the server.
  void StopMovements();
  void LogUnknown(const std::string& line);
  // The escape-decoded raw data (at most limit bytes) up to its first zero byte.
  static std::string DecodedUpToZero(const std::string& raw, size_t limit);

  // The echo store, guarded by the echo lock.
  void StoreLastCommand(const std::string& command);
  bool IsEchoOfLastCommand(const std::string& line);
  std::mutex& EchoLock() { return m_echoLock; }
  compat::Event& EchoEvent() { return m_echoEvent; }
  std::atomic<uint32_t> m_lastSendTime{0};

 private:
  enum Movement { kNone, kFocus, kIris, kPan, kTilt };
  void ParseCamera(const std::string& line, size_t at, int32_t camera, bool comma);
  void EmitCamera(int32_t type, int32_t camera, int32_t value, Movement movement, bool enter);
  void EmitRange(int32_t type, int32_t first, int32_t last, int32_t cycle);

  bool m_asAction;
  std::mutex m_echoLock;
  compat::Event m_echoEvent{compat::EventReset::kManual, true};
  std::string m_lastCommand;
  std::set<int32_t> m_moving[5];
};
