// The browse kinds of the action editor's parameter rows (1 to 30): the hint
// of a row's browse button, the refinement of a kind by the action's category
// and the name a row shows for its number, looked up in a setup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CServerSetupObject;

namespace BrowseKind {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t VideoInput = 1;
inline constexpr uint32_t PTZHead = 2;
inline constexpr uint32_t VideoSensor = 3;
inline constexpr uint32_t VideoOutput = 4;
inline constexpr uint32_t Alarm = 5;
inline constexpr uint32_t Event = 6;
inline constexpr uint32_t QsmEvent = 7;
inline constexpr uint32_t QsmServer = 8;
inline constexpr uint32_t NamedAction = 9;
inline constexpr uint32_t InputContact = 10;
inline constexpr uint32_t OutputContact = 11;
inline constexpr uint32_t Client = 12;
inline constexpr uint32_t User = 13;
inline constexpr uint32_t VSInterface = 14;
inline constexpr uint32_t PTZInterface = 15;
inline constexpr uint32_t RawInterface = 16;
inline constexpr uint32_t StateProfile = 17;
inline constexpr uint32_t RightProfile = 18;
inline constexpr uint32_t MonitorGroup = 19;
inline constexpr uint32_t ReportText = 20;
inline constexpr uint32_t CameraCycle = 21;
inline constexpr uint32_t CameraTour = 22;
inline constexpr uint32_t TimeRange = 23;
inline constexpr uint32_t SystemTimer = 24;
inline constexpr uint32_t EventRelation = 25;
inline constexpr uint32_t ErrorCode = 26;
inline constexpr uint32_t ErrorSubCode = 27;
inline constexpr uint32_t WarningCode = 28;
inline constexpr uint32_t WarningSubCode = 29;
inline constexpr uint32_t Illuminator = 30;
inline constexpr uint32_t Last = 30;
}  // namespace BrowseKind

// Action categories that refine a kind: camera control, video sensors, illuminators.
inline constexpr int32_t kCameraControlCategory = 3;
inline constexpr int32_t kVideoSensorCategory = 8;
inline constexpr int32_t kIlluminatorCategory = 12;

// Video input becomes video sensor (8), PTZ head (3) or illuminator (12);
// then user becomes VS interface (8) or PTZ interface (3); then client becomes
// VS interface (8).
uint32_t RefineBrowseKind(uint32_t kind, int32_t category);

// The button hint of the kind; empty outside 1 to 30.
std::string BrowseKindHint(uint32_t kind);

// Kinds whose pick passes a 64-bit id (users, interfaces, time ranges).
bool BrowseKindPicksWide(uint32_t kind);

// The name of the number for the kind in the setup; empty when nothing of the
// kind has the number. Subcodes (27, 29) need the linked code: none or 0
// gives no name. 0 gives "rest of time" for a time range and no name otherwise.
std::string BrowseKindName(CServerSetupObject& setup, uint32_t kind, int32_t number,
                           std::optional<int32_t> linkedCode = std::nullopt);
