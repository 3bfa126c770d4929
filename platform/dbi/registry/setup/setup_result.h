#pragma once

#include <cstdint>

// The result codes of the setup operations: one numbering for all of them;
// each operation says which codes it gives. Codes 2, 3, 6, 9, 10, 13, 15, 24,
// 27, 29 and 52 are not given by these operations.

enum TPlxSetupResult : int32_t {
  srOk = 0,
  // An addressed entry or a required value is absent, a caller structure is
  // too small, or a new entry could not be made.
  srMissing = 1,
  // A text is missing, empty, longer than 256 characters or holds a character
  // outside the allowed range.
  srInvalidText = 4,
  srUserNotFound = 5,
  srOwnSecondUser = 7,
  // The protected user must keep bit 0 of its rights.
  srProtectedUserRights = 8,
  // The hardware module, or the parent record of a module's list entry.
  srModuleNotFound = 11,
  // A hardware channel or I/O node, or a media channel's hardware channel value.
  srHardwareChannelNotFound = 12,
  srMediaChannelNotFound = 14,
  // No "IASSettings" node, or not the analysis node asked for.
  srAnalysisNodeNotFound = 16,
  srInvalidKind = 17,
  // An analytics template.
  srTemplateNotFound = 18,
  srTimeRangeNotFound = 19,
  srRuleNotFound = 20,
  srReactionNotFound = 21,
  srTriggerNotFound = 22,
  srProfileNotFound = 23,
  srPermanentRecordingNotFound = 25,
  srLiveStreamNotFound = 26,
  srEventNotFound = 28,
  srRecordingTaskNotFound = 30,
  srRecordingChannelNotFound = 31,
  srStartByNotFound = 32,
  srStopByNotFound = 33,
  srOnStartNotFound = 34,
  srOnStopNotFound = 35,
  srAlarmNotFound = 36,
  srAlarmMediaChannelNotFound = 37,
  srBlockingFilterNotFound = 38,
  srBlockingFilterEntryNotFound = 39,
  srCenterPLCServerNotFound = 40,
  srTourNotFound = 41,
  srCycleNotFound = 42,
  srTimerNotFound = 43,
  srTourPositionNotFound = 44,
  srCycleChannelNotFound = 45,
  srEmbeddedTickNotFound = 46,
  srMainTickNotFound = 47,
  srFilterNotFound = 48,
  srFilterActionNotFound = 49,
  // The camera channel is no fish-eye camera, or has no dewarping settings.
  srNoFishEyeCamera = 50,
  srNoDewarpingSettings = 51,
  srDlsDssNotFound = 53,
};

// The 8-bit codes of the setup tree queries (hardware I/O ids, tour positions,
// cycle channels, fish-eye cameras, failover hosts, DLS/DSS settings).
enum TPlxQueryResult : uint8_t {
  qrOk = 0,
  // The addressed node is absent or a link leads to no node.
  qrMissing = 1,
  // The media channel, or the failover entry.
  qrMediaChannelNotFound = 14,
  qrTourPositionNotFound = 41,
  qrCycleChannelNotFound = 42,
  qrDlsDssNotFound = 53,
};
