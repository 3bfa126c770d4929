/*
 * Checks how the client message queue merges camera movement messages: a newer one replaces a
 * waiting one of the same group, camera, recipient and kind, and takes over its place. The tests
 * fill a queue through AddMessage() with messages addressed by To(), take them out again with
 * WaitForMessage(), partly through Drain(), and compare what is left. A message taken out belongs
 * to the taker, who must release it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "io/message_queue.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

CTaviMessage* To(CTaviMessage* message, int64_t recipient) {
  message->SetRecipient(recipient);
  return message;
}

// The type ids and camera numbers left in the queue, oldest first (the queue is emptied).
std::vector<std::pair<int32_t, int32_t>> Drain(CTaviIOMessageQueue& queue) {
  std::vector<std::pair<int32_t, int32_t>> left;
  CTaviMessage* message = nullptr;
  while (queue.WaitForMessage(message)) {
    // Activities are shifted by 10000 so that they differ from actions with the same type id: zoom
    // in gives 500 as an action and 10500 as an activity.
    int32_t type = message->GetKind() == TAVI_KIND_ACTION ? static_cast<CAction*>(message)->GetTypeId()
                                                          : static_cast<CActivity*>(message)->GetTypeId() + 10000;
    // Stays 0 when PtzMergeGroup() names no camera, as for a cross switch or a pan auto.
    int32_t camera = 0;
    PtzMergeGroup(message, &camera);
    left.emplace_back(type, camera);
    message->Release();
  }
  return left;
}

using Left = std::vector<std::pair<int32_t, int32_t>>;

TEST(PtzMergingQueue, ThreePanLeftLeaveTheNewestAtTheFirstPlace) {
  CTaviIOMessageQueue queue;
  queue.AddMessage(To(new CActPanLeft(4, 1), 9001));
  queue.AddMessage(To(new CActCrossSwitch(1, 2, 0), 9001));
  queue.AddMessage(To(new CActPanLeft(4, 2), 9001));
  queue.AddMessage(To(new CActPanLeft(4, 3), 9001));
  EXPECT_EQ(queue.GetCount(), 2);
  CTaviMessage* first = nullptr;
  ASSERT_TRUE(queue.WaitForMessage(first));
  EXPECT_EQ(static_cast<CAction*>(first)->GetTypeId(), 511);
  // Value 3 is the newest, yet it comes out ahead of the cross switch, at the place of the first
  // pan left.
  EXPECT_EQ(static_cast<CAction*>(first)->GetValue(), 3);
  first->Release();
  EXPECT_EQ(Drain(queue), (Left{{100, 0}}));
}

TEST(PtzMergingQueue, MergesOnlyTheSameGroupCameraRecipientAndKind) {
  struct Case {
    const char* what;
    std::vector<CTaviMessage*> messages;
    Left left;
  };
  std::vector<Case> cases;
  cases.push_back({"pan then stop", {To(new CActPanLeft(4, 4), 1), To(new CActPanStop(4), 1)}, {{512, 4}}});
  cases.push_back({"pan then tilt", {To(new CActPanLeft(4, 4), 1), To(new CActTiltUp(4, 4), 1)}, {{511, 4}, {514, 4}}});
  cases.push_back(
      {"other camera", {To(new CActPanLeft(4, 4), 1), To(new CActPanLeft(5, 4), 1)}, {{511, 4}, {511, 5}}});
  cases.push_back(
      {"other recipient", {To(new CActPanLeft(4, 4), 1), To(new CActPanLeft(4, 4), 2)}, {{511, 4}, {511, 4}}});
  cases.push_back({"action and activity",
                   {To(new CActZoomIn(4, 1), 1), To(new CAtyZoomIn(4, 1), 1)},
                   {{500, 4}, {10500, 4}}});
  cases.push_back({"activities merge", {To(new CAtyFocusNear(3, 1), 1), To(new CAtyFocusStop(3), 1)}, {{10505, 3}}});
  // Camera numbers of 0 or below merge nothing, so both messages stay.
  cases.push_back({"camera 0", {To(new CActPanLeft(0, 4), 1), To(new CActPanLeft(0, 4), 1)}, {{511, 0}, {511, 0}}});
  cases.push_back(
      {"negative camera", {To(new CActPanLeft(-2, 4), 1), To(new CActPanStop(-2), 1)}, {{511, 0}, {512, 0}}});
  cases.push_back({"pan auto", {To(new CActPanAuto(4, 1), 1), To(new CActPanAuto(4, 1), 1)}, {{513, 0}, {513, 0}}});
  // Pan right takes the place of the pan left, across the pan auto between them, so 510 comes out
  // before 513.
  cases.push_back({"pan auto between",
                   {To(new CActPanLeft(4, 1), 1), To(new CActPanAuto(4, 1), 1), To(new CActPanRight(4, 1), 1)},
                   {{510, 4}, {513, 0}}});
  for (Case& c : cases) {
    CTaviIOMessageQueue queue;
    for (CTaviMessage* message : c.messages) queue.AddMessage(message);
    EXPECT_EQ(Drain(queue), c.left) << c.what;
  }
}

TEST(PtzMergingQueue, TheEventStaysSetWhileMessagesWait) {
  CTaviIOMessageQueue queue;
  EXPECT_FALSE(queue.GetEvent().IsSet());
  queue.AddMessage(To(new CActPanLeft(4, 1), 1));
  // Merges into the message before it, so the single WaitForMessage() below empties the queue and
  // clears the event.
  queue.AddMessage(To(new CActPanLeft(4, 2), 1));
  EXPECT_TRUE(queue.GetEvent().IsSet());
  CTaviMessage* message = nullptr;
  ASSERT_TRUE(queue.WaitForMessage(message));
  message->Release();
  EXPECT_FALSE(queue.GetEvent().IsSet());
  EXPECT_EQ(queue.GetName(), "TAVIIO client");
}

}  // namespace
