// Locked vectors of object pointers with stable slot numbers.
//
// The used slots form a circular doubly linked chain in insertion order (the
// head's previous slot is the last element); freed slots form a second chain
// through their next numbers and are reused. The vectors carry a re-entrant lock
// but do not take it themselves: callers hold it (CAutoLock) around every
// sequence of calls that must not interleave with other threads.
#pragma once

#include "base/critical_section.h"

#include <cstdint>

// The lock shared by the pointer vectors: a re-entrant section with a depth count.
class CLockedVector {
 public:
  CLockedVector() = default;
  CLockedVector(const CLockedVector&) = delete;
  CLockedVector& operator=(const CLockedVector&) = delete;

  void Lock() {
    m_section.Enter();
    ++m_lockDepth;
  }
  void Unlock() {
    --m_lockDepth;
    m_section.Leave();
  }
  // Read by the lock's holder only.
  int32_t LockDepth() const { return m_lockDepth; }

  // Lockable, so that std::scoped_lock takes two vectors together.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() {
    if (!m_section.TryEnter()) return false;
    ++m_lockDepth;
    return true;
  }

 private:
  CXCriticalSection m_section;
  int32_t m_lockDepth = 0;
};

// Holds the lock of a vector for the lifetime of a scope.
template <class Vector>
class CAutoLock {
 public:
  explicit CAutoLock(Vector& vector) : m_vector(vector) { m_vector.Lock(); }
  ~CAutoLock() { m_vector.Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  Vector& m_vector;
};

// The slot chains, without element type.
class CPtrSlotChain {
 public:
  struct Slot {
    int32_t next;
    void* element;
    int32_t prev;
  };

  CPtrSlotChain(int32_t initial, int32_t step);
  ~CPtrSlotChain();
  CPtrSlotChain(const CPtrSlotChain&) = delete;
  CPtrSlotChain& operator=(const CPtrSlotChain&) = delete;

  // Appends at the end of the list; returns the slot number (-1 for null).
  int32_t Add(void* element);
  // The head slot, -1 when empty.
  int32_t First();
  // The slot after the given one (the head after the last). A slot that holds
  // no element is reported with "OHJE\n"; its next number is returned all the same.
  int32_t Next(int32_t slot);
  // The element of a slot; null for a number below 0 or not below End().
  void* Get(int32_t slot) const;
  // The first slot holding element, -1 when none.
  int32_t Find(const void* element) const;
  // Unlinks a slot; returns the slot that followed it, or -1.
  int32_t Remove(int32_t slot);
  bool RemoveElement(const void* element);
  // Unlinks every element without touching them.
  void RemoveAll();

  int32_t Count() const { return m_count; }
  int32_t Capacity() const { return m_capacity; }
  int32_t End() const { return m_end; }
  int32_t Head() const { return m_head; }
  int32_t FreeChain() const { return m_free; }
  bool Iterating() const { return m_iterating; }

 private:
  void Grow();

  Slot* m_slots;
  int32_t m_step;
  int32_t m_capacity;
  int32_t m_head;
  int32_t m_end;
  int32_t m_count;
  int32_t m_free;
  bool m_iterating;
};

// Throws EException "Das ist kein feiner englischer Art".
[[noreturn]] void ThrowVectorCompareRefused();

// Base of the pointer vectors: Initial slots at first, growing by Step.
template <class T, int Initial, int Step>
class CTPtrVectorBase : public CLockedVector {
  static_assert(Initial > 0 && Step > 0, "slot counts must be positive");

 public:
  CTPtrVectorBase() : m_chain(Initial, Step) {}
  // Frees the slots; elements still in the vector are not touched.
  virtual ~CTPtrVectorBase() = default;

  // Removes every element as the variant says; returns how many there were.
  virtual int32_t Clear() = 0;
  // Unsorted vectors cannot compare: always throws.
  virtual int Compare(const T* /*left*/, const T* /*right*/) const { ThrowVectorCompareRefused(); }

  int32_t Add(T* element) { return m_chain.Add(element); }
  int32_t First() { return m_chain.First(); }
  int32_t Next(int32_t slot) { return m_chain.Next(slot); }
  T* Get(int32_t slot) const { return static_cast<T*>(m_chain.Get(slot)); }
  int32_t Find(const T* element) const { return m_chain.Find(element); }
  int32_t Remove(int32_t slot) { return m_chain.Remove(slot); }
  bool RemoveElement(const T* element) { return m_chain.RemoveElement(element); }
  // Unlinks every element without deleting or releasing it.
  void RemoveAll() { m_chain.RemoveAll(); }

  int32_t Count() const { return m_chain.Count(); }
  int32_t Capacity() const { return m_chain.Capacity(); }
  int32_t End() const { return m_chain.End(); }

  // Calls fn(element) for each element in list order; fn may remove the
  // element it is given, but no other.
  template <class Fn>
  void ForEach(Fn&& fn) {
    int32_t slot = First();
    for (int32_t i = Count(); i > 0 && slot >= 0; --i) {
      const int32_t next = Next(slot);
      fn(Get(slot));
      slot = next;
    }
  }

 protected:
  // Unlinks the head element and hands it back; null when empty.
  T* TakeOne() {
    const int32_t head = First();
    if (head < 0) return nullptr;
    T* element = Get(head);
    Remove(head);
    return element;
  }

 private:
  CPtrSlotChain m_chain;
};

// How an owning vector lets go of an element.
struct TDeleteElement {
  template <class T>
  void operator()(T* element) const {
    delete element;
  }
};
struct TReleaseElement {
  template <class T>
  void operator()(T* element) const {
    element->Release();
  }
};

// A vector that owns its elements: Clear and the destructor take every element
// out and hand it to Dispose. Base offers TakeOne (null when empty).
template <class Base, class Dispose>
class TDisposingVector : public Base {
 public:
  ~TDisposingVector() override { TDisposingVector::Clear(); }

  int32_t Clear() override {
    int32_t n = 0;
    while (auto* element = this->TakeOne()) {
      Dispose()(element);
      ++n;
    }
    return n;
  }
};

// Owns its elements: Clear and the destructor delete them.
template <class T, int Initial, int Step>
class CTPtrVector : public TDisposingVector<CTPtrVectorBase<T, Initial, Step>, TDeleteElement> {};

// Holds one reference per element (Add takes over the caller's reference):
// Clear and the destructor release each element once.
template <class T, int Initial, int Step>
class CTRefPtrVector : public TDisposingVector<CTPtrVectorBase<T, Initial, Step>, TReleaseElement> {};
