// CReleaseBatch: the references one thread lets go of, gathered while the
// batch gathers (CGather) and released at its end, each object's count
// changed once. A thread that drops the references of the same objects again
// and again (a sender thread drops one per receiver of a message) changes a
// count other threads touch too less often. Gatherings on one thread nest:
// the innermost one gathers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CReferenceObject;

class CReleaseBatch {
 public:
  // Objects a batch holds at most: one more releases what it holds.
  static constexpr size_t kObjectsAtMost = 1024;

  CReleaseBatch();
  ~CReleaseBatch();
  CReleaseBatch(const CReleaseBatch&) = delete;
  CReleaseBatch& operator=(const CReleaseBatch&) = delete;

  // The thread's releases go to batch while this lives; at its end what the
  // batch holds is released.
  class CGather {
   public:
    explicit CGather(CReleaseBatch& batch);
    ~CGather();
    CGather(const CGather&) = delete;
    CGather& operator=(const CGather&) = delete;

   private:
    CReleaseBatch& m_batch;
    CReleaseBatch* m_outer;
  };

  // Gives one reference of object to the thread's gathering batch; without
  // one the reference is released here.
  static void Release(CReferenceObject* object);
  // Releases what the batch holds.
  void Flush();
  // Objects the batch holds now.
  size_t Held() const { return m_held.size(); }

 private:
  struct THeld {
    CReferenceObject* Object;
    int32_t Count;
    uint32_t Slot;  // its place in m_index
  };
  void Add(CReferenceObject* object);

  std::vector<THeld> m_held;  // in order of the first release
  // Where the next release is looked for first: channels served one after
  // another let go of the same messages in the same order.
  size_t m_next = 0;
  // Open addressing over m_held (index + 1; 0: free), twice the objects at
  // most, so a probe ends soon.
  std::vector<uint32_t> m_index;
};
