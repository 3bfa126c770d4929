// CRk4Port: the BrillaxIII video matrix (interface type 9). Switching, text,
// contact, time and reset commands become the matrix's ASCII lines; its reply
// lines become contact, history and sync activities. With a sync output set,
// the boards are found at start-up and CSyncSignalTest supervises the inputs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/time_stamp.h"
#include "compat/event.h"
#include "io/rk4_boards.h"
#include "io/serial_driver.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/video_resource.h"

struct TRK6InputContact {
  int32_t OperationType = 0;
  std::atomic<int32_t> Level{1};
};

class CRk4Port : public CSerialDriver {
 public:
  static constexpr int32_t kSyncAnswerSize = 1000;

  static TInterfaceThread* Create(CKC0_SO_Interface* setup, CTaviIOClientLink* client);

  CRk4Port(CBrillaxIIIInterface& setup, CTaviIOClientLink* client);

  const char* GetTypeName() const override { return "CRk4Port"; }
  const char* InterfaceClassName() const override { return "CRk4Port"; }

  void HandleServerMessage(TaviAPI_Namespace::CTaviMessage* message) override;
  int32_t HandleReceivedData(char* bytes, int32_t count) override;

  void Rescan();
  void ReportAllInputs();
  void SetInputLevel(int32_t contact, int32_t level);
  void HandleHistoryEntry(int32_t contact, int32_t level, int32_t time);
  // One reply line (up to its line feed) into buffer (size + 1 bytes); -1 on failure.
  int32_t ReceiveLine(char* buffer, int32_t size, bool silent);
  bool DetectBoard(CRk4Motherboard& board, int32_t sync_output, int32_t number);

  // Sends a command line; false when the port failed.
  bool SendText(const std::string& text);

  // What the sync-signal thread uses.
  int32_t SyncOutput() const { return m_syncOutput; }
  int32_t SyncTestTime() const { return m_syncTestTime; }
  bool HasInputContacts() const { return !m_inputs.empty(); }
  compat::Event& InputQueryEvent() { return m_inputQueryEvent; }
  compat::Event& SyncAnswerEvent() { return m_syncAnswerEvent; }
  compat::Event& HistoryEvent() { return m_historyEvent; }
  // The stored sync answer line.
  std::string SyncAnswer();
  std::atomic<bool>& TestChannelLost() { return m_testChannelLost; }
  std::atomic<int32_t>& HistoryState() { return m_historyState; }
  std::atomic<int32_t>& HistoryCount() { return m_historyCount; }
  CRk4MotherboardList& Boards() { return m_boards; }

 protected:
  ~CRk4Port() override;
  void OnThreadStart() override;

 private:
  void SendCommand(const std::string& command);
  void SendRawData(const std::string& raw);
  void HandleReplyLine(const char* line, int32_t length);
  void StoreSyncAnswer(const char* line, int32_t length);
  void TakeHistoryReference(int32_t device_time);
  void DetectBoards();
  // The command for an activity of the matrix's table; empty for none.
  std::string ActivityCommand(TaviAPI_Namespace::CActivity& activity);
  std::string TextClearCommand(int32_t output);

  std::map<uint32_t, uint32_t> m_textLengths;
  std::map<int32_t, TRK6InputContact> m_inputs;
  compat::Event m_inputQueryEvent{compat::EventReset::kManual};
  CRk4MotherboardList m_boards;
  compat::Event m_syncAnswerEvent{compat::EventReset::kManual};
  std::mutex m_syncLock;
  std::string m_syncAnswer;
  CBrillaxIIIInterface& m_setup;
  int32_t m_syncOutput;
  int32_t m_syncTestTime;
  std::vector<TRk4VideoInput> m_videoInputs;
  // Set once by the serial thread before the send thread may use it.
  std::atomic<CSyncSignalTest*> m_syncTest{nullptr};
  std::atomic<bool> m_testChannelLost{false};
  std::atomic<int32_t> m_historyState{0};
  std::atomic<int32_t> m_historyCount{0};
  compat::Event m_historyEvent{compat::EventReset::kManual};
  std::atomic<uint32_t> m_referenceTick{0};
  std::atomic<int32_t> m_referenceDeviceTime{0};
  std::atomic<TQsmNativeDateTime> m_referenceLocalTime;
};
