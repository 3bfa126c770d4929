// Alarms: the event that raises an alarm, its scene, priority and message,
// and the media channels the alarm shows.
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

TPlxSetupResult CPlxCommonRegistry::SetAlarmSettings(Guid& alarm, bool active, const Guid& event, const char16_t* name,
                                                     bool default_alarm_scene, const char16_t* alarm_scene,
                                                     uint8_t alarm_priority, const char16_t* alarm_message) {
  const auto guard = LockSetup();
  TPlxRegNode* raised_by = nullptr;
  if (!(event == NoneGuid)) {
    raised_by = FindNode(event);
    if (raised_by == nullptr) return srEventNotFound;
  }
  const TPlxSetting settings[] = {LinkSetting("Event", raised_by, Zantor::pliSetLinkNull),
                                  BoolSetting("Active", active),
                                  WideSetting("Name", name),
                                  BoolSetting("DefaultAlarmScene", default_alarm_scene),
                                  WideSetting("AlarmScene", alarm_scene),
                                  Int32Setting("AlarmPriority", alarm_priority),
                                  WideSetting("AlarmMessage", alarm_message)};
  return SetRecordSettings(kAlarms, kNoParent, alarm, nullptr, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetAlarmMediaChannelSettings(const Guid& alarm, Guid& entry,
                                                                 const Guid& media_channel, int32_t& order,
                                                                 bool play_audio, bool include_pre_history,
                                                                 int32_t play_mode) {
  const auto guard = LockSetup();
  // No form without a media channel: NoneGuid names none.
  TPlxRegNode* shown = media_channel == NoneGuid ? nullptr : FindNode(media_channel);
  if (shown == nullptr) return srMediaChannelNotFound;
  const TPlxSetting settings[] = {LinkSetting("MediaChannel", shown, Zantor::pliDeleteNode), OrderSetting(order),
                                  BoolSetting("PlayAudio", play_audio),
                                  BoolSetting("IncludePreHistory", include_pre_history),
                                  Int32Setting("PlayMode", play_mode)};
  return SetRecordSettings(kAlarmChannels, alarm, entry, &order, settings);
}
