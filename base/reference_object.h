// CReferenceObject: intrusive reference count, 1 at construction (the creator's
// reference). Release destroys the object when the count falls below 1.
#pragma once

#include <atomic>
#include <cstdint>

class CReferenceObject {
 public:
  CReferenceObject() : m_refs(1) {}
  // A copy is a new object with its own count of 1.
  CReferenceObject(const CReferenceObject&) : m_refs(1) {}
  CReferenceObject& operator=(const CReferenceObject&) { return *this; }
  // Reports "Reference Counter is not 0!!!!" when references are outstanding.
  virtual ~CReferenceObject();

  // Interlocked increment; returns the new count.
  int32_t AddRef();
  // Adds count references in one step; returns the new count.
  int32_t AddRef(int32_t count);
  // Interlocked decrement; destroys the object when the new count is below 1.
  // Returns the new count.
  int32_t Release();
  // Lets go of count references in one step.
  int32_t Release(int32_t count);
  int32_t RefCount() const { return m_refs.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> m_refs;
};
