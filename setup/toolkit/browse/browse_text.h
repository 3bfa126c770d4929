// Ids of the texts of the browse forms.
#pragma once

#include <cstdint>

namespace BrowseText {
// These numbers reach the screen through TaviSetString or as a form's title id, so a changed
// number shows another text and still compiles.
inline constexpr uint32_t PTZHeads = 10702;
// The tests pass 10704 and 10948 as bare numbers, so a renumbering here has to be repeated there.
// The text itself ends in a space.
inline constexpr uint32_t VideoInputs = 10704;
inline constexpr uint32_t VideoSensors = 10706;
inline constexpr uint32_t VideoOutputs = 10708;
inline constexpr uint32_t MonitorGroups = 10710;
inline constexpr uint32_t RightProfiles = 10712;
inline constexpr uint32_t CameraCycles = 10714;
inline constexpr uint32_t CameraTours = 10716;
inline constexpr uint32_t InputContacts = 10718;
inline constexpr uint32_t OutputContacts = 10720;
inline constexpr uint32_t Illuminators = 10721;
inline constexpr uint32_t AllUsers = 10722;
inline constexpr uint32_t RealUsers = 10724;
// Caption of the box of kinds, not a kind: the constants compared with GetKind() live in the
// separate UserKind scope.
inline constexpr uint32_t UserKind = 10725;
inline constexpr uint32_t Users = 10726;
inline constexpr uint32_t Clients = 10727;
// Plural, an entry of the box of kinds; the singular Interface below is the caption of the
// resource browsers' box.
inline constexpr uint32_t Interfaces = 10728;
inline constexpr uint32_t QL40Interfaces = 10730;
inline constexpr uint32_t TaviTelInterfaces = 10732;
inline constexpr uint32_t RAWDeviceInterfaces = 10734;
inline constexpr uint32_t Alarms = 10770;
inline constexpr uint32_t Events = 10772;
inline constexpr uint32_t QsmServers = 10774;
inline constexpr uint32_t QsmEvents = 10775;
inline constexpr uint32_t StateProfiles = 10776;
inline constexpr uint32_t RightProfilesWithId = 10777;
inline constexpr uint32_t EventRelations = 10778;
inline constexpr uint32_t Timer = 10780;
inline constexpr uint32_t ReportTexts = 10782;
inline constexpr uint32_t NamedActions = 10784;
inline constexpr uint32_t TimeRanges = 10786;
inline constexpr uint32_t SystemErrorCodes = 10788;
inline constexpr uint32_t SystemErrorSubCodes = 10790;
inline constexpr uint32_t SystemWarningCodes = 10792;
inline constexpr uint32_t SystemWarningSubCodes = 10794;
// In the box of kinds this entry carries the value 0, which switches the narrowing off.
inline constexpr uint32_t All = 10944;
inline constexpr uint32_t AllUsable = 10946;
inline constexpr uint32_t Interface = 10948;
inline constexpr uint32_t ErrorCode = 12200;
inline constexpr uint32_t WarningCode = 12202;
inline constexpr uint32_t SubCode = 12204;
inline constexpr uint32_t Text = 12206;
inline constexpr uint32_t QsmServer = 10650;
// Only the wording of the row; the code recognises the row itself by its null Data.
inline constexpr uint32_t RestOfTime = 40803;
}  // namespace BrowseText
