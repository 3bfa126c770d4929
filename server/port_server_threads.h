// The session threads of the three client ports: the user port (operator
// programs), the device port (device programs, which may also read their own
// part of the setup) and the setup port (one setup program at a time, which
// reads or writes the whole setup).
#pragma once

#include "server/server_thread.h"
#include "server/sub_objects.h"

class CUserPortServerThread final : public CServerThread {
 public:
  // Starts at once.
  CUserPortServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals);
  const char* GetClassName() const override { return "CUserPortServerThread"; }

 protected:
  int32_t GetRequiredRight() const override { return 0x1; }
  bool ProcessCommand(CInternetServer& connection, uint32_t command, bool request) override;
};

class CDevicePortServerThread final : public CServerThread {
 public:
  CDevicePortServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals);
  const char* GetClassName() const override { return "CDevicePortServerThread"; }

 protected:
  int32_t GetRequiredRight() const override { return 0x4; }
  bool ProcessCommand(CInternetServer& connection, uint32_t command, bool request) override;
  // The client's entry of the UDP status list shows it connected while the session runs.
  void BeforeMainLoop() override;
  // The entry shows it disconnected again; a leaving I/O client's tours and cycles end.
  void AfterMainLoop() override;

 private:
  bool ProcessThresholdValue(TaviAPI_Namespace::CTaviMessage* message);
  bool OpenFile(CInternetServer& connection);
};

class CSetupPortServerThread final : public CServerThread {
 public:
  CSetupPortServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals);
  const char* GetClassName() const override { return "CSetupPortServerThread"; }

 protected:
  int32_t GetRequiredRight() const override { return 0x2; }
  bool ProcessCommand(CInternetServer& connection, uint32_t command, bool request) override;
  // One setup session at a time: the first connect request takes the port's
  // slot, which the session gives back when it ends.
  bool CheckPortAdmission() override;
  int EndThread(int result) override;

 private:
  bool OpenFile(CInternetServer& connection);
  void ReadSetup(CInternetServer& connection);
  void WriteSetup(CInternetServer& connection);
  // The received setup stored and put in force (kInForce) or why not.
  TSetupStore LoadSetupFile(int fd);

  bool m_holdsSlot = false;
};

// The alarm handler's lock: storing a setup takes it exclusively.
class CMultiLock;
CMultiLock& GetAlarmThreadLock();
// The store's alarm check (set at start, cleared by a refusal for active alarms).
bool GetSetupAlarmCheckFlag();
void SetSetupAlarmCheckFlag(bool value);
