/*
 * Records taken local and global numbers in two independent lists and proposes free ones from
 * their gaps. Numbers are appended unsorted, repeats included, and a list is sorted only when a
 * proposal walks it. A proposal records nothing: until the caller passes it to Map or
 * ReserveGlobal, the next call gives the same number.
 */
#include "setup/shared/mapped_ids.h"

#include <algorithm>
#include <limits>

namespace {

// The descending walk gives up at this value, as the block tops above it
// cannot be expressed.
constexpr int64_t kDescendingLimit = 2147483646;

}  // namespace

void CQX_MappedIDs::TNumbers::Append(int32_t value) {
  Values.push_back(value);
  Sorted = false;
}

// Erasing keeps the order of the remaining values, so Sorted stays true if it was.
void CQX_MappedIDs::TNumbers::RemoveAll(int32_t value) { std::erase(Values, value); }

bool CQX_MappedIDs::TNumbers::Holds(int32_t value) const {
  return std::find(Values.begin(), Values.end(), value) != Values.end();
}

const std::vector<int32_t>& CQX_MappedIDs::TNumbers::SortedValues() {
  if (!Sorted) {
    std::sort(Values.begin(), Values.end());
    Sorted = true;
  }
  return Values;
}

CQX_MappedIDs::CQX_MappedIDs(int32_t lowest, int32_t highest, int32_t step, bool descending)
    : m_lowest(lowest), m_highest(highest), m_step(std::max<int32_t>(step, 1)), m_descending(descending) {}

bool CQX_MappedIDs::Map(int32_t local, int32_t global) {
  // Both numbers are checked before either is stored, so a refused pair leaves both lists
  // unchanged.
  if (local < m_lowest || local > m_highest || global < m_lowestGlobal) return false;
  m_locals.Append(local);
  return ReserveGlobal(global);
}

bool CQX_MappedIDs::ReserveGlobal(int32_t global) {
  if (global < m_lowestGlobal) return false;
  m_globals.Append(global);
  return true;
}

void CQX_MappedIDs::Clear() {
  m_locals.Values.clear();
  m_globals.Values.clear();
}

bool CQX_MappedIDs::Unmap(int32_t local, int32_t global) {
  m_locals.RemoveAll(local);
  return ReleaseGlobal(global);
}

bool CQX_MappedIDs::ReleaseGlobal(int32_t global) {
  m_globals.RemoveAll(global);
  return true;
}

bool CQX_MappedIDs::IsLocalUsed(int32_t local) const { return m_locals.Holds(local); }

bool CQX_MappedIDs::IsGlobalUsed(int32_t global) const { return m_globals.Holds(global); }

bool CQX_MappedIDs::IsMapped(int32_t local, int32_t global) const { return IsLocalUsed(local) && IsGlobalUsed(global); }

bool CQX_MappedIDs::NextFreeLocal(int32_t& local) {
  return m_descending ? NextFreeDescending(local) : NextFreeAscending(local);
}

bool CQX_MappedIDs::NextFreeAscending(int32_t& local) {
  if (m_locals.Values.empty()) {
    local = m_lowest;
    return true;
  }
  const std::vector<int32_t>& taken = m_locals.SortedValues();
  int32_t candidate = m_lowest;
  for (size_t i = 0; i < taken.size(); ++i) {
    if (taken[i] < candidate) continue;  // a repeat of a number already passed
    if (taken[i] != candidate) break;
    // Tested before the increment, so the candidate never leaves the range; a full range ends
    // here.
    if (candidate == m_highest) return false;
    ++candidate;
  }
  local = candidate / m_step * m_step;
  return true;
}

bool CQX_MappedIDs::NextFreeDescending(int32_t& local) {
  if (m_locals.Values.empty()) {
    local = m_highest;
    return true;
  }
  const std::vector<int32_t>& taken = m_locals.SortedValues();
  int32_t candidate = m_highest;
  for (size_t i = taken.size(); i > 0; --i) {
    if (taken[i - 1] > candidate) continue;  // a repeat of a number already passed
    if (taken[i - 1] != candidate) break;
    if (candidate == m_lowest) return false;
    --candidate;
  }
  if (candidate == m_highest) {
    local = candidate;
    return true;
  }
  // Up to the top of the block that holds the free number.
  const int64_t limit = static_cast<int64_t>(m_highest) + 1;
  // Climbs to the next multiple of the step; the number before it is the block's top. With range 0
  // to 63, step 8 and 56 to 63 taken, the candidate is 55, value 56 fits at once and 55 is
  // proposed. With only 60 to 63 taken, the candidate is 59, value climbs to 64, top 63 is taken
  // and 59 is proposed.
  for (int64_t value = static_cast<int64_t>(candidate) + 1;; ++value) {
    if (value % m_step == 0) {
      const auto top = static_cast<int32_t>(value - 1);
      // The block's top is taken when the taken numbers end inside a block:
      // the highest free number is the proposal then.
      local = IsLocalUsed(top) ? candidate : top;
      return true;
    }
    if (value > limit || value == kDescendingLimit) return false;
  }
}

bool CQX_MappedIDs::NextFreeGlobal(int32_t& global) {
  int64_t candidate = std::max(global, m_lowestGlobal);
  for (int32_t taken : m_globals.SortedValues()) {
    // Skips IDs below the start and repeats. From 5 with 3, 5, 5, 6 and 9 taken, the candidate
    // goes to 6, then 7, and stops at 9.
    if (taken < candidate) continue;
    if (taken != candidate) break;
    ++candidate;
  }
  global = static_cast<int32_t>(std::min<int64_t>(candidate, std::numeric_limits<int32_t>::max()));
  return true;
}
