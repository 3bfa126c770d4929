// A first-in first-out queue of values in one circular buffer. It grows by
// doubling and never shrinks, so once it has reached its working size adding
// and taking allocate nothing: taken slots are used again. Not locked.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class CRingQueue {
 public:
  size_t Size() const { return m_count; }
  bool Empty() const { return m_count == 0; }
  size_t Capacity() const { return m_slots.size(); }
  // The i-th value from the oldest; i must be below Size().
  const T& operator[](size_t i) const { return m_slots[Index(i)]; }

  void PushBack(T&& value) {
    if (m_count == m_slots.size()) Grow();
    m_slots[Index(m_count)] = std::move(value);
    ++m_count;
  }
  // The oldest value; the queue must not be empty.
  T PopFront() {
    T value = std::move(m_slots[m_head]);
    m_slots[m_head] = T();
    m_head = Index(1);
    if (--m_count == 0) m_head = 0;
    return value;
  }
  // Moves every value, oldest first, to the end of out and empties the queue.
  void TakeAll(std::vector<T>& out) {
    out.reserve(out.size() + m_count);
    for (size_t i = 0; i < m_count; ++i) {
      T& slot = m_slots[Index(i)];
      out.push_back(std::move(slot));
      slot = T();
    }
    m_head = 0;
    m_count = 0;
  }
  // Exchanges the contents (and the slots) with other.
  void Swap(CRingQueue& other) noexcept {
    m_slots.swap(other.m_slots);
    std::swap(m_head, other.m_head);
    std::swap(m_count, other.m_count);
  }
  // Destroys every value; returns how many there were.
  size_t Clear() {
    const size_t n = m_count;
    for (size_t i = 0; i < n; ++i) m_slots[Index(i)] = T();
    m_head = 0;
    m_count = 0;
    return n;
  }

 private:
  // The slot of the i-th value from the head; the size is a power of two.
  size_t Index(size_t i) const { return (m_head + i) & (m_slots.size() - 1); }
  void Grow() {
    std::vector<T> bigger(m_slots.empty() ? kInitialSlots : 2 * m_slots.size());
    for (size_t i = 0; i < m_count; ++i) bigger[i] = std::move(m_slots[Index(i)]);
    m_slots.swap(bigger);
    m_head = 0;
  }

  static constexpr size_t kInitialSlots = 64;
  std::vector<T> m_slots;
  size_t m_head = 0;
  size_t m_count = 0;
};
