#include <gtest/gtest.h>

#include "compat/wait.h"
#include "framework/base/waitable_timer.h"

namespace Zantor {
namespace {

int Look(TZantorWaitableTimer& timer) {
  return compat::WaitAny({timer.WaitItem()}, 0);
}

TEST(WaitableTimer, ManualResetStaysSignalledUntilSetAgain) {
  TZantorWaitableTimer timer(true);
  EXPECT_TRUE(timer.ManualReset());
  EXPECT_EQ(Look(timer), compat::kWaitTimeout);
  timer.InternalSetTimer(1, false);
  EXPECT_EQ(compat::WaitAny({timer.WaitItem()}, 5000), 0);
  // Every later wait finds it signalled.
  EXPECT_EQ(Look(timer), 0);
  EXPECT_EQ(Look(timer), 0);
  timer.InternalSetTimer(60000, false);
  EXPECT_EQ(Look(timer), compat::kWaitTimeout);
}

TEST(WaitableTimer, AutomaticResetIsTakenByTheWaitThatReturnsIt) {
  TZantorWaitableTimer timer;
  EXPECT_FALSE(timer.ManualReset());
  timer.InternalSetTimer(1, false);
  EXPECT_EQ(compat::WaitAny({timer.WaitItem()}, 5000), 0);
  EXPECT_EQ(Look(timer), compat::kWaitTimeout);

  // Periodic: fires again without being set again.
  timer.InternalSetTimer(5, true);
  EXPECT_EQ(compat::WaitAny({timer.WaitItem()}, 5000), 0);
  EXPECT_EQ(compat::WaitAny({timer.WaitItem()}, 5000), 0);
  EXPECT_TRUE(timer.Handle().armed());
}

TEST(WaitableTimer, CancelDisarmsAndDropsAnExpiry) {
  for (const bool manual : {false, true}) {
    TZantorWaitableTimer timer(manual);
    timer.InternalSetTimer(1, true);
    // Fired, and not yet waited for.
    ASSERT_EQ(compat::WaitAny({compat::Waitable::Readable(timer.Handle().fd())}, 5000), 0) << manual;
    timer.CancelTimer();
    EXPECT_FALSE(timer.Handle().armed()) << manual;
    EXPECT_EQ(Look(timer), compat::kWaitTimeout) << manual;
  }
}

}  // namespace
}  // namespace Zantor
