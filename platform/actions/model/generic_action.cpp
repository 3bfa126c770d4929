#include "platform/actions/model/generic_action.h"

namespace PlxPLC {

TPlxChannelRecord TPlxChannelRecord::From(const TMediaChannelID* channel) {
  if (channel == nullptr) return {};
  return {channel->id, channel->name ? std::u16string(channel->name) : std::u16string(), channel->number};
}

TPlxGenericAction::TPlxGenericAction(const TMediaChannelID* video_input, const TMediaChannelID* video_output,
                                     const TMediaChannelID* input_contact, const TMediaChannelID* output_contact,
                                     int32_t generic_int32)
    : TPlxAction(u"", true),
      channels_{TPlxChannelRecord::From(video_input), TPlxChannelRecord::From(video_output),
                TPlxChannelRecord::From(input_contact), TPlxChannelRecord::From(output_contact)},
      generic_int32_(generic_int32) {}

TPlxGenericAction::TPlxGenericAction(const TPlxGenericAction& other)
    : TPlxAction(other),
      channels_{other.channels_[0], other.channels_[1], other.channels_[2], other.channels_[3]},
      generic_int32_(other.generic_int32_) {}

TPlxAction* TPlxGenericAction::Clone() { return new TPlxGenericAction(*this); }

void TPlxGenericAction::StoreToDisplayText(TPlxDisplayWriter&) {}

void TPlxGenericAction::StoreToText(TPlxTextWriter&) {}

void TPlxGenericAction::StoreToBinary(TPlxBinaryWriter&) {}

const TMediaChannelID* TPlxGenericAction::View(int index) {
  const TPlxChannelRecord& channel = channels_[index];
  if (channel.IsEmpty()) return nullptr;
  views_[index] = {channel.id, channel.name.c_str(), channel.number};
  return &views_[index];
}

const TMediaChannelID* TPlxGenericAction::VideoInput() { return View(0); }

const TMediaChannelID* TPlxGenericAction::VideoOutput() { return View(1); }

const TMediaChannelID* TPlxGenericAction::InputContact() { return View(2); }

const TMediaChannelID* TPlxGenericAction::OutputContact() { return View(3); }

}  // namespace PlxPLC
