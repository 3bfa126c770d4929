// TUDPWaitThread ("SVR: UDP"): receives the telegrams on the UDP port, one
// datagram at a time, and answers or acts on them: the alive telegrams of the
// redundancy group, the server information request, and the authorised
// requests to disconnect a user or to name the master server. It reports its
// state in the listen status table (2 started, 3 waiting, 5 handling, 4
// stopped on request, 6 ended by an error).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/socket_list_thread.h"

class CIPConnection;
class CQSMIIBuf;
class CWaitThreadEntry;
class TaviServerGlobalVarsRef;

// A datagram source an answer may go to: not 0.0.0.0, 255.255.255.255, a
// multicast address or a directed broadcast address of a local interface.
bool IsUnicastSource(uint32_t address);

class TUDPWaitThread : public CSocketListThread {
 public:
  // Started at once; the caller holds one reference (Release it after the end).
  TUDPWaitThread(int32_t port, TaviServerGlobalVarsRef& globals, CWaitThreadEntry& entry);
  const char* GetTypeName() const override { return "TUDPWaitThread"; }

  // The port bound (useful with port 0), 0 until bound.
  int32_t GetBoundPort() const { return m_boundPort.load(); }
  // Information requests whose notification of the clients was left out
  // because one ran less than a second before.
  int32_t GetSkippedNotifications() const { return m_skippedNotifications.load(); }
  // Datagrams dropped because no telegram could be taken from them.
  int32_t GetDroppedDatagrams() const { return m_droppedDatagrams.load(); }

 protected:
  void Execute() override;
  void OnTerminate() override;

 private:
  // Waits for a datagram or the stop; true when one is ready.
  bool WaitForDatagram(int fd);
  void HandleTelegram(CIPConnection& receiver, CIPConnection& sender);
  void HandleServerAlive(CQSMIIBuf& buffer);
  void HandleGetServerInfo(CQSMIIBuf& buffer, uint32_t from, const char* from_text, CIPConnection& sender);
  void HandleDisconnectUser(CQSMIIBuf& buffer);
  void HandleSetMasterServer(CQSMIIBuf& buffer);
  // Counts a dropped datagram and logs the count.
  void CountDropped(CIPConnection& receiver);
  // False when a notification ran less than a second ago (counted).
  bool MayNotifyClients();

  int32_t m_port;
  TaviServerGlobalVarsRef& m_globals;
  CWaitThreadEntry& m_entry;
  std::atomic<int32_t> m_boundPort{0};
  std::atomic<int32_t> m_skippedNotifications{0};
  std::atomic<int32_t> m_droppedDatagrams{0};
  bool m_notified = false;
  uint64_t m_lastNotification = 0;
};
