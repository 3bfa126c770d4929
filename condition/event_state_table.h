// The state tables of foreign servers' events: one cell per (server, event)
// pair that the current conditions test, and the last reported state of every
// pair ever reported, so that a new import starts from the known states.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "condition/TaviCondition.h"

// A cell whose pair has no known state.
inline constexpr int32_t kForeignEventStateUnknown = 2147483647;

class TForeignEventTable {
 public:
  // The import holds it from Clear to the last StateCell (re-entrant).
  std::recursive_mutex& Lock() { return lock_; }

  void Clear();
  void Register(const std::string& server, const std::string& event);
  // One cell per registered pair, set to the remembered states; cell
  // addresses stay fixed until the next Clear or Rebuild.
  void Rebuild();
  // The pair's cell, or null.
  int32_t* StateCell(const std::string& server, const std::string& event);
  void SetStates(uint32_t count, const TTaviEventStateUpdate* updates);

 protected:
  TForeignEventTable() = default;
  ~TForeignEventTable() = default;

 private:
  // Server names and event names compare without regard to case; an empty
  // server stands for any server.
  struct Key {
    std::string server;
    std::u16string event;
  };
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const;
  };

  static Key MakeKey(const std::string& server, const std::string& event);
  // Writes the state into the pair's cell and into the any-server cell of its event.
  void ApplyToCells(const Key& key, int32_t state);

  std::recursive_mutex lock_;
  std::map<Key, int32_t*, KeyLess> cells_by_key_;
  std::vector<int32_t> cells_;
  std::map<Key, int32_t, KeyLess> reported_;
};

// The video recording product's events.
class TMrvEventHandler final : public TForeignEventTable {};
// The newer platform's events.
class TPlavikEventHandler final : public TForeignEventTable {};
