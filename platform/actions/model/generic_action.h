#pragma once

#include <cstdint>
#include <string>

#include "platform/actions/model/action.h"

// An action without name or entry that carries the resources of an action of
// the older code base (video input and output, input and output contact) and
// one Int32, for match templates to fill their actions from.

namespace PlxPLC {

// A channel that owns its name: an empty one is 0, empty, 0.
struct TPlxChannelRecord {
  int64_t id = 0;
  std::u16string name;
  int32_t number = 0;

  // A null record or name pointer gives the empty parts.
  static TPlxChannelRecord From(const TMediaChannelID* channel);
  bool IsEmpty() const { return id == 0 && number == 0 && name.empty(); }
};

class TPlxGenericAction : public TPlxAction {
 public:
  // One reference.
  TPlxGenericAction(const TMediaChannelID* video_input, const TMediaChannelID* video_output,
                    const TMediaChannelID* input_contact, const TMediaChannelID* output_contact, int32_t generic_int32);
  TPlxGenericAction(const TPlxGenericAction& other);

  TPlxAction* Clone() override;
  // A generic action has no stored forms: these write nothing.
  void StoreToDisplayText(TPlxDisplayWriter& writer) override;
  void StoreToText(TPlxTextWriter& writer) override;
  void StoreToBinary(TPlxBinaryWriter& writer) override;

  // The record, or null when it is the empty one. The name points into this object.
  const TMediaChannelID* VideoInput();
  const TMediaChannelID* VideoOutput();
  const TMediaChannelID* InputContact();
  const TMediaChannelID* OutputContact();
  int32_t GenericInt32() const { return generic_int32_; }

 private:
  const TMediaChannelID* View(int index);

  TPlxChannelRecord channels_[4];
  int32_t generic_int32_;
  TMediaChannelID views_[4]{};
};

}  // namespace PlxPLC
