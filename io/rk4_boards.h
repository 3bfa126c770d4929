// The boards of the BrillaxIII matrix and the thread that reads their sync
// vectors, reports lost and returned sync signals and polls the matrix's input
// contacts and stored contact history.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/thread.h"

class CRk4Port;

// 128 bits; bit n is bit 7 - (n mod 8) of byte n div 8.
struct TSyncVector {
  std::array<uint8_t, 16> Bytes{};

  bool Test(int32_t n) const { return (Bytes[static_cast<size_t>(n / 8)] & (0x80 >> (n % 8))) != 0; }
  void Set(int32_t n) { Bytes[static_cast<size_t>(n / 8)] |= static_cast<uint8_t>(0x80 >> (n % 8)); }
  void Clear(int32_t n) { Bytes[static_cast<size_t>(n / 8)] &= static_cast<uint8_t>(~(0x80 >> (n % 8))); }
  bool IsZero() const;
  TSyncVector operator&(const TSyncVector& other) const;
  bool operator==(const TSyncVector& other) const = default;
  // Two hex characters per byte, byte 0 first; missing or foreign characters count 0.
  static TSyncVector FromText(const char* text);
};

// What the boards take of one configured video input.
struct TRk4VideoInput {
  int32_t LocalID = 0;
  bool Enabled = false;
  bool SyncDetection = false;
  bool ReactionRescann = false;
  bool ReactionSetup = false;
};

class CRk4Motherboard {
 public:
  explicit CRk4Motherboard(CRk4Port* port) : m_port(port) {}

  // Builds the masks of the inputs from position on that lie on this board;
  // position moves past them.
  void Calculate(const std::vector<TRk4VideoInput>& inputs, size_t& position);
  // One reading of the board's sync vector, masked with the test mask.
  TSyncVector GetActualVector();
  void SyncOk(int32_t n);
  void SyncFailure(int32_t n);

  int32_t Type = 255;
  int32_t FirstVideoInput = 0;
  int32_t NrVideoInputs = 0;
  int32_t FirstVideoOutput = 0;
  int32_t NrVideoOutputs = 0;
  int32_t VersionMajor = 0;
  int32_t VersionMinor = 0;
  int32_t BoardNumber = 0;
  TSyncVector TestMask;
  TSyncVector Actual;
  TSyncVector Reported;
  TSyncVector RescanMask;
  TSyncVector SetupMask;
  std::array<TSyncVector, 3> History{};
  int32_t HistoryIndex = 0;
  std::string Query;
  std::string SyncText;

 private:
  CRk4Port* m_port;
};

// Owns its boards, kept in detection order.
class CRk4MotherboardList {
 public:
  CRk4MotherboardList() = default;
  ~CRk4MotherboardList();
  CRk4MotherboardList(const CRk4MotherboardList&) = delete;
  CRk4MotherboardList& operator=(const CRk4MotherboardList&) = delete;

  void Add(CRk4Motherboard* board);
  void Restart();
  // After a restart the first board, else the next; none at the end of the walk.
  CRk4Motherboard* Next();
  bool IsEmpty();
  int32_t Count();

 private:
  std::mutex m_lock;
  std::vector<CRk4Motherboard*> m_boards;
  size_t m_position = 0;
  bool m_restart = false;
};

class CSyncSignalTest : public CThread {
 public:
  CSyncSignalTest(CRk4Port* port, CRk4MotherboardList& boards);

  const char* GetTypeName() const override { return "CSyncSignalThread"; }
  void SetRescan() { m_rescan.store(true); }
  int32_t Interval() const { return m_interval; }

 protected:
  void Execute() override;
  void Exit() override;

 private:
  // False when a stop came.
  bool CheckBoard(CRk4Motherboard& board, bool first, bool rescan);
  void PollInputs();
  void PollHistory();
  // True when either stop event came within timeout_ms.
  bool WaitForStop(int timeout_ms);
  bool DriverStopping();

  CRk4Port* m_port;
  CRk4MotherboardList& m_boards;
  std::atomic<bool> m_rescan{false};
  int32_t m_interval;
};
