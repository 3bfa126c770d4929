#pragma once

#include <cstdint>
#include <span>

#include "framework/base/guid.h"
#include "platform/dbi/registry/setup/setup_result.h"

// The record lists of a setup and the settings its setters write.
//
// A setter names its list and its settings and leaves the rest to
// CPlxCommonRegistry::SetRecordSettings:
//
//   const TPlxSetting settings[] = {OrderSetting(order), WideSetting("Name", name)};
//   return SetRecordSettings(kBehaviouralRules, kNoParent, rule, &order, settings);

namespace Zantor {
class TPlxRegNode;
}
struct TPlxMediaTask;

// Where a setter's records live: the children of a list node at a fixed
// path, the entries of a named list node below a parent record, or (neither)
// any node found by its GUID.
struct TPlxRecordList {
  const char* path;
  const char* entry_list;
  // An entry list: the answer when the parent of a new entry is unknown.
  TPlxSetupResult parent_not_found;
  // The answer when a record or entry GUID names no node.
  TPlxSetupResult not_found;
  // The records carry "Order"; an order of -1 asks for the first free one.
  bool ordered;
};

// The parent argument for the lists at a fixed path, which have none.
inline constexpr Zantor::Guid kNoParent{};

inline constexpr TPlxRecordList kBehaviouralRules{"/System/BehaviouralRules", nullptr, srRuleNotFound, srRuleNotFound,
                                                  true};
inline constexpr TPlxRecordList kRuleReactions{nullptr, "Reactions", srRuleNotFound, srReactionNotFound, true};
inline constexpr TPlxRecordList kRuleTriggers{nullptr, "Trigger", srRuleNotFound, srTriggerNotFound, false};

inline constexpr TPlxRecordList kEvents{"/System/Events", nullptr, srEventNotFound, srEventNotFound, true};
inline constexpr TPlxRecordList kRecordingTasks{nullptr, "RecordingTasks", srEventNotFound, srRecordingTaskNotFound,
                                                true};
inline constexpr TPlxRecordList kRecordingChannels{nullptr, "Channels", srRecordingTaskNotFound,
                                                   srRecordingChannelNotFound, false};
inline constexpr TPlxRecordList kEventStartBy{nullptr, "StartBy", srEventNotFound, srStartByNotFound, false};
inline constexpr TPlxRecordList kEventStopBy{nullptr, "StopBy", srEventNotFound, srStopByNotFound, false};
inline constexpr TPlxRecordList kEventOnStart{nullptr, "OnStart", srEventNotFound, srOnStartNotFound, true};
inline constexpr TPlxRecordList kEventOnStop{nullptr, "OnStop", srEventNotFound, srOnStopNotFound, true};

inline constexpr TPlxRecordList kAlarms{"/System/Alarms", nullptr, srAlarmNotFound, srAlarmNotFound, false};
inline constexpr TPlxRecordList kAlarmChannels{nullptr, "Channels", srAlarmNotFound, srAlarmMediaChannelNotFound,
                                               true};
inline constexpr TPlxRecordList kAlarmPushTargets{nullptr, "AlarmPushTargets", srAlarmNotFound, srMissing, false};
inline constexpr TPlxRecordList kPushTargetAlternates{nullptr, "Alternates", srMissing, srMissing, true};
inline constexpr TPlxRecordList kAlarmPushConnections{"/System/AlarmPushConnections", nullptr, srMissing, srMissing,
                                                      false};

inline constexpr TPlxRecordList kBlockingFilters{"/System/BlockingFilters", nullptr, srBlockingFilterNotFound,
                                                 srBlockingFilterNotFound, true};
inline constexpr TPlxRecordList kFilterActivateBy{nullptr, "ActivateBy", srBlockingFilterNotFound,
                                                  srBlockingFilterEntryNotFound, true};
inline constexpr TPlxRecordList kFilterDeactivateBy{nullptr, "DeactivateBy", srBlockingFilterNotFound,
                                                    srBlockingFilterEntryNotFound, true};
inline constexpr TPlxRecordList kFilterActions{nullptr, "FilterActions", srBlockingFilterNotFound,
                                               srBlockingFilterEntryNotFound, true};

// The entry list of a record that a list operation hands out: the list node
// below the parent, the value its entries are ordered by (null: child order),
// whether the targets of its links are listed instead, and the answer for an
// unknown parent.
struct TPlxEntryListing {
  const char* list_name;
  const char* order_name;
  bool links;
  TPlxSetupResult not_found;
};

inline constexpr TPlxEntryListing kTourPositionListing{"Positions", "Order", false, srTourNotFound};
inline constexpr TPlxEntryListing kCycleChannelListing{"Channels", "Order", false, srCycleNotFound};
inline constexpr TPlxEntryListing kMainTickListing{"OnMainTick", "Order", false, srTimerNotFound};
inline constexpr TPlxEntryListing kEmbeddedTickListing{"OnEmbeddedTick", "Order", false, srTimerNotFound};

enum class TPlxSettingType : uint8_t {
  kBool,
  kInt32,
  kInt64,
  kWideText,
  // The bytes the setting points at, as many as its number says.
  kBytes,
  // A link of the integrity to the node, or to NullLinkGuid without one.
  kLink,
  // The media task record under "Params", written by WriteMediaTask.
  kMediaTask,
  // The int32 the setting points at, read when it is written: the setter's
  // order after a -1 was replaced.
  kOrder,
};

// One value a setter writes, in its table's order.
struct TPlxSetting {
  const char* name;
  TPlxSettingType type;
  int64_t number;    // bool, int32, int64; a link's integrity; the bytes' length
  const void* data;  // the text, the bytes, the link's target, the media task, the order
};

constexpr TPlxSetting BoolSetting(const char* name, bool value) {
  return {name, TPlxSettingType::kBool, value ? 1 : 0, nullptr};
}
constexpr TPlxSetting Int32Setting(const char* name, int32_t value) {
  return {name, TPlxSettingType::kInt32, value, nullptr};
}
constexpr TPlxSetting Int64Setting(const char* name, int64_t value) {
  return {name, TPlxSettingType::kInt64, value, nullptr};
}
// A null text is refused before anything is changed.
constexpr TPlxSetting WideSetting(const char* name, const char16_t* text) {
  return {name, TPlxSettingType::kWideText, 0, text};
}
// Stored as they are; the data may be null only for a length of 0.
constexpr TPlxSetting BytesSetting(const char* name, const void* data, uint32_t length) {
  return {name, TPlxSettingType::kBytes, length, data};
}
constexpr TPlxSetting LinkSetting(const char* name, Zantor::TPlxRegNode* target, int32_t integrity) {
  return {name, TPlxSettingType::kLink, integrity, target};
}
constexpr TPlxSetting MediaTaskSetting(const TPlxMediaTask& task) {
  return {"Params", TPlxSettingType::kMediaTask, 0, &task};
}
// "Order" from the setter's order variable, which must outlive the write.
constexpr TPlxSetting OrderSetting(const int32_t& order) { return {"Order", TPlxSettingType::kOrder, 0, &order}; }

// Raises the framework's invalid-parameter error, naming the value and the
// function, when a text setting has no text.
void RefuseNullTexts(std::span<const TPlxSetting> settings, const char* function);
