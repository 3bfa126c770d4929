// The setup program's checks of the video routing: which video outputs and
// inputs are active, and the error message of a video link that breaks a rule.
// The checks and update passes on the routing classes themselves are declared
// with the classes (setupmodel/video_routing_setup.h) and defined here.
#pragma once

#include <cstdint>
#include <string>

#include "setupmodel/video_routing_setup.h"

class TRessource;

// Texts of the routing checks and the group dialog.
namespace RoutingText {
inline constexpr uint32_t DoubleNames = 10142;
inline constexpr uint32_t EmptyString = 10144;
inline constexpr uint32_t GroupEmpty = 11100;
inline constexpr uint32_t OutputMissing = 11120;
inline constexpr uint32_t OutputsOnTwoInterfaces = 11122;
inline constexpr uint32_t OutputInGroup = 11124;
inline constexpr uint32_t InputMissing = 11126;
inline constexpr uint32_t LinkOnOneInterface = 11128;
inline constexpr uint32_t OutputInOtherPath = 11130;
inline constexpr uint32_t InputInOtherPath = 11132;
inline constexpr uint32_t GroupRemovalRefused = 11050;
inline constexpr uint32_t GroupMissing = 11102;
inline constexpr uint32_t GroupInvalid = 11104;
inline constexpr uint32_t NamedGroupInvalid = 11106;
inline constexpr uint32_t NamedGroupInactive = 11108;
inline constexpr uint32_t GroupUsedByPath = 11110;
inline constexpr uint32_t PathEmpty = 11140;
inline constexpr uint32_t LinksApart = 11142;
inline constexpr uint32_t LastInputApart = 11144;
inline constexpr uint32_t PathNotConnected = 11146;
inline constexpr uint32_t NamedPathInvalid = 11148;
inline constexpr uint32_t NamedPathInactive = 11150;
inline constexpr uint32_t SaveAnyway = 11160;
}  // namespace RoutingText

// The resource exists, its own flag is set and so is its interface's (its
// owner, a device interface).
bool RoutingResourceActive(const TRessource* resource);

// The error text of a failed link check (empty for Ok).
std::string LinkCheckText(LinkCheckResult result, const CVR_VideoLink& link, const CVR_LinkCheckFound& found);

// The error box of the routing dialogs: caption "TaviSet", the text, the
// detail after an empty line (none when empty), OK.
void ShowRoutingError(const std::string& text, const std::string& detail = {});

// Runs CVR_ListOfVPs::CheckLink and shows the error of a failure (caption
// "TaviSet", OK); input and output are the link's ends as far as found.
// Answers whether the link passed.
bool CheckVideoLink(const CVR_VideoLink& link, const CVR_ListOfVPs& paths, const CVR_VideoPath* edited,
                    TVideoInput*& input, TVideoOutput*& output);
