#include "io/message_queue.h"

#include <cinttypes>
#include <map>
#include <vector>

#include "base/debug_out.h"
#include "messages/action.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kCameraControl = 3;
constexpr int32_t kReportAbove = 4999;

int GroupOfType(int32_t type) {
  if (type >= 500 && type <= 502) return 1;
  if (type >= 503 && type <= 505) return 2;
  if (type >= 510 && type <= 512) return 3;
  if (type >= 514 && type <= 516) return 4;
  return 0;
}

template <class T>
int32_t VideoInputOf(CActivity* activity) {
  return static_cast<T*>(activity)->VideoInput();
}

// The camera number of the activities of the merge groups.
int32_t ActivityCamera(CActivity* activity) {
  switch (activity->GetTypeId()) {
    case 500: return VideoInputOf<CAtyZoomIn>(activity);
    case 501: return VideoInputOf<CAtyZoomOut>(activity);
    case 502: return VideoInputOf<CAtyZoomStop>(activity);
    case 503: return VideoInputOf<CAtyFocusNear>(activity);
    case 504: return VideoInputOf<CAtyFocusFar>(activity);
    case 505: return VideoInputOf<CAtyFocusStop>(activity);
    case 510: return VideoInputOf<CAtyPanRight>(activity);
    case 511: return VideoInputOf<CAtyPanLeft>(activity);
    case 512: return VideoInputOf<CAtyPanStop>(activity);
    case 514: return VideoInputOf<CAtyTiltUp>(activity);
    case 515: return VideoInputOf<CAtyTiltDown>(activity);
    case 516: return VideoInputOf<CAtyTiltStop>(activity);
    default: return 0;
  }
}

}  // namespace

int PtzMergeGroup(CTaviMessage* message, int32_t* camera) {
  if (message == nullptr) return 0;
  int32_t category = 0;
  int32_t type = 0;
  int32_t number = 0;
  if (message->GetKind() == TAVI_KIND_ACTION) {
    auto* action = static_cast<CAction*>(message);
    category = action->GetCategory();
    type = action->GetTypeId();
    if (GroupOfType(type) != 0) number = action->GetVideoInput();
  } else if (message->GetKind() == TAVI_KIND_ACTIVITY) {
    auto* activity = static_cast<CActivity*>(message);
    category = activity->GetCategory();
    type = activity->GetTypeId();
    if (category == kCameraControl) number = ActivityCamera(activity);
  } else {
    return 0;
  }
  const int group = GroupOfType(type);
  if (category != kCameraControl || group == 0 || number <= 0) return 0;
  if (camera != nullptr) *camera = number;
  return group;
}

bool CTaviIOMessageQueue::ReplaceWaiting(CTaviMessage* message, int group, int32_t camera) {
  int32_t slot = First();
  int32_t position = -1;
  for (int32_t i = 0; i < Count() && slot >= 0; ++i, slot = Next(slot)) {
    CTaviMessage* waiting = Get(slot);
    int32_t waitingCamera = 0;
    if (waiting != nullptr && waiting->GetRecipient() == message->GetRecipient() &&
        waiting->GetKind() == message->GetKind() && PtzMergeGroup(waiting, &waitingCamera) == group &&
        waitingCamera == camera) {
      position = i;
      break;
    }
  }
  if (position < 0) return false;
  // The slots keep no order of their own: the list is laid out again with the
  // new message at the old one's place.
  std::vector<CTaviMessage*> order;
  order.reserve(static_cast<size_t>(Count()));
  for (int32_t head = First(); head >= 0; head = First()) {
    order.push_back(Get(head));
    Remove(head);
  }
  CTaviMessage* replaced = order[static_cast<size_t>(position)];
  order[static_cast<size_t>(position)] = message;
  for (CTaviMessage* waiting : order) Add(waiting);
  replaced->Release();
  return true;
}

void CTaviIOMessageQueue::AddMessage(CTaviMessage* message) {
  if (message == nullptr) return;
  int32_t camera = 0;
  const int group = PtzMergeGroup(message, &camera);
  // The lock is re-entrant: the base's add runs under the same hold.
  CAutoLock<CMessageQueue> lock(*this);
  if (group != 0 && ReplaceWaiting(message, group, camera)) return;
  if (Count() > kReportAbove) {
    std::map<int64_t, int32_t> perRecipient;
    ForEach([&](CTaviMessage* waiting) { ++perRecipient[waiting->GetRecipient()]; });
    for (const auto& [recipient, count] : perRecipient)
      DebugOutWarning("user %3" PRId64 " had %3d messages in the queue!\n", recipient, count);
  }
  CMessageQueue::AddMessage(message);
}
