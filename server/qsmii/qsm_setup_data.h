// What the link keeps of the setup for each Quasmere II server: its id, name,
// password and configured event types with their started flags.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CServerServerSetup;

struct QsmIIC_EventSetupData {
  int32_t EventTypeID = 0;
  std::string Name;
  // 1 while the server is known to run this event.
  uint8_t Started = 0;
};

// Keyed and sorted by event type id, no duplicates.
class QsmIIC_EventSetupDataList {
 public:
  // False for an id that is present.
  bool Add(int32_t id, std::string name);
  // The id of the first entry whose name equals `name` in any letter case.
  bool FindIdByName(const std::string& name, int32_t& id) const;
  // An id without entry: nothing.
  void SetStarted(int32_t id, bool started);
  bool IsStarted(int32_t id) const;
  void ClearStarted();
  // Each entry gets the flag of the entry with the same id in `other`, else 0.
  void TakeOverFlags(const QsmIIC_EventSetupDataList& other);
  int32_t Count() const { return static_cast<int32_t>(m_items.size()); }

 private:
  std::map<int32_t, QsmIIC_EventSetupData> m_items;
};

struct QsmIIC_ServerSetupData {
  int32_t ServerID = 0;
  std::string Name;
  std::string Password;
  QsmIIC_EventSetupDataList Events;

  // Ids, names or passwords differ (letter case counts); the event lists are
  // not compared.
  bool Differs(const QsmIIC_ServerSetupData& other) const;
};

// The collected setup data in the setup list's order.
class QsmIIC_SetupDataList {
 public:
  void Add(std::unique_ptr<QsmIIC_ServerSetupData> data) { m_items.push_back(std::move(data)); }
  // The entry with the server id (borrowed), or none.
  QsmIIC_ServerSetupData* Find(int32_t serverId);
  // Takes the entry with the server id out of the list; none when absent.
  std::unique_ptr<QsmIIC_ServerSetupData> Take(int32_t serverId);
  // Takes every entry, in order.
  std::vector<std::unique_ptr<QsmIIC_ServerSetupData>> TakeAll();
  size_t Count() const { return m_items.size(); }

 private:
  std::vector<std::unique_ptr<QsmIIC_ServerSetupData>> m_items;
};

// Collects the setup data of every enabled server (with its enabled event
// types) from a setup.
class QsmIIC_SetupAgent {
 public:
  explicit QsmIIC_SetupAgent(CServerServerSetup& setup) : m_setup(setup) {}
  void Collect(QsmIIC_SetupDataList& list);

 private:
  CServerServerSetup& m_setup;
};
