// The kinds of configured resources. Actions carry resource kinds of their own,
// with another numbering (messages/action.h); the two never mix.
#pragma once

#include <cstdint>

enum class TRessourceKind : int32_t {
  VideoInput = 1,
  VideoOutput = 2,
  InputContact = 3,
  OutputContact = 4,
  MonitorCycle = 5,
  CameraTour = 6,
  Alarm = 7,
  Relation = 8,
  MonitorGroup = 9,
  SystemTimer = 10,
  Event = 11,
  RightProfile = 12,
  ReportText = 13,
  StateProfile = 14,
  QsmIIEventTyp = 15,
  QsmIIServer = 16,
  ThresholdValue = 17,
  Illuminator = 18,
};

// The kinds of resource links of a device interface.
enum class TRessourceLinkKind : int32_t {
  VideoSensor = 1,
  VideoInputLink = 2,
  VideoOutputLink = 3,
};
