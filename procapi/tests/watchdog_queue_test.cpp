// The watchdog's action queue: order, its not-empty event and the references
// it holds.
#include <gtest/gtest.h>

#include "messages/actions/act_system.h"
#include "procapi/connection_watchdog.h"

using TaviAPI_Namespace::CActCustomAction;

// A popped action belongs to the caller, who has to release it. The event stays set while one
// action is still queued and is reset by the Pop that takes the last one.
TEST(WatchdogQueue, EventFollowsTheContents)
{
    TTaviConnectionWatchdog::TMessageQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_FALSE(queue.NotEmptyEvent().IsSet());
    auto* first = new CActCustomAction(1, "a");
    auto* second = new CActCustomAction(2, "b");
    queue.Push(first);
    queue.Push(second);
    EXPECT_TRUE(queue.NotEmptyEvent().IsSet());
    CAction* popped = queue.Pop();
    EXPECT_EQ(popped, first);
    EXPECT_TRUE(queue.NotEmptyEvent().IsSet());
    popped->Release();
    popped = queue.Pop();
    EXPECT_EQ(popped, second);
    EXPECT_FALSE(queue.NotEmptyEvent().IsSet());
    popped->Release();
}

TEST(WatchdogQueue, ClearReleasesEachActionOnce)
{
    TTaviConnectionWatchdog::TMessageQueue queue;
    auto* first = new CActCustomAction(1, "a");
    auto* second = new CActCustomAction(2, "b");
    // These extra references let both actions outlive Clear, so their counts can be read
    // afterwards. A count of 1 then means that just the test's reference is left.
    first->AddRef();
    second->AddRef();
    queue.Push(first);
    queue.Push(second);
    queue.Clear();
    EXPECT_EQ(first->RefCount(), 1);
    EXPECT_EQ(second->RefCount(), 1);
    EXPECT_FALSE(queue.NotEmptyEvent().IsSet());
    EXPECT_EQ(queue.Pop(), nullptr);
    // Drops the last reference of each action.
    first->Release();
    second->Release();
}
