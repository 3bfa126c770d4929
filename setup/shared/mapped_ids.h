// CQX_MappedIDs: the local numbers (a resource's number on its interface) and
// the global IDs (its number in the setup) already taken in one interface
// dialog, with proposals of free ones for new resources. A number may be
// recorded more than once; unmapping frees every occurrence.
#pragma once

#include <cstdint>
#include <vector>

class CQX_MappedIDs {
 public:
  // Local numbers lowest to highest (inclusive), proposed in blocks of step
  // (at least 1), from the highest downwards when descending.
  CQX_MappedIDs(int32_t lowest, int32_t highest, int32_t step, bool descending);
  virtual ~CQX_MappedIDs() = default;

  // False when the local number lies outside the range or the global ID below
  // the lowest ID; otherwise records both.
  virtual bool Map(int32_t local, int32_t global);
  // False below the lowest ID; otherwise records it.
  virtual bool ReserveGlobal(int32_t global);
  virtual void Clear();
  // Frees every occurrence of both.
  virtual bool Unmap(int32_t local, int32_t global);
  virtual bool ReleaseGlobal(int32_t global);
  virtual bool IsLocalUsed(int32_t local) const;
  virtual bool IsGlobalUsed(int32_t global) const;
  virtual bool IsMapped(int32_t local, int32_t global) const;
  // Ascending: the first free number, rounded down to a multiple of the step.
  // Descending: the top of the next free block below the taken numbers (a
  // multiple of the step minus one), the highest free number where that top
  // is taken. False when no number is free.
  virtual bool NextFreeLocal(int32_t& local);
  // The smallest free ID at or above the larger of id and the lowest ID.
  virtual bool NextFreeGlobal(int32_t& global);

  int32_t Lowest() const { return m_lowest; }
  int32_t Highest() const { return m_highest; }
  int32_t LowestGlobal() const { return m_lowestGlobal; }
  int32_t Step() const { return m_step; }
  bool Descending() const { return m_descending; }

 private:
  struct TNumbers {
    std::vector<int32_t> Values;
    bool Sorted = false;
    void Append(int32_t value);
    void RemoveAll(int32_t value);
    bool Holds(int32_t value) const;
    const std::vector<int32_t>& SortedValues();
  };

  bool NextFreeAscending(int32_t& local);
  bool NextFreeDescending(int32_t& local);

  int32_t m_lowest;
  int32_t m_highest;
  int32_t m_lowestGlobal = 1;
  int32_t m_step;
  bool m_descending;
  TNumbers m_locals;
  TNumbers m_globals;
};
