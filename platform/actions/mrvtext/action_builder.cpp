#include "platform/actions/mrvtext/action_builder.h"

#include <bit>
#include <utility>

#include "platform/actions/model/action.h"
#include "platform/actions/model/bstr.h"

namespace PlxPLC {

namespace {

// A BSTR freed on every way out.
class TOwnedBstr {
 public:
  TOwnedBstr() = default;
  TOwnedBstr(const TOwnedBstr&) = delete;
  TOwnedBstr& operator=(const TOwnedBstr&) = delete;
  ~TOwnedBstr() { SysFreeString(text_); }
  BSTR* Out() { return &text_; }
  std::u16string Text() const { return std::u16string(BstrView(text_)); }

 private:
  BSTR text_ = nullptr;
};

std::u16string NameOf(const char16_t* name) { return name ? std::u16string(name) : std::u16string(); }

}  // namespace

ParameterAccessor::ParameterAccessor(IPlavikAction* action, std::u16string name)
    : action_(action), name_(std::move(name)) {
  if (action_) action_->AddRef();
}

ParameterAccessor::~ParameterAccessor() {
  if (action_) action_->Release();
}

bool ParameterAccessor::HasValue() const { return action_ && action_->HasParameter(name_.c_str()); }

bool ParameterAccessor::GetBool() const {
  bool value = false;
  return action_ && action_->GetBoolParameter(name_.c_str(), &value) && value;
}

int32_t ParameterAccessor::GetInt32() const {
  int32_t value = 0;
  return action_ && action_->GetInt32Parameter(name_.c_str(), &value) ? value : 0;
}

int64_t ParameterAccessor::GetInt64() const {
  int64_t value = 0;
  return action_ && action_->GetInt64Parameter(name_.c_str(), &value) ? value : 0;
}

double ParameterAccessor::GetDouble() const {
  double value = 0.0;
  return action_ && action_->GetDoubleParameter(name_.c_str(), &value) ? value : 0.0;
}

std::u16string ParameterAccessor::GetString() const {
  TOwnedBstr text;
  if (!action_ || !action_->GetStringParameter(name_.c_str(), text.Out())) return {};
  return text.Text();
}

Zantor::TZantorDateTime ParameterAccessor::GetDateTime() const {
  TPlxDateTime value{};
  if (!action_ || !action_->GetDateTimeParameter(name_.c_str(), &value)) return {};
  return std::bit_cast<Zantor::TZantorDateTime>(value);
}

TPlxGuid ParameterAccessor::GetGuid() const {
  TPlxGuid value{};
  if (!action_ || !action_->GetGuidParameter(name_.c_str(), &value)) return {};
  return value;
}

EventTypeValue ParameterAccessor::GetEventType() const {
  TEventTypeID value{};
  if (!action_ || !action_->GetEventTypeParameter(name_.c_str(), &value)) return {};
  return {value.id, NameOf(value.name)};
}

MediaChannelValue ParameterAccessor::GetMediaChannel() const {
  TMediaChannelID value{};
  if (!action_ || !action_->GetMediaChannelParameter(name_.c_str(), &value)) return {};
  return {value.id, NameOf(value.name), value.number};
}

ResourceValue ParameterAccessor::GetResource() const {
  TResourceID value{};
  if (!action_ || !action_->GetResourceParameter(name_.c_str(), &value)) return {};
  return {value.id, NameOf(value.name)};
}

RectValue ParameterAccessor::GetRect() const {
  TPlcRect value{};
  if (!action_ || !action_->GetRectParameter(name_.c_str(), &value)) return {};
  return {value.left, value.top, value.right, value.bottom};
}

void ParameterAccessor::SetBool(bool value) {
  if (action_) action_->SetBoolParameter(name_.c_str(), value);
}

void ParameterAccessor::SetInt32(int32_t value) {
  if (action_) action_->SetInt32Parameter(name_.c_str(), value);
}

void ParameterAccessor::SetInt64(int64_t value) {
  if (action_) action_->SetInt64Parameter(name_.c_str(), &value);
}

void ParameterAccessor::SetDouble(double value) {
  if (action_) action_->SetDoubleParameter(name_.c_str(), &value);
}

void ParameterAccessor::SetString(std::u16string_view value) {
  if (action_) action_->SetStringParameter(name_.c_str(), std::u16string(value).c_str());
}

void ParameterAccessor::SetDateTime(const Zantor::TZantorDateTime& value) {
  const auto record = std::bit_cast<TPlxDateTime>(value);
  if (action_) action_->SetDateTimeParameter(name_.c_str(), &record);
}

void ParameterAccessor::SetGuid(const TPlxGuid& value) {
  if (action_) action_->SetGuidParameter(name_.c_str(), &value);
}

void ParameterAccessor::SetEventType(const EventTypeValue& value) {
  const TEventTypeID record{value.Id, value.Name.c_str()};
  if (action_) action_->SetEventTypeParameter(name_.c_str(), &record);
}

void ParameterAccessor::SetMediaChannel(const MediaChannelValue& value) {
  const TMediaChannelID record{value.Id, value.Name.c_str(), value.Number};
  if (action_) action_->SetMediaChannelParameter(name_.c_str(), &record);
}

void ParameterAccessor::SetResource(const ResourceValue& value) {
  const TResourceID record{value.Id, value.Name.c_str()};
  if (action_) action_->SetResourceParameter(name_.c_str(), &record);
}

void ParameterAccessor::SetRect(const RectValue& value) {
  const TPlcRect record{value.A, value.B, value.C, value.D};
  if (action_) action_->SetRectParameter(name_.c_str(), &record);
}

void ParameterAccessor::SetEnum(int32_t value, int32_t enum_type) {
  if (action_) action_->SetEnumParameter(name_.c_str(), value, enum_type);
}

void ActionBuilder::Hold(IPlavikAction* action) {
  action->AddRef();
  action_ = action;
  action->AddRef();
  view_ = action;
}

void ActionBuilder::CreateByName(std::u16string_view name) {
  Release();
  // A new object has no reference; the builder takes both.
  Hold(new TPlxAction(name, false));
}

void ActionBuilder::CreateFromMatchAction(IPlavikAction* action) {
  Release();
  if (action) Hold(action);
}

std::u16string ActionBuilder::GetName() const { return action_ ? NameOf(action_->GetActionName()) : u""; }

ParameterAccessor ActionBuilder::Parameter(std::u16string_view name) const {
  return ParameterAccessor(view_, std::u16string(name));
}

void ActionBuilder::Release() {
  if (IPlavikAction* view = std::exchange(view_, nullptr)) view->Release();
  if (IPlavikAction* action = std::exchange(action_, nullptr)) action->Release();
}

std::u16string PlatformText(IPlavikAction& action) {
  TOwnedBstr text;
  action.StoreToTextBufferW(text.Out());
  return text.Text();
}

}  // namespace PlxPLC
