#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/date_time.h"
#include "platform/actions/include/plx_actions.h"

// The action a map entry fills or reads, and a typed view of one of its
// parameters, over the action object's published interface.

namespace PlxPLC {

struct IPlavikAction;

struct EventTypeValue {
  int64_t Id = 0;
  std::u16string Name;
};

struct MediaChannelValue {
  int64_t Id = 0;
  std::u16string Name;
  int32_t Number = 0;
};

struct ResourceValue {
  TPlxGuid Id{};
  std::u16string Name;
};

// The four values in the order of the text.
struct RectValue {
  int16_t A = 0;
  int16_t B = 0;
  int16_t C = 0;
  int16_t D = 0;
};

// One named parameter of an action; holds a reference to the action while it
// lives. Without an action nothing is held, every get gives the zero value
// and every set does nothing.
class ParameterAccessor {
 public:
  ParameterAccessor(IPlavikAction* action, std::u16string name);
  ParameterAccessor(const ParameterAccessor&) = delete;
  ParameterAccessor& operator=(const ParameterAccessor&) = delete;
  ~ParameterAccessor();

  bool HasValue() const;

  // The value, or the zero value of the type when the action holds none that
  // reads as that type.
  bool GetBool() const;
  int32_t GetInt32() const;
  int64_t GetInt64() const;
  double GetDouble() const;
  std::u16string GetString() const;
  Zantor::TZantorDateTime GetDateTime() const;
  TPlxGuid GetGuid() const;
  EventTypeValue GetEventType() const;
  MediaChannelValue GetMediaChannel() const;
  ResourceValue GetResource() const;
  RectValue GetRect() const;

  // Each replaces an earlier value of the name.
  void SetBool(bool value);
  void SetInt32(int32_t value);
  void SetInt64(int64_t value);
  void SetDouble(double value);
  void SetString(std::u16string_view value);
  void SetDateTime(const Zantor::TZantorDateTime& value);
  void SetGuid(const TPlxGuid& value);
  void SetEventType(const EventTypeValue& value);
  void SetMediaChannel(const MediaChannelValue& value);
  void SetResource(const ResourceValue& value);
  void SetRect(const RectValue& value);
  // An Int32 value with its enumeration type code.
  void SetEnum(int32_t value, int32_t enum_type);

 private:
  IPlavikAction* action_;
  std::u16string name_;
};

// Two counted references to one action: the action and the view the
// accessors are made from. Both are empty until an action is created or taken.
class ActionBuilder {
 public:
  ActionBuilder() = default;
  ActionBuilder(const ActionBuilder&) = delete;
  ActionBuilder& operator=(const ActionBuilder&) = delete;
  ~ActionBuilder() { Release(); }

  // A new action of the catalogue name (one without catalogue entry for an
  // unknown name), held twice.
  void CreateByName(std::u16string_view name);
  // The caller keeps its own reference; null holds nothing.
  void CreateFromMatchAction(IPlavikAction* action);
  // The action's name; empty without action.
  std::u16string GetName() const;
  ParameterAccessor Parameter(std::u16string_view name) const;
  // Releases the view, then the action.
  void Release();

  bool HasAction() const { return action_ != nullptr; }
  IPlavikAction* Action() const { return action_; }

 private:
  void Hold(IPlavikAction* action);

  IPlavikAction* action_ = nullptr;
  IPlavikAction* view_ = nullptr;
};

// The action's platform text form.
std::u16string PlatformText(IPlavikAction& action);

}  // namespace PlxPLC
