#include "base/debug_out.h"
#include "base/reference_object.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Probe : public CReferenceObject {
 public:
  explicit Probe(int* destroyed) : m_destroyed(destroyed) {}
  ~Probe() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

TEST(ReferenceObjectTest, CountStartsAtOneAndLastReleaseDestroys) {
  int destroyed = 0;
  Probe* p = new Probe(&destroyed);
  EXPECT_EQ(p->RefCount(), 1);
  EXPECT_EQ(p->AddRef(), 2);
  EXPECT_EQ(p->Release(), 1);
  EXPECT_EQ(destroyed, 0);

  SetDebugOutputDestination(DEBUGOUT_LEVEL_ERROR, DEBUGOUT_DEST_CONSOLE);
  test_support::FdCapture out(1);
  EXPECT_EQ(p->Release(), 0);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(out.Finish(), "") << "no report when the count reached 0";
}

TEST(ReferenceObjectTest, DestroyedWhileReferencedIsReported) {
  SetDebugOutputDestination(DEBUGOUT_LEVEL_ERROR, DEBUGOUT_DEST_CONSOLE);
  int destroyed = 0;
  test_support::FdCapture out(1);
  {
    Probe on_stack(&destroyed);
    on_stack.AddRef();
  }
  const std::string text = out.Finish();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(text, "### ERROR: Reference Counter is not 0!!!!\n");
}

TEST(ReferenceObjectTest, ConcurrentAddRefAndReleaseDestroyExactlyOnce) {
  int destroyed = 0;
  Probe* p = new Probe(&destroyed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    p->AddRef();
    threads.emplace_back([p] {
      for (int i = 0; i < 20000; ++i) {
        p->AddRef();
        p->Release();
      }
      p->Release();
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(p->RefCount(), 1);
  p->Release();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
