// The server's own identity as the UDP telegrams report it, and the three
// status lists of the information answer: the I/O clients of the setup, the
// newer platform's servers and the video recording servers, each entry with
// its connection state (1 connected, 0 not). One of each per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "server/udp/udp_telegrams.h"

class CServerServerSetup;

// Host name and session GUID (fixed for the run) and the own master flag,
// a single byte written by the master election and read without a lock.
class TUDPServerInformation {
 public:
  TUDPServerInformation(std::string host_name, const TUDPGuid& guid) : m_hostName(std::move(host_name)), m_guid(guid) {}

  const std::string& HostName() const { return m_hostName; }
  const TUDPGuid& Guid() const { return m_guid; }
  bool IsMaster() const { return m_master.load() != 0; }
  void SetMaster(bool master) { m_master.store(master ? 1 : 0); }

 private:
  const std::string m_hostName;
  const TUDPGuid m_guid;
  std::atomic<uint8_t> m_master{1};
};

// The process's identity (from the server identity of the session GUID
// request); the first call logs it.
TUDPServerInformation& GetUDPServerInformation();
// The own master flag; true while redundancy is not active.
bool IsMasterServer();

// A list of names with connection states under its own lock. Names compare
// without regard to case.
class TTaviUDPProtectedList {
 public:
  // The new entries in the given order; each keeps the state of an old entry
  // of the same name. A new name takes the state last set for it since the
  // previous rebuild (a connection made while the setup that names it was
  // being applied), else 0.
  void Rebuild(const std::vector<std::string>& names);
  // False for a name not listed; its state is kept for the next rebuild.
  bool SetState(const std::string& name, int32_t state);
  std::vector<CCMD_TaviUDPServerSpecialClientInfo> Copy() const;

 private:
  static CCMD_TaviUDPServerSpecialClientInfo* Find(std::vector<CCMD_TaviUDPServerSpecialClientInfo>& in,
                                                   const std::string& name);

  mutable std::mutex m_lock;
  std::vector<CCMD_TaviUDPServerSpecialClientInfo> m_entries;
  std::vector<CCMD_TaviUDPServerSpecialClientInfo> m_unlisted;
};

class TTaviUDPIOClientList : public TTaviUDPProtectedList {};
class TTaviUDPPlavikServerList : public TTaviUDPProtectedList {};
class TTaviUDPMrvServerList : public TTaviUDPProtectedList {};

TTaviUDPIOClientList& GetUDPIOClientList();
TTaviUDPPlavikServerList& GetUDPPlavikServerList();
TTaviUDPMrvServerList& GetUDPMrvServerList();

// The names each list takes from a setup: clients (kind 3) that are not
// virtual, and the enabled entries of the two server lists by alias.
std::vector<std::string> IOClientNames(CServerServerSetup& setup);
std::vector<std::string> PlavikServerNames(const CServerServerSetup& setup);
std::vector<std::string> MrvServerNames(const CServerServerSetup& setup);

// The setup was loaded or replaced: the three lists and the redundancy list
// follow it. The first call also makes the identity.
void RebuildUDPLists(CServerServerSetup& setup);

void SetIOClientConnected(const std::string& name);
void SetIOClientDisconnected(const std::string& name);
void SetMrvServerConnected(const std::string& name);
void SetMrvServerDisconnected(const std::string& name);
void SetPlavikServerConnected(const std::string& name);
void SetPlavikServerDisconnected(const std::string& name);
