// A thread's releases gathered while a batch gathers: each object's count
// changes at the end, by what was gathered for it.

#include <gtest/gtest.h>

#include <vector>

#include "base/reference_object.h"
#include "base/release_batch.h"

namespace {

class CountedProbe : public CReferenceObject {
 public:
  explicit CountedProbe(int* destroyed, CountedProbe* holds = nullptr) : m_destroyed(destroyed), m_holds(holds) {}
  ~CountedProbe() override {
    ++*m_destroyed;
    // A destructor that lets go of a reference of its own while a batch flushes.
    CReleaseBatch::Release(m_holds);
  }

 private:
  int* m_destroyed;
  CountedProbe* m_holds;
};

TEST(ReleaseBatchTest, WithoutAGatheringAReleaseIsAtOnce) {
  int destroyed = 0;
  CountedProbe* probe = new CountedProbe(&destroyed);
  probe->AddRef();
  CReleaseBatch::Release(probe);
  EXPECT_EQ(probe->RefCount(), 1);
  CReleaseBatch::Release(probe);
  EXPECT_EQ(destroyed, 1);
}

TEST(ReleaseBatchTest, ReleasesInAnyOrderChangeEachCountAtTheEnd) {
  int destroyed = 0;
  CountedProbe* a = new CountedProbe(&destroyed);
  CountedProbe* b = new CountedProbe(&destroyed);
  CountedProbe* c = new CountedProbe(&destroyed);
  a->AddRef(3);  // 4: one stays
  b->AddRef(1);  // 2: both go
  CReleaseBatch batch;
  {
    CReleaseBatch::CGather gather(batch);
    for (CountedProbe* probe : {a, b, a, c, b, a}) CReleaseBatch::Release(probe);
    EXPECT_EQ(a->RefCount(), 4);
    EXPECT_EQ(b->RefCount(), 2);
    EXPECT_EQ(c->RefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(batch.Held(), 3u);
  }
  EXPECT_EQ(destroyed, 2) << "b and c";
  EXPECT_EQ(batch.Held(), 0u);
  EXPECT_EQ(a->RefCount(), 1);
  CReleaseBatch::Release(a);
  EXPECT_EQ(destroyed, 3) << "no gathering any more";
}

TEST(ReleaseBatchTest, TheInnermostGatheringGathers) {
  int destroyed = 0;
  CountedProbe* outer_object = new CountedProbe(&destroyed);
  CountedProbe* inner_object = new CountedProbe(&destroyed);
  CReleaseBatch outer;
  CReleaseBatch inner;
  {
    CReleaseBatch::CGather outer_gather(outer);
    CReleaseBatch::Release(outer_object);
    {
      CReleaseBatch::CGather inner_gather(inner);
      CReleaseBatch::Release(inner_object);
      EXPECT_EQ(inner.Held(), 1u);
    }
    EXPECT_EQ(destroyed, 1) << "the inner one at its end";
    EXPECT_EQ(outer.Held(), 1u);
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(ReleaseBatchTest, AFullBatchReleasesWhatItHolds) {
  int destroyed = 0;
  const size_t count = CReleaseBatch::kObjectsAtMost * 2 + 7;
  std::vector<CountedProbe*> probes;
  for (size_t i = 0; i < count; ++i) probes.push_back(new CountedProbe(&destroyed));
  CReleaseBatch batch;
  {
    CReleaseBatch::CGather gather(batch);
    for (CountedProbe* probe : probes) {
      CReleaseBatch::Release(probe);
      EXPECT_LE(batch.Held(), CReleaseBatch::kObjectsAtMost);
    }
    EXPECT_EQ(destroyed, static_cast<int>(CReleaseBatch::kObjectsAtMost * 2));
  }
  EXPECT_EQ(destroyed, static_cast<int>(count));
}

TEST(ReleaseBatchTest, WhatADestructorLetsGoOfIsReleasedToo) {
  int destroyed = 0;
  CountedProbe* held = new CountedProbe(&destroyed);
  CountedProbe* holder = new CountedProbe(&destroyed, held);
  CReleaseBatch batch;
  {
    CReleaseBatch::CGather gather(batch);
    CReleaseBatch::Release(holder);
  }
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(batch.Held(), 0u);
}

}  // namespace
