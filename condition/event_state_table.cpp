/*
 * Keeps one integer cell per registered pair and updates it as states are reported. An import
 * calls Clear, then Register for its pairs, then Rebuild, and only then fetches addresses with
 * StateCell. Reported states live in a map of their own that Clear leaves alone, which is how
 * Rebuild can refill new cells.
 */
#include "condition/event_state_table.h"

#include <atomic>

#include "compat/utf8.h"
#include "framework/base/string_icless.h"

bool TForeignEventTable::KeyLess::operator()(const Key& a, const Key& b) const {
  const int server = Zantor::CompareTextICase(a.server, b.server);
  if (server != 0) return server < 0;
  return Zantor::CompareTextICase(a.event, b.event) < 0;
}

TForeignEventTable::Key TForeignEventTable::MakeKey(const std::string& server, const std::string& event) {
  // Reported updates carry UTF-16 event names, so registered UTF-8 names are converted to compare
  // with them.
  return Key{server, compat::Utf8ToUtf16(event)};
}

void TForeignEventTable::Clear() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  cells_by_key_.clear();
  cells_.clear();
}

void TForeignEventTable::Register(const std::string& server, const std::string& event) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The pair has no cell until Rebuild, so StateCell gives null for it up to then.
  cells_by_key_[MakeKey(server, event)] = nullptr;
}

void TForeignEventTable::Rebuild() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  // The vector gets its final size before addresses are taken; growing it later would leave the
  // stored pointers dangling.
  cells_.assign(cells_by_key_.size(), kForeignEventStateUnknown);
  size_t index = 0;
  for (auto& entry : cells_by_key_) entry.second = &cells_[index++];
  for (const auto& [key, state] : reported_) ApplyToCells(key, state);
}

int32_t* TForeignEventTable::StateCell(const std::string& server, const std::string& event) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  const auto found = cells_by_key_.find(MakeKey(server, event));
  return found == cells_by_key_.end() ? nullptr : found->second;
}

void TForeignEventTable::ApplyToCells(const Key& key, int32_t state) {
  const auto store = [state](int32_t* cell) {
    // Cell addresses are handed out by StateCell, so a reader need not hold the lock; the atomic
    // store keeps it from seeing a torn value.
    if (cell != nullptr) std::atomic_ref<int32_t>(*cell).store(state, std::memory_order_relaxed);
  };
  const auto exact = cells_by_key_.find(key);
  if (exact != cells_by_key_.end()) store(exact->second);
  const auto any = cells_by_key_.find(Key{std::string(), key.event});
  if (any != cells_by_key_.end()) store(any->second);
}

void TForeignEventTable::SetStates(uint32_t count, const TTaviEventStateUpdate* updates) {
  if (count == 0 || updates == nullptr) return;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (uint32_t i = 0; i < count; ++i) {
    const TTaviEventStateUpdate& update = updates[i];
    Key key{update.server != nullptr ? std::string(update.server) : std::string(),
            update.event != nullptr ? std::u16string(update.event) : std::u16string()};
    // Kept even when no current condition tests the pair, so that a later Rebuild can apply it.
    reported_.insert_or_assign(key, update.state);
    ApplyToCells(key, update.state);
  }
}
