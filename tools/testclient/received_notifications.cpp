// The main window's handling of the server's notifications on the window
// thread: log lines, counters, and received actions handed to their targets.
#include <array>
#include <memory>
#include <string>

#include "messages/action.h"
#include "messages/actions/act_camera.h"
#include "messages/actions/act_contacts.h"
#include "messages/actions/act_video.h"
#include "messages/actions/act_video_sensors.h"
#include "messages/tavi_message.h"
#include "tools/testclient/communication_log.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/received_action_targets.h"
#include "tools/testclient/server_notifications.h"
#include "tools/testclient/statistics_page.h"

using namespace TaviAPI_Namespace;

namespace {

// Chars in the stack buffer that takes the text form of one received message.
constexpr int32_t kTextBufferSize = 4096;
// Ids from here up to kPlatformBase are looked up in a filter list of their own, less this base:
// id 4100 is entry 4 there.
constexpr int32_t kRecordingProductBase = 4096;
constexpr int32_t kPlatformBase = 8192;

// Ids that are only counted for the statistics. DispatchReceivedAction tests this group first, so
// an id listed here reaches no panel.
bool IsSystemAction(int32_t id) {
  switch (id) {
    case 1: case 2: case 3: case 4: case 5: case 58: case 59: case 61: case 62:
    case 80: case 81: case 82: case 300: case 301:
      return true;
    default:
      return false;
  }
}

// Ids that only mark a camera as active. The ranges have gaps on purpose of the test: 506 to 512
// or 536 to 539, for example, are not telemetry and go on to the later groups.
bool IsTelemetryAction(int32_t id) {
  if (id == 303 || id == 307 || (id >= 500 && id <= 505) || id == 513 || id == 520 || id == 521) return true;
  if ((id >= 524 && id <= 535) || (id >= 540 && id <= 542) || (id >= 544 && id <= 553)) return true;
  return id >= 560 && id <= 562;
}

// 344 and 345 lie between the two parts and are not taken as alarm actions.
bool IsAlarmAction(int32_t id) { return id == 343 || (id >= 346 && id <= 352); }

// The typed action, or none when the class is another one.
template <typename T>
T* As(CAction& action) {
  // The pointer form of the cast gives null instead of throwing, so an action whose id fits but
  // whose class does not is skipped by the callers' test.
  return dynamic_cast<T*>(&action);
}

}  // namespace

// Entry point for one event on the window thread. The event keeps its message unless a branch
// takes it; numbers without a branch, kEventAlarmAction among them, change nothing here but still
// end in the repaint.
void TForm_TaviAPITestMain::HandleServerNotification(TServerNotification& notification) {
  switch (notification.Event()) {
    case kEventServerDisconnected:
      OnServerDisconnected();
      break;
    case kEventServerGoingShutdown:
      OnServerGoingShutdown();
      break;
    case kEventSetupModified:
      OnSetupModified();
      break;
    case kEventMessageReceived:
      // Taking the message empties the event, so its destructor releases nothing and
      // OnMessageReceived becomes the owner of the one reference.
      OnMessageReceived(notification.TakeMessage());
      break;
    case kEventUnknownNotification:
      OnUnknownNotification();
      break;
    default:
      break;
  }
  // Not an input call: the window shows the changes only when told.
  Refresh();
}

void TForm_TaviAPITestMain::OnServerDisconnected() {
  Log().LogLine(kLogServerNotify, "Disconnected");
  Statistics().CountNotification(kNotifyDisconnected, false);
}

void TForm_TaviAPITestMain::OnServerGoingShutdown() {
  Log().LogLine(kLogServerNotify, "Going shutdown");
  Statistics().CountNotification(kNotifyGoingShutdown, false);
}

// A new setup can change the states as well as the first user's rights, so both are asked from the
// server again.
void TForm_TaviAPITestMain::OnSetupModified() {
  Log().LogLine(kLogServerNotify, "Setup modified");
  m_targets->RefreshAllStates();
  ShowUserRights();
  Statistics().CountNotification(kNotifySetupModified, false);
}

void TForm_TaviAPITestMain::OnUnknownNotification() {
  Log().LogLine(kLogError, "Unknown server notification");
  Statistics().CountNotification(kNotifyGoingShutdown, true);
}

// Takes over the caller's reference. The count comes before the null test, so a message that could
// not be decoded is counted too, though nothing is logged or dispatched for it.
void TForm_TaviAPITestMain::OnMessageReceived(CTaviMessage* message) {
  Statistics().CountNotification(kNotifyMessage, false);
  if (!message) return;
  // Holds the reference until the function ends and releases it on each return path, so message
  // and action stay valid through the dispatch and the recording.
  const TServerNotification release(kEventMessageReceived, message);
  std::array<char, kTextBufferSize> text{};
  int32_t error = 0;
  int32_t used = 0;
  const bool written = CTaviMessage::WriteText(message, text.data(), kTextBufferSize, error, used);
  auto* action = message->GetKind() == TAVI_KIND_ACTION ? dynamic_cast<CAction*>(message) : nullptr;
  // The filter decides about the log line alone: an action hidden by it is still dispatched and
  // recorded. Messages that are not actions are logged unfiltered.
  if (written && (!action || PassesDisplayFilter(*action))) Log().LogLine(kLogReceived, text.data());
  if (!action) return;
  DispatchReceivedAction(*action);
  m_targets->RecordReceivedAction(*action);
}

// Sorts an action by its id: system, telemetry and alarm ids are handled as groups, and only what
// is left reaches the switch by single type. An id nobody names is ignored here but still recorded
// by the caller.
void TForm_TaviAPITestMain::DispatchReceivedAction(CAction& action) {
  IReceivedActionTargets& to = *m_targets;
  const int32_t id = action.GetTypeId();
  if (IsSystemAction(id)) {
    Statistics().CountSystemAction(id);
  } else if (IsTelemetryAction(id)) {
    to.ShowTelemetryActivity(action.GetVideoInput());
  } else if (IsAlarmAction(id)) {
    // The posted event may outlive this call, while OnMessageReceived drops its own reference on
    // return. The event therefore gets a second one, which its destructor releases if no handler
    // takes the message.
    action.AddRef();
    to.PostAlarmAction(std::make_unique<TServerNotification>(kEventAlarmAction, &action));
  } else {
    switch (id) {
      case CActCrossSwitch::TypeId:
      case CActCrossSwitchWithAlarm::TypeId:
        // Both types share the call; the comparison of the id supplies the alarm flag.
        to.ShowCrossSwitch(action.GetVideoInput(), action.GetVideoOutput(), id == CActCrossSwitchWithAlarm::TypeId);
        break;
      case CActClearVideoOutput::TypeId:
        to.ShowOutputCleared(action.GetVideoOutput());
        break;
      case CActClearAlarmFlagVideoOutput::TypeId:
        to.ShowOutputAlarmCleared(action.GetVideoOutput());
        break;
      case CActVideoSyncFailure::TypeId:
      case CActVideoSyncOk::TypeId:
        to.ShowSyncState(action.GetVideoInput(), id == CActVideoSyncFailure::TypeId);
        break;
      case CActInputContact::TypeId:
        if (auto* contact = As<CActInputContact>(action)) to.ShowInputContact(contact->GlobalContactID(), contact->ChangedTo());
        break;
      case CActInputContactSabotage::TypeId:
        to.ShowInputSabotage(action.GetInputContact());
        break;
      case CActCloseContact::TypeId:
      case CActOpenContact::TypeId:
        to.ShowOutputContact(action.GetOutputContact(), id == CActCloseContact::TypeId);
        break;
      // Once a camera is moved by hand, the preset it stood at no longer tells its position.
      case CActPanRight::TypeId:
      case CActPanLeft::TypeId:
      case CActTiltUp::TypeId:
      case CActTiltDown::TypeId:
        to.ShowPositionUnknown(action.GetVideoInput());
        break;
      case CActPrePosCallUp::TypeId:
        if (auto* preset = As<CActPrePosCallUp>(action)) to.ShowPresetPosition(preset->VideoInput(), preset->Position());
        break;
      case CActDefaultPosCallUp::TypeId:
        to.ShowBasePosition(action.GetVideoInput());
        break;
      case CActVSAlarmInField::TypeId:
        if (auto* alarm = As<CActVSAlarmInField>(action))
          to.ShowSensorAlarm(alarm->VideoInput(), alarm->Field(), alarm->MeasureTime());
        break;
      case CActVSAlarmEnd::TypeId:
        to.ShowSensorAlarmEnd(action.GetVideoInput());
        break;
      case CActVSArmed::TypeId:
        if (auto* armed = As<CActVSArmed>(action)) to.ShowSensorArmed(armed->VideoInput(), armed->Status());
        break;
      case 594:  // IlluminatorDimLevel
        to.ShowDimLevel(action);
        break;
      default:
        break;
    }
  }
}

// An action is hidden only by an entry that exists and is unchecked. A missing list, a control of
// another kind or an id without an entry all let it pass.
bool TForm_TaviAPITestMain::PassesDisplayFilter(CAction& action) const {
  const int32_t id = action.GetTypeId();
  const char* list = "LvFilterHalcyra";
  intptr_t key = id;
  // The higher base is tested first, since its ids also exceed the lower one: 8195 becomes key 3
  // of the second list named here, not 4099 of the third.
  if (id >= kPlatformBase) {
    list = "LvFilterPlavik";
    key = id - kPlatformBase;
  } else if (id >= kRecordingProductBase) {
    list = "LvFilterMirrane";
    key = id - kRecordingProductBase;
  }
  const TControlState* control = Form().FindControl(list);
  // The cast is unchecked, so the kind has to be compared before it.
  const auto* filter = control && control->Kind == TListViewState::kKind ? static_cast<const TListViewState*>(control) : nullptr;
  if (!filter) return true;
  // The items carry the number itself in their data pointer, not an address; the key must be built
  // the same way as when the lists are filled.
  const TListItem* item = filter->FindData(reinterpret_cast<void*>(key));
  return item ? item->Checked : true;
}
