#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "framework/base/text_convert.h"
#include "platform/actions/mrvtext/mrv_entries.h"
#include "platform/actions/mrvtext/mrv_maps.h"
#include "platform/actions/mrvtext/mrv_steps.h"

// The hooks of the entries that do more than run their steps (the special
// column of the map tables).

namespace PlxPLC {

namespace {

// move: an action with a Zoom value is written as the Ex text of its key,
// through the restore steps of the Ex row (which take no label, so they serve
// as description steps); one without as the key with the row's own steps.
void DescribeMove(const TMrvEntry& entry, ActionBuilder& builder, DescriptionContext& context) {
  if (!builder.Parameter(u"Zoom").HasValue()) {
    RunDescriptionSteps(entry.DescriptionSteps(), builder, context.Items);
    return;
  }
  context.MrvName = std::u16string(entry.key) + u"Ex";
  const TMrvEntry* ex = FindRestoreEntry(context.MrvName);
  if (ex == nullptr) throw std::logic_error("Mrv map has no entry " + Zantor::WideToUtf8(context.MrvName));
  RunDescriptionSteps(ex->RestoreSteps(), builder, context.Items);
}

// pushaf: written as the raw output text of the same camera with the output "FocusPushAF".
void DescribePushAF(const TMrvEntry& entry, ActionBuilder& builder, DescriptionContext& context) {
  context.MrvName = u"CameraRAWOutput";
  RunDescriptionSteps(entry.DescriptionSteps(), builder, context.Items);
  context.Items.push_back(u"\"FocusPushAF\"");
}

constexpr const char16_t* kSterileZone = u"SterileZoneNumber";
constexpr const char16_t* kVirtualFence = u"VirtualFenceNumber";
// The alarm type's enumeration and its values.
constexpr int32_t kAlarmReasonType = 4165;
constexpr int32_t kSterileZoneType = 0;
constexpr int32_t kVirtualFenceType = 1;

// vmx, after the first step: the last tokens labelled with the zone and the
// fence number, wherever they stand. Both: each into its own parameter by the
// labelled Int32 steps. One: its number into Number and its kind into
// ObsilaVMXAlarmType, and the current token moves on by one.
void RestoreVmx(const TMrvEntry& entry, ActionBuilder& builder, TokenList& tokens) {
  const std::span<const TMrvStep> steps = entry.RestoreSteps();
  RunRestoreSteps(steps.first(1), builder, tokens);
  std::optional<size_t> zone, fence;
  for (size_t i = 0; i < tokens.Tokens.size(); ++i) {
    if (MrvLabelEquals(kSterileZone, tokens.Tokens[i].Label)) {
      zone = i;
    } else if (MrvLabelEquals(kVirtualFence, tokens.Tokens[i].Label)) {
      fence = i;
    }
  }
  if (zone && fence) {
    RestoreInt32Field(builder, tokens, kSterileZone, kSterileZone);
    RestoreInt32Field(builder, tokens, kVirtualFence, kVirtualFence);
  } else if (zone || fence) {
    const ParameterToken& found = tokens.Tokens[zone ? *zone : *fence];
    builder.Parameter(u"Number").SetInt32(MrvNumberInt32(found.Integer));
    builder.Parameter(u"ObsilaVMXAlarmType").SetEnum(zone ? kSterileZoneType : kVirtualFenceType, kAlarmReasonType);
    ++tokens.NextToken;
  }
  RunRestoreSteps(steps.subspan(1), builder, tokens);
}

// vmx, after the first step: Number labelled by the alarm type, unless the
// type is unset or the largest Int32.
void DescribeVmx(const TMrvEntry& entry, ActionBuilder& builder, DescriptionContext& context) {
  const std::span<const TMrvStep> steps = entry.DescriptionSteps();
  RunDescriptionSteps(steps.first(1), builder, context.Items);
  const ParameterAccessor type = builder.Parameter(u"ObsilaVMXAlarmType");
  if (type.HasValue()) {
    const int32_t value = type.GetInt32();
    if (value != std::numeric_limits<int32_t>::max()) {
      DescribeInt32Parameter(builder, context.Items, u"Number",
                             value != kSterileZoneType ? u"VirtualFenceNumber: " : u"SterileZoneNumber: ");
    }
  }
  RunDescriptionSteps(steps.subspan(1), builder, context.Items);
}

}  // namespace

extern const TMrvSpecialHooks kMrvSpecialmove = {nullptr, DescribeMove};
extern const TMrvSpecialHooks kMrvSpecialpushaf = {nullptr, DescribePushAF};
extern const TMrvSpecialHooks kMrvSpecialvmx = {RestoreVmx, DescribeVmx};

}  // namespace PlxPLC
