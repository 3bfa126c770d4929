#include "platform/actions/model/action.h"

#include <bit>
#include <tuple>
#include <vector>

#include "compat/com/com_iids.h"
#include "framework/base/date_time.h"
#include "platform/actions/model/binary_form.h"
#include "platform/actions/model/catalogue_names.h"
#include "platform/actions/model/display_text.h"
#include "platform/actions/model/event_data.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/model/value_texts.h"

namespace PlxPLC {

namespace {

// Names from the slots; null counts as empty.
std::u16string_view N(const char16_t* name) { return name ? std::u16string_view(name) : std::u16string_view(); }

bool IsOfKind(int32_t domain, TPlxAction::TResource kind) {
  switch (kind) {
    case TPlxAction::TResource::VideoInput:
      return domain == pdVideoInput || domain == pdPTZHead || domain == pdAudioInput;
    case TPlxAction::TResource::VideoOutput:
      return domain == pdVideoOutput;
    case TPlxAction::TResource::InputContact:
      return domain == pdInputContact;
    case TPlxAction::TResource::OutputContact:
      return domain == pdOutputContact;
  }
  return false;
}

}  // namespace

TPlxAction::TPlxAction(std::u16string_view name, bool add_reference) : TPlxAction(kClassAction, name, add_reference) {}

TPlxAction::TPlxAction(int32_t message_class, std::u16string_view name, bool add_reference)
    : TPlxMessage(message_class, name, add_reference), entry_(TPlxActionCatalogue::Instance().FindAction(name)) {}

TPlxAction::TPlxAction(const TPlxAction& other)
    : TPlxMessage(other.MessageClass(), other.Name(), true),
      entry_(TPlxActionCatalogue::Instance().FindAction(other.Name())) {
  parameters_.Copy(other.parameters_);
}

TPlxAction::~TPlxAction() = default;

HRESULT TPlxAction::QueryInterface(const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (riid == com_ids::IID_IUnknown || riid == AsIID(IID_IPlavikMessage) || riid == AsIID(IID_IPlavikAction)) {
    *ppv = static_cast<IPlavikAction*>(this);
    AddRef();
    return S_OK;
  }
  if (riid == com_ids::IID_IMarshal) return Marshaler() ? Marshaler()->QueryInterface(riid, ppv) : E_NOINTERFACE;
  return E_NOINTERFACE;
}

int32_t TPlxAction::GetActionClass() { return entry_ && entry_->ActionClass() ? entry_->ActionClass()->Code() : 0; }

const char16_t* TPlxAction::GetActionClassName() {
  return entry_ && entry_->ActionClass() ? entry_->ActionClass()->NameW().c_str() : u"";
}

int32_t TPlxAction::GetActionCode() { return entry_ ? entry_->Code() : 0; }

const char16_t* TPlxAction::GetActionName() { return entry_ ? entry_->NameW().c_str() : Name().c_str(); }

const char16_t* TPlxAction::GetActionPlainName() { return entry_ ? entry_->DisplayNameW().c_str() : u""; }

const char16_t* TPlxAction::GetActionDescription() { return entry_ ? entry_->DescriptionW().c_str() : u""; }

int32_t TPlxAction::GetActionPriority() { return entry_ ? entry_->Priority() : 0; }

int32_t TPlxAction::GetActionFlags() { return entry_ ? entry_->Flags() : 0; }

IPlavikMatchAction* TPlxAction::CreateMatchAction() {
  auto* match_action = new TPlxMatchAction(Name(), false);
  match_action->Parameters().Copy(parameters_);
  return match_action;
}

TPlxMatchAction* TPlxAction::CreateMatchTemplate() {
  auto* match_action = new TPlxMatchAction(Name(), true);
  match_action->Parameters().Copy(parameters_);
  return match_action;
}

int32_t TPlxAction::GetNumberOfParameters() { return static_cast<int32_t>(parameters_.Count()); }

// The callback may come through the C table, as a C caller's table of
// functions with no C++ type behind it: the sanitizer's type check cannot see it.
__attribute__((no_sanitize("vptr"))) void TPlxAction::EnumerateParameters(IPlxParameterCallback* callback) {
  if (callback == nullptr) return;
  // A snapshot: the callback may change this action's parameters.
  std::vector<std::tuple<std::u16string, int32_t, int32_t>> entries;
  parameters_.Enumerate([&](const std::u16string& name, int32_t type, int32_t enum_type) {
    entries.emplace_back(name, type, enum_type);
  });
  for (const auto& [name, type, enum_type] : entries) callback->Parameter(name.c_str(), type, enum_type);
}

bool TPlxAction::HasParameter(const char16_t* name) { return parameters_.Has(N(name)); }

void TPlxAction::RemoveParameter(const char16_t* name) { parameters_.Remove(N(name)); }

int32_t TPlxAction::GetParameterType(const char16_t* name) { return parameters_.GetType(N(name)); }

int32_t TPlxAction::GetParameterEnumType(const char16_t* name) { return parameters_.GetEnumType(N(name)); }

bool TPlxAction::GetBoolParameter(const char16_t* name, bool* value) {
  return value && parameters_.GetBool(N(name), *value);
}

bool TPlxAction::GetInt32Parameter(const char16_t* name, int32_t* value) {
  return value && parameters_.GetInt32(N(name), *value);
}

bool TPlxAction::GetInt64Parameter(const char16_t* name, int64_t* value) {
  return value && parameters_.GetInt64(N(name), *value);
}

bool TPlxAction::GetDoubleParameter(const char16_t* name, double* value) {
  return value && parameters_.GetDouble(N(name), *value);
}

bool TPlxAction::GetStringParameter(const char16_t* name, BSTR* value) {
  const TPlxParameter* parameter = parameters_.Find(N(name));
  return value && parameter && parameter->Value().AsBSTR(*value);
}

bool TPlxAction::GetDateTimeParameter(const char16_t* name, TPlxDateTime* value) {
  Zantor::TZantorDateTime time;
  if (value == nullptr || !parameters_.GetDateTime(N(name), time)) return false;
  *value = std::bit_cast<TPlxDateTime>(time);
  return true;
}

bool TPlxAction::GetGuidParameter(const char16_t* name, TPlxGuid* value) {
  return value && parameters_.GetGuid(N(name), *value);
}

bool TPlxAction::GetEventTypeParameter(const char16_t* name, TEventTypeID* value) {
  return value && parameters_.GetEventType(N(name), *value);
}

bool TPlxAction::GetMediaChannelParameter(const char16_t* name, TMediaChannelID* value) {
  return value && parameters_.GetMediaChannel(N(name), *value);
}

bool TPlxAction::GetResourceParameter(const char16_t* name, TResourceID* value) {
  return value && parameters_.GetResource(N(name), *value);
}

bool TPlxAction::GetRectParameter(const char16_t* name, TPlcRect* value) {
  return value && parameters_.GetRect(N(name), *value);
}

bool TPlxAction::GetDataSetParameter(const char16_t* name, const TPlcDataSetRecord** records, int32_t* count) {
  return records && count && parameters_.GetDataSet(N(name), *records, *count);
}

void TPlxAction::SetBoolParameter(const char16_t* name, bool value) { parameters_.SetBool(N(name), value); }

void TPlxAction::SetInt32Parameter(const char16_t* name, int32_t value) { parameters_.SetInt32(N(name), value); }

// The setters that take a pointer leave the action alone for a null one.

void TPlxAction::SetInt64Parameter(const char16_t* name, const int64_t* value) {
  if (value) parameters_.SetInt64(N(name), *value);
}

void TPlxAction::SetDoubleParameter(const char16_t* name, const double* value) {
  if (value) parameters_.SetDouble(N(name), *value);
}

void TPlxAction::SetStringParameter(const char16_t* name, const char16_t* value) {
  parameters_.SetString(N(name), value);
}

void TPlxAction::SetDateTimeParameter(const char16_t* name, const TPlxDateTime* value) {
  if (value) parameters_.SetDateTime(N(name), std::bit_cast<Zantor::TZantorDateTime>(*value));
}

void TPlxAction::SetGuidParameter(const char16_t* name, const TPlxGuid* value) {
  if (value) parameters_.SetGuid(N(name), *value);
}

void TPlxAction::SetEventTypeParameter(const char16_t* name, const TEventTypeID* value) {
  if (value) parameters_.SetEventType(N(name), *value);
}

void TPlxAction::SetMediaChannelParameter(const char16_t* name, const TMediaChannelID* value) {
  if (value) parameters_.SetMediaChannel(N(name), *value);
}

void TPlxAction::SetResourceParameter(const char16_t* name, const TResourceID* value) {
  if (value) parameters_.SetResource(N(name), *value);
}

void TPlxAction::SetRectParameter(const char16_t* name, const TPlcRect* value) {
  if (value) parameters_.SetRect(N(name), *value);
}

void TPlxAction::SetDataSetParameter(const char16_t* name, const TPlcDataSetRecord* records, int32_t count) {
  parameters_.SetDataSet(N(name), records, count);
}

void TPlxAction::SetEnumParameter(const char16_t* name, int32_t value, int32_t enum_type) {
  parameters_.SetInt32(N(name), value, enum_type);
}

bool TPlxAction::GetEventData(void* event_data) {
  if (event_data != nullptr) PlxPLC::GetEventData(*this, *static_cast<TPlxEventData*>(event_data));
  return false;
}

TPlxAction* TPlxAction::Clone() { return new TPlxAction(*this); }

int32_t TPlxAction::GetInternalIndex() { return entry_ ? entry_->InternalIndex() : 0; }

void TPlxAction::StoreToDisplayText(TPlxDisplayWriter& writer) { WriteDisplayText(writer, *this); }

void TPlxAction::StoreToText(TPlxTextWriter& writer) { WriteTextMessage(writer, *this); }

void TPlxAction::StoreToBinary(TPlxBinaryWriter& writer) { WriteBinaryMessage(writer, *this); }

const TPlxParameter* TPlxAction::DescriptionRecord() const {
  const auto* match_action = dynamic_cast<const TPlxMatchAction*>(this);
  return match_action ? &match_action->DescriptionParameter() : nullptr;
}

const char* TPlxAction::GetActionNameA() { return entry_ ? entry_->NameA().c_str() : NameA(); }

const char* TPlxAction::GetActionPlainNameA() { return entry_ ? entry_->DisplayNameA().c_str() : ""; }

bool TPlxAction::Equal(TPlxMessage* other) {
  if (other == nullptr) return false;
  const int32_t mine = MessageClass();
  const int32_t theirs = other->MessageClass();
  if (mine != theirs) return false;
  if (mine == kClassForeignAction || mine == kClassAction) {
    auto* action = dynamic_cast<TPlxAction*>(other);
    return action && MakeParameterKey(Name()) == MakeParameterKey(action->Name()) &&
           parameters_.Equal(action->parameters_);
  }
  if (mine == kClassForeignMatchAction || mine == kClassMatchAction) {
    auto* self = dynamic_cast<TPlxMatchAction*>(this);
    auto* match_action = dynamic_cast<TPlxMatchAction*>(other);
    return self && match_action && self->Equal(match_action);
  }
  return false;
}

bool TPlxAction::SetChannel(TResource kind, const TMediaChannelID& channel) {
  if (!entry_) return false;
  for (const TPlxParameterInternalInfo& parameter : entry_->Parameters()) {
    if (!IsOfKind(parameter.Domain(), kind)) continue;
    parameters_.SetMediaChannel(parameter.NameW(), channel);
    return true;
  }
  return false;
}

const TMediaChannelID* TPlxAction::GetChannel(TResource kind) {
  if (!entry_) return nullptr;
  for (const TPlxParameterInternalInfo& parameter : entry_->Parameters()) {
    if (!IsOfKind(parameter.Domain(), kind) || !parameters_.Has(parameter.NameW())) continue;
    return parameters_.GetMediaChannel(parameter.NameW(), scratch_.channel) ? &scratch_.channel : nullptr;
  }
  return nullptr;
}

bool TPlxAction::SetVideoInput(const TMediaChannelID& channel) { return SetChannel(TResource::VideoInput, channel); }

bool TPlxAction::SetVideoOutput(const TMediaChannelID& channel) { return SetChannel(TResource::VideoOutput, channel); }

bool TPlxAction::SetInputContact(const TMediaChannelID& channel) {
  return SetChannel(TResource::InputContact, channel);
}

bool TPlxAction::SetOutputContact(const TMediaChannelID& channel) {
  return SetChannel(TResource::OutputContact, channel);
}

const TMediaChannelID* TPlxAction::GetVideoInput() { return GetChannel(TResource::VideoInput); }

const TMediaChannelID* TPlxAction::GetVideoOutput() { return GetChannel(TResource::VideoOutput); }

const TMediaChannelID* TPlxAction::GetInputContact() { return GetChannel(TResource::InputContact); }

const TMediaChannelID* TPlxAction::GetOutputContact() { return GetChannel(TResource::OutputContact); }

const int64_t* TPlxAction::GetForeignKey() {
  if (!entry_) return nullptr;
  for (const TPlxParameterInternalInfo& parameter : entry_->Parameters()) {
    if (parameter.Domain() != pdForeignKey || !parameters_.Has(parameter.NameW())) continue;
    return parameters_.GetInt64(parameter.NameW(), scratch_.key) ? &scratch_.key : nullptr;
  }
  return nullptr;
}

int32_t TPlxAction::GetGenericInt32Parameter() {
  if (!entry_) return 0;
  for (const TPlxParameterInternalInfo& parameter : entry_->Parameters()) {
    if (parameter.ValueType() != pvtInt32) continue;
    int32_t value = 0;
    return parameters_.GetInt32(parameter.NameW(), value) ? value : 0;
  }
  return 0;
}

}  // namespace PlxPLC
